// The main window's portable parts: its system-menu items, the texts of its boxes and of the
// debugger line for an escaped exception, paths split for the state commands, the audio
// error box shown once at a time, and the settings window's colours and check boxes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "standalone/audio_error_notice.h"
#include "standalone/main_window_commands.h"
#include "standalone/settings_theme.h"

namespace korvane::testing {
namespace {

using ::testing::Optional;
using namespace standalone;

// The tests call plain functions that turn commands, failures, paths, colours and DPI values into
// what a window would show, so no window is needed. The one part with state is the error notice: a
// text is offered, taken for showing, and its box is then closed. Offers may come from several
// threads, and a true result asks the caller to bring up a box. Forgetting the shown text lets the
// same failure appear again.
TEST(SystemMenu, HasTheProgramsItemsAboveTheSystemsOwn) {
    std::vector<std::string> texts;
    // Separators have a null text, which must not reach std::string, so they are listed as "-".
    for (const SystemMenuItem& item : kSystemMenuItems) texts.push_back(item.text ? item.text : "-");
    EXPECT_THAT(texts, ::testing::ElementsAre("Audio/MIDI Settings", "-", "Save state...", "Load state...",
                                              "Reset state", "-", "Restore last session", "-"));
    // Five items carry commands, and their ids 0 to 4 are the enum's values in order. An id from 5
    // up gives no command, which keeps the system's own entries apart.
    for (std::uintptr_t id = 0; id < 5; ++id) EXPECT_THAT(menuCommandFor(id), Optional(MenuCommand(id)));
    EXPECT_EQ(menuCommandFor(5), std::nullopt);
    EXPECT_EQ(menuCommandFor(0xF060), std::nullopt) << "SC_CLOSE is the system's";
}

TEST(MainWindowTexts, AreTheProgramsOwn) {
    EXPECT_EQ(stateCommandErrorText(MenuCommand::SaveState, "disk full"), "Unable to save state: disk full");
    EXPECT_EQ(stateCommandErrorText(MenuCommand::LoadState, "x"), "Unable to load state: x");
    EXPECT_EQ(stateCommandErrorText(MenuCommand::ResetState, "x"), "Unable to reset state: x");
    EXPECT_EQ(audioErrorText("The audio device Speakers is not there."),
              "Unable to configure audio: The audio device Speakers is not there.");
    EXPECT_EQ(unhandledExceptionText(273, "bad"), "Unhandled exception in window message 273: bad");
    // With no text to add, the colon is left out along with it.
    EXPECT_EQ(unhandledExceptionText(273, nullptr), "Unhandled exception in window message 273");
}

TEST(StatePaths, SplitIntoFolderAndFileName) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(splitFolderAndFileName("C:\\Users\\ada\\Pads\\warm.rigwell"), (Split{"C:\\Users\\ada\\Pads", "warm.rigwell"}));
    // A drive root keeps its backslash, because "C:" alone means the current folder on that drive.
    // In other paths the last separator is dropped.
    EXPECT_EQ(splitFolderAndFileName("C:\\warm.rigwell"), (Split{"C:\\", "warm.rigwell"}));
    EXPECT_EQ(splitFolderAndFileName("\\\\server\\share\\a.rigwell"), (Split{"\\\\server\\share", "a.rigwell"}));
    // Without any separator the folder is empty and the whole input is the file name.
    EXPECT_EQ(splitFolderAndFileName("a.rigwell"), (Split{"", "a.rigwell"}));
}

TEST(AudioErrorNotice, ShowsEachFailureOnceAndOneBoxAtATime) {
    AudioErrorNotice notice;
    EXPECT_TRUE(notice.offer("gone"));
    EXPECT_FALSE(notice.offer("gone")) << "already waiting";
    EXPECT_THAT(notice.takeForShowing(), Optional(std::string("gone")));
    EXPECT_FALSE(notice.offer("gone")) << "on screen";
    // This text differs from the one on screen, so it is accepted and waits.
    EXPECT_TRUE(notice.offer("busy"));
    // Taking while a box is open discards the waiting text instead of keeping it for later, so
    // closing the box brings up nothing.
    EXPECT_EQ(notice.takeForShowing(), std::nullopt) << "a box is open: dropped";
    notice.boxClosed();
    EXPECT_EQ(notice.takeForShowing(), std::nullopt) << "nothing waits any more";
    EXPECT_FALSE(notice.offer("")) << "the shown text was cleared by an empty take";
    // The empty take also replaced the remembered "gone", so that text counts as new again.
    EXPECT_TRUE(notice.offer("gone"));
    // Forgetting affects only what was shown; the text still waiting is delivered by the next
    // take.
    notice.forgetShown();
    EXPECT_THAT(notice.takeForShowing(), Optional(std::string("gone")));
    notice.boxClosed();
    notice.forgetShown();
    EXPECT_TRUE(notice.offer("gone")) << "after audio ran long enough, the same failure shows again";
}

TEST(AudioErrorNoticeConcurrency, OffersFromManyThreadsAskForOneBox) {
    AudioErrorNotice notice;
    std::atomic<int> posts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // All 4000 offers carry the same text, and exactly one may return true. If checking
            // and storing were separate steps, two threads could both see nothing waiting, and two
            // boxes would be asked for.
            for (int i = 0; i < 1000; ++i)
                if (notice.offer("The audio device Speakers was reset.")) ++posts;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(posts.load(), 1);
    EXPECT_THAT(notice.takeForShowing(), Optional(std::string("The audio device Speakers was reset.")));
}

TEST(SettingsTheme, DarkAndLightColours) {
    EXPECT_EQ(themeColor(true, ThemeRole::WindowBackground), (Rgb{32, 32, 32}));
    EXPECT_EQ(themeColor(true, ThemeRole::ControlBackground), (Rgb{43, 43, 43}));
    EXPECT_EQ(themeColor(false, ThemeRole::ErrorText), (Rgb{196, 43, 28}));
    EXPECT_EQ(themeColor(false, ThemeRole::Border), (Rgb{204, 204, 204}));
    EXPECT_EQ(themeColor(false, ThemeRole::Text), std::nullopt) << "the system's button text";
    // The second argument counts only for Auto, where 0 means dark and both 1 and a missing value
    // mean light. The explicit choices below win over a value that says the opposite.
    EXPECT_TRUE(isDarkAppearance(Appearance::Auto, 0u));
    EXPECT_FALSE(isDarkAppearance(Appearance::Auto, 1u));
    EXPECT_FALSE(isDarkAppearance(Appearance::Auto, std::nullopt));
    EXPECT_TRUE(isDarkAppearance(Appearance::Dark, 1u));
    EXPECT_FALSE(isDarkAppearance(Appearance::Light, 0u));
}

TEST(SettingsTheme, CheckBoxImagesGrowWithTheDpi) {
    struct Case {
        std::uint32_t dpi;
        int size, square, left, frame, mark;
    };
    // The left offset is half of what the square leaves free, rounded down: (16 - 13) / 2 gives 1,
    // (24 - 19) / 2 gives 2 and (32 - 26) / 2 gives 3. At 144 DPI the square is 19, since 13 * 1.5
    // = 19.5 loses its fraction.
    for (const Case c : {Case{96, 16, 13, 1, 1, 2}, Case{144, 24, 19, 2, 1, 2}, Case{192, 32, 26, 3, 2, 3}}) {
        const CheckBoxImageGeometry g = checkBoxImageGeometry(c.dpi);
        EXPECT_EQ(g.imageSize, c.size) << c.dpi;
        EXPECT_EQ(g.square, c.square) << c.dpi;
        EXPECT_EQ(g.squareLeft, c.left) << c.dpi;
        EXPECT_EQ(g.frameWidth, c.frame) << c.dpi;
        EXPECT_EQ(g.markWidth, c.mark) << c.dpi;
    }
    const CheckBoxImageGeometry g = checkBoxImageGeometry(96);
    // Mark points are fractions of the square added to its offset, and they stay unrounded: 1 +
    // 0.22 * 13 is 3.86, and 1 + 0.30 * 13 is 4.9.
    EXPECT_DOUBLE_EQ(g.markPoints[0][0], 1 + 0.22 * 13);
    EXPECT_DOUBLE_EQ(g.markPoints[2][1], 1 + 0.30 * 13);
}

}  // namespace
}  // namespace korvane::testing
