// Korvane's main window and Audio/MIDI settings window under Wine with a display: the real
// plug-in with its faceplate, the real WASAPI stream on Wine's null device (watched on its
// way), MIDI ports of the test, the program's settings folder in the test's own prefix. The
// save and load dialogs and the message boxes are the test's, so that nothing waits for a
// person; everything else is what Korvane.exe runs.

#include "main_window_fixture.h"

#include "fakes/fake_plugin.h"
#include "standalone/win32/window.h"
#include "win32/utf16.h"

namespace korvane::standalone {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Follows one session from start to close. The checks on the kept session and the settings file
// come after close(), since closing is part of what they test.
TEST_F(ProgramWindowTest, ShowsTheFaceplateAreaAndPlaysThroughWasapiAtTheDeviceRate) {
    start();
    const HWND main = window->handle();
    wchar_t className[32] = {};
    GetClassNameW(main, className, 32);
    EXPECT_STREQ(className, L"Window");
    wchar_t title[32] = {};
    GetWindowTextW(main, title, 32);
    EXPECT_STREQ(title, L"Korvane");
    EXPECT_TRUE(IsWindowVisible(main));
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    // Both bits are masked in one go, so either of them alone makes the result nonzero and fails
    // the check.
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << "the faceplate has one size";
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 1000);
    EXPECT_EQ(client.bottom, 760);
    // The capture compares whole strings, so the newline belongs to the expected text.
    EXPECT_TRUE(debug.contains("1000, 760\n"));
    EXPECT_TRUE(window->hasEditor());
    // SetUp() removes the WebView2 runtime registrations, which is why no child window is expected
    // here.
    EXPECT_EQ(GetWindow(main, GW_CHILD), nullptr) << "without WebView2 the faceplate area stays empty";
    EXPECT_TRUE(fs::is_regular_file(settingsFolder() / L"defaults.rigwell"));

    const HMENU menu = GetSystemMenu(main, FALSE);
    // Empty texts stand for separators. Separators count as positions but the commands are
    // numbered without them, so "Restore last session" is at position 6 and has id 4. The other
    // tests send these ids: 0 settings, 1 save, 2 load, 3 reset, 4 restore.
    const wchar_t* texts[] = {L"Audio/MIDI Settings", L"", L"Save state...", L"Load state...", L"Reset state",
                              L"", L"Restore last session", L""};
    for (UINT i = 0; i < 8; ++i) EXPECT_EQ(menuText(menu, i), texts[i]) << i;
    EXPECT_EQ(GetMenuItemID(menu, 0), 0u);
    EXPECT_EQ(GetMenuItemID(menu, 6), 4u);
    EXPECT_NE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);

    // Asserted rather than expected, because the result is dereferenced right below.
    ASSERT_TRUE(host().audioRunning()) << host().lastError();
    ASSERT_TRUE(host().streamResult());
    const std::uint32_t rate = host().streamResult()->sampleRate;
    EXPECT_EQ(rate, 48000u) << "Wine's null device";
    EXPECT_EQ(host().streamResult()->bufferFrames, 256u);
    // A note from a MIDI keyboard sounds through the stream.
    ASSERT_NE(midi.live, nullptr);
    EXPECT_THAT(host().openMidiInputIds(), ::testing::ElementsAre("Keys#1", "Pads#1"));
    // The watcher only ever raises the peak, so it is set back to zero to measure this note and
    // nothing before it.
    stream.peak.store(0.0f);
    // A MIDI note-on for the first channel, key 57, velocity 110; the 0x80 message below releases
    // the same key.
    midi.live->receive({0x90, 57, 110});
    EXPECT_TRUE(pumpUntil([this] { return stream.peak.load() > 0.01f; }, 3000)) << "the instrument plays";
    midi.live->receive({0x80, 57, 0});

    // For several seconds the plug-in is called at the device's rate.
    const std::uint64_t before = stream.frames.load();
    // The elapsed time is measured, not taken to be 4000 ms, because the pump may run past its end
    // while it handles messages.
    const ULONGLONG start = GetTickCount64();
    pump(4000);
    const double seconds = double(GetTickCount64() - start) / 1000.0;
    const double framesPerSecond = double(stream.frames.load() - before) / seconds;
    // Wine's null device takes what is written at once, so its stream runs at least at the
    // device's rate rather than exactly at it.
    EXPECT_GE(framesPerSecond, 0.9 * rate);
    // At 48000 Hz the two bounds are 43200 and 96000 frames per second.
    EXPECT_LE(framesPerSecond, 2.0 * rate);
    EXPECT_EQ(stream.lastBlock.load(), 256u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    close();
    EXPECT_TRUE(fs::is_regular_file(settingsFolder() / L"settings.rigwell")) << "the session is kept";
    // The leading newline ties the key to the start of a line, so a longer key that merely ends in
    // this name does not match.
    EXPECT_THAT(settingsFile(), HasSubstr("\naudioApiName=wasapi\n"));
    EXPECT_THAT(settingsFile(), HasSubstr("\nwindowWidth="));
    for (const std::string& line : debug.lines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("Unhandled exception")));
}

// The keys go through the fixture's message loop, where IsDialogMessageW turns Tab, Enter and
// Escape into dialog navigation for the window in dialogWindow.
TEST_F(ProgramWindowTest, TheKeyboardChangesTheBufferSizeInTheRunningStreamAndOkStoresIt) {
    start();
    // Id 0 is the settings item. SendMessageW returns only when the handler is done, so the window
    // can be checked at once without pumping.
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    const HWND settings = window->settingsWindow().handle();
    ASSERT_TRUE(IsWindowVisible(settings));
    // The callback given to the main window has filled dialogWindow. Without it, press(VK_TAB)
    // would reach the control as an ordinary key and the focus would stay where it is.
    EXPECT_EQ(dialogWindow, settings);
    wchar_t title[64] = {};
    GetWindowTextW(settings, title, 64);
    EXPECT_STREQ(title, L"Audio/MIDI Settings");
    EXPECT_EQ(GetFocus(), settingsControl(win32::kOutputList)) << "the first control has the focus";

    // Tab through the lists to the buffer size: Output Channels is disabled with one entry.
    const HWND bufferSize = settingsControl(win32::kBufferSizeList);
    // The limit of six keeps the loop finite when the focus never arrives; the assertion below
    // then reports it.
    for (int i = 0; i < 6 && GetFocus() != bufferSize; ++i) press(VK_TAB);
    ASSERT_EQ(GetFocus(), bufferSize);
    wchar_t item[64] = {};
    // The inner message gives the index of the selected entry, the outer one copies its text. At
    // 48000 Hz, 256 frames last 256 / 48000 = 5.3 ms and 512 frames 10.7 ms.
    SendMessageW(bufferSize, CB_GETLBTEXT, SendMessageW(bufferSize, CB_GETCURSEL, 0, 0), LPARAM(item));
    EXPECT_STREQ(item, L"256 (5.3 ms)");
    press(VK_DOWN);
    SendMessageW(bufferSize, CB_GETLBTEXT, SendMessageW(bufferSize, CB_GETCURSEL, 0, 0), LPARAM(item));
    EXPECT_STREQ(item, L"512 (10.7 ms)");
    // Applied at once.
    EXPECT_EQ(host().streamResult()->bufferFrames, 512u);
    // lastBlock is written by the stream's callback, so the new size shows only once a block of
    // 512 has been played; hence the wait.
    EXPECT_TRUE(pumpUntil([this] { return stream.lastBlock.load() == 512u; }, 2000));
    EXPECT_THAT(settingsFile(), HasSubstr("\nbufferSize=256\n")) << "stored only with OK";

    press(VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(settings)) << "Enter is OK";
    EXPECT_THAT(settingsFile(), HasSubstr("\nbufferSize=512\n"));
    EXPECT_TRUE(host().audioRunning());
    EXPECT_EQ(host().streamResult()->bufferFrames, 512u);
    EXPECT_TRUE(boxes.empty());

    // Space in the MIDI list unchecks the row with the focus; OK opens only the checked ones.
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    // At the start both ports were open, so the list begins with both rows checked.
    const HWND midiInputs = settingsControl(win32::kMidiInputList);
    for (int i = 0; i < 8 && GetFocus() != midiInputs; ++i) press(VK_TAB);
    ASSERT_EQ(GetFocus(), midiInputs);
    press(VK_DOWN);  // onto the first row, "Keys"
    press(VK_SPACE);
    EXPECT_FALSE(ListView_GetCheckState(midiInputs, 0));
    EXPECT_TRUE(ListView_GetCheckState(midiInputs, 1));
    press(VK_RETURN);
    EXPECT_THAT(host().openMidiInputIds(), ::testing::ElementsAre("Pads#1"));
    // The three lines are expected directly after one another. In the file the id and the name are
    // separated by a backslash and the letter t, not by a tab character.
    EXPECT_THAT(settingsFile(), HasSubstr("\nmidiBindAllPorts=false\nmidiPort=Pads\nmidiPortId=Pads#1\\tPads\n"));

    // Escape is Cancel: the change is undone.
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    ASSERT_TRUE(IsWindowVisible(settings));
    // The handle from the first opening is used again: the settings window is hidden and shown,
    // and its controls live on between openings.
    SetFocus(bufferSize);
    press(VK_UP);
    // One entry up from 512 is 256, and it is in force before any button is pressed. That gives
    // Escape something to undo.
    EXPECT_EQ(host().streamResult()->bufferFrames, 256u);
    press(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(settings));
    EXPECT_EQ(host().streamResult()->bufferFrames, 512u) << "back to what the settings file holds";
}

// Choosing the menu item while the settings window is open closes it again, and a change made
// meanwhile is taken back: Auto, then Dark, then Auto.
TEST_F(ProgramWindowTest, TheMenuItemOpensAndClosesTheSettingsWindowAsCancel) {
    start();
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    const HWND settings = window->settingsWindow().handle();
    EXPECT_TRUE(IsWindowVisible(settings));
    // The high word is DC_HASDEFID and the low word is 1, IDOK: OK is the default button, the one
    // Enter presses.
    EXPECT_EQ(SendMessageW(settings, DM_GETDEFID, 0, 0), 0x534B0001);
    const HWND appearance = settingsControl(win32::kAppearanceList);
    SendMessageW(appearance, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the notification that a choice by
    // the user would cause.
    SendMessageW(settings, WM_COMMAND, MAKEWPARAM(win32::kAppearanceList, CBN_SELCHANGE), LPARAM(appearance));
    EXPECT_EQ(host().appearance(), Appearance::Dark);
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    EXPECT_FALSE(IsWindowVisible(settings));
    EXPECT_EQ(host().appearance(), Appearance::Auto);
}

// The test's dialog answers with whatever nextStateFile holds at that moment, so the path has to
// be set before the command is sent.
TEST_F(ProgramWindowTest, SaveLoadAndResetStateThroughTheSystemMenu) {
    start();
    const fs::path mine = fs::path(localAppData()) / L"mine.rigwell";
    // SetUp() clears only the settings folders. This file lies directly in the local application
    // data folder and may be left from an earlier run.
    fs::remove(mine);
    nextStateFile = korvane::win32::toUtf8(mine.wstring());
    SendMessageW(window->handle(), WM_SYSCOMMAND, 1, 0);
    EXPECT_THAT(chosenFor, ::testing::ElementsAre("save"));
    const std::string saved = readFile(mine);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the prefix.
    EXPECT_EQ(saved.rfind("Korvane ", 0), 0u) << saved;

    // A state with another cutoff, loaded and then reset to the defaults.
    std::string changed = saved;
    const std::size_t cutoff = changed.find("\ncutoff ");
    ASSERT_NE(cutoff, std::string::npos);
    // Replaces from the newline before the key up to, but not including, the next newline. For
    // "\ncutoff 1200\n" that is 12 characters; the search starts at cutoff + 1 so that it does not
    // find the first newline again.
    changed.replace(cutoff, changed.find('\n', cutoff + 1) - cutoff, "\ncutoff 500");
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the load command reads it.
    std::ofstream(mine, std::ios::binary) << changed;
    SendMessageW(window->handle(), WM_SYSCOMMAND, 2, 0);
    const fs::path check = fs::path(localAppData()) / L"check.rigwell";
    // Saving to a second file shows what the plug-in itself now holds; reading the loaded file
    // again would prove nothing.
    nextStateFile = korvane::win32::toUtf8(check.wstring());
    SendMessageW(window->handle(), WM_SYSCOMMAND, 1, 0);
    EXPECT_THAT(readFile(check), HasSubstr("\ncutoff 500\n"));
    // nextStateFile still names the check file, so the save after the reset overwrites it, and it
    // must then equal the defaults that the program wrote for itself.
    SendMessageW(window->handle(), WM_SYSCOMMAND, 3, 0);
    SendMessageW(window->handle(), WM_SYSCOMMAND, 1, 0);
    EXPECT_EQ(readFile(check), readFile(settingsFolder() / L"defaults.rigwell"));

    // A file that is not there loads nothing and says nothing.
    nextStateFile = korvane::win32::toUtf8((fs::path(localAppData()) / L"none.rigwell").wstring());
    SendMessageW(window->handle(), WM_SYSCOMMAND, 2, 0);
    // Cancelled dialogs do nothing either.
    nextStateFile.reset();
    SendMessageW(window->handle(), WM_SYSCOMMAND, 1, 0);
    EXPECT_TRUE(boxes.empty());

    // The parent folder does not exist, so the file cannot be created. This is the first box of
    // the test, as the steps above had to stay silent.
    nextStateFile = korvane::win32::toUtf8((fs::path(localAppData()) / L"no such folder" / L"x.rigwell").wstring());
    SendMessageW(window->handle(), WM_SYSCOMMAND, 1, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unable to save state: ", 0), 0u) << boxes[0];
}

TEST_F(ProgramWindowTest, RestoreLastSessionTwiceReturnsTheCheckMarkAndTheFile) {
    start();
    const HWND main = window->handle();
    const HMENU menu = GetSystemMenu(main, FALSE);
    // Sends the message that Windows sends before a menu opens, with TRUE in the high word for the
    // system menu, so that a mark refreshed on opening is current before it is read.
    const auto checked = [&] {
        SendMessageW(main, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, TRUE));
        return (GetMenuState(menu, 4, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_TRUE(checked());
    // Each choice is in the settings file as soon as the command returns; the program need not be
    // closed first.
    SendMessageW(main, WM_SYSCOMMAND, 4, 0);
    EXPECT_FALSE(checked());
    EXPECT_THAT(settingsFile(), HasSubstr("\npluginStatePersistence=none\n"));
    SendMessageW(main, WM_SYSCOMMAND, 4, 0);
    EXPECT_TRUE(checked());
    EXPECT_THAT(settingsFile(), HasSubstr("\npluginStatePersistence=session\n"));
}

// The same failure twice in a row must give one box, not two. The pump afterwards leaves time for
// a box that comes by way of the message queue, and for a second one to show itself.
TEST_F(ProgramWindowTest, AnAudioFailureOpensOneBox) {
    start();
    host().openAudio("", 2, false, "no such device", 2, true, 48000);
    host().openAudio("", 2, false, "no such device", 2, true, 48000);
    pump(200);
    EXPECT_THAT(boxes, ::testing::ElementsAre("Unable to configure audio: No audio input or output device is available"));
}

// The system's own boxes, handled by the test from a timer inside their modal loops.
struct SystemBoxes {
    // A timer procedure gets no pointer from its caller, so the test hands over its input and
    // reads the answer through static fields.
    static inline std::wstring fileName;  // typed into a file dialog; empty: cancelled
    static inline std::wstring messageText;

    // Goes through the top-level windows in Z order and takes a visible one of the dialog class
    // "#32770" that belongs to the given owner; null if there is none yet. The owner check is part
    // of the test: a dialog with another owner would never be answered.
    static HWND ownedDialog(HWND owner) {
        HWND found = nullptr;
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            wchar_t name[32] = {};
            GetClassNameW(w, name, 32);
            if (std::wstring(name) == L"#32770" && GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) found = w;
        }
        return found;
    }
    // Finds a visible window of the class at any depth, since EnumChildWindows also visits the
    // children of children. Returns null if there is none.
    static HWND descendantOfClass(HWND parent, const wchar_t* className) {
        // The lambda must convert to a plain callback pointer and so cannot capture; what it looks
        // for and what it finds travel through the LPARAM.
        struct Search {
            const wchar_t* className;
            HWND found = nullptr;
        } search{className};
        EnumChildWindows(
            parent,
            [](HWND child, LPARAM parameter) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(parameter);
                wchar_t name[32] = {};
                GetClassNameW(child, name, 32);
                // TRUE goes on with the enumeration and FALSE ends it, so the first match is kept.
                // Window class names do not depend on case, hence the comparison without it.
                if (_wcsicmp(name, s.className) != 0 || !IsWindowVisible(child)) return TRUE;
                s.found = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Must be set before a timer is started, since both procedures look for dialogs of this
    // window.
    static inline HWND owner = nullptr;

    // Runs inside the dialog's own modal loop, every 100 ms until the dialog is visible. The timer
    // is stopped before the answer so that a later tick cannot answer again, and the answer is
    // posted so that this procedure returns before the dialog closes.
    static void CALLBACK answerFileDialog(HWND, UINT, UINT_PTR timer, DWORD) {
        const HWND dialog = ownedDialog(owner);
        if (dialog == nullptr) return;
        KillTimer(nullptr, timer);
        if (fileName.empty()) {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (const HWND edit = descendantOfClass(dialog, L"Edit")) SetWindowTextW(edit, fileName.c_str());
        // Shaped like the message of a real click: the button's id and BN_CLICKED in one
        // parameter, the button's handle in the other.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    }
    static void CALLBACK answerMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
        const HWND box = ownedDialog(owner);
        if (box == nullptr) return;
        KillTimer(nullptr, timer);
        wchar_t text[512] = {};
        // 0xFFFF is the id of the text in a system message box. It is read before OK is posted,
        // because the box and its text are gone afterwards.
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        messageText = text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

// Calls the real system dialogs directly, past the ones the fixture gave to the main window.
TEST_F(ProgramWindowTest, TheSystemsFileDialogAndMessageBoxAreOwnedByTheMainWindow) {
    start();
    const win32::MainWindowDialogs system = win32::systemDialogs();
    SystemBoxes::owner = window->handle();
    const fs::path chosen = fs::path(localAppData()) / L"through the dialog.rigwell";
    SystemBoxes::fileName = chosen.wstring();
    // The timer has to run before the dialog opens, as the next call returns only when the dialog
    // is closed. Without a window the system picks the timer's id and passes it to the procedure,
    // which stops it by that id.
    SetTimer(nullptr, 0, 100, &SystemBoxes::answerFileDialog);
    const std::optional<std::string> path = system.chooseStateFile(window->handle(), true);
    ASSERT_TRUE(path) << "the dialog answered";
    // The dialog's answer is UTF-8; comparing paths instead of strings avoids converting the
    // expected one.
    EXPECT_EQ(fs::u8path(*path), chosen);

    SystemBoxes::fileName.clear();
    SetTimer(nullptr, 0, 100, &SystemBoxes::answerFileDialog);
    EXPECT_EQ(system.chooseStateFile(window->handle(), false), std::nullopt) << "cancelled";

    SetTimer(nullptr, 0, 100, &SystemBoxes::answerMessageBox);
    system.showError(window->handle(), "Unable to configure audio: The audio device Speakers was reset.");
    EXPECT_EQ(SystemBoxes::messageText, L"Unable to configure audio: The audio device Speakers was reset.");
}

TEST_F(ProgramWindowTest, TheWindowsPlaceIsStoredWhenItStopsMoving) {
    start();
    SetWindowPos(window->handle(), nullptr, 77, 66, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Windows sends this message at the end of a drag by the user. A move through SetWindowPos
    // does not cause it, so the test sends it.
    SendMessageW(window->handle(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_THAT(settingsFile(), HasSubstr("\nwindowX=77\nwindowY=66\n"));
}

// The colour the settings window paints its texts' background with.
COLORREF textBackground(HWND settings) {
    // Any child will do as the label: the window is asked directly for the brush, and the message
    // only needs a valid window and device context to go with it.
    const HWND label = GetWindow(settings, GW_CHILD);
    const HDC dc = GetDC(label);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(settings, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(label)));
    ReleaseDC(label, dc);
    LOGBRUSH colour{};
    GetObjectW(brush, sizeof colour, &colour);
    return colour.lbColor;
}

// Sets the current user's choice in the registry, 1 for light and 0 for dark, creating the key if
// needed. No window is told, so the tests send WM_SETTINGCHANGE themselves.
void setAppsUseLightTheme(DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                    L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
}

TEST_F(ProgramWindowTest, TheSettingsWindowFollowsTheSystemsDarkModeWhileItsAppearanceIsAuto) {
    // Set before the start so that the first colour is the light one whatever the prefix held
    // before.
    setAppsUseLightTheme(1);
    start();
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    const HWND settings = window->settingsWindow().handle();
    EXPECT_EQ(textBackground(settings), GetSysColor(COLOR_BTNFACE));
    setAppsUseLightTheme(0);
    SendMessageW(settings, WM_SETTINGCHANGE, 0, LPARAM(L"ImmersiveColorSet"));
    EXPECT_EQ(textBackground(settings), RGB(32, 32, 32));
    // A chosen appearance stays what it is.
    host().setAppearance(Appearance::Light, false);
    // The registry still says dark at this point, so the light background can only come from the
    // chosen appearance.
    SendMessageW(settings, WM_SETTINGCHANGE, 0, LPARAM(L"ImmersiveColorSet"));
    EXPECT_EQ(textBackground(settings), GetSysColor(COLOR_BTNFACE));
    // The value outlives the test and SetUp() does not reset it, so later tests would otherwise
    // start dark.
    setAppsUseLightTheme(1);
}

TEST_F(ProgramWindowTest, TheSettingsWindowIsLaidOutAgainForANewDpi) {
    start();
    SendMessageW(window->handle(), WM_SYSCOMMAND, 0, 0);
    const HWND settings = window->settingsWindow().handle();
    RECT before{};
    GetClientRect(settings, &before);
    const RECT suggested{60, 50, 60 + 700, 50 + 800};
    // 144 dpi is 1.5 times the usual 96, at which the window is taken to have been laid out
    // before. The low and high words carry the horizontal and vertical values.
    SendMessageW(settings, WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested));
    RECT after{};
    GetClientRect(settings, &after);
    EXPECT_NEAR(double(after.right) / before.right, 1.5, 0.1);
    EXPECT_NEAR(double(after.bottom) / before.bottom, 1.5, 0.15);
    RECT placed{};
    GetWindowRect(settings, &placed);
    // Only the position is compared with the suggested rectangle; the size is judged by the ratios
    // above.
    EXPECT_EQ(placed.left, 60);
    EXPECT_EQ(placed.top, 50);
}

// The fake plug-in, whose editor can resize, or has no window at all.
class OtherEditorTest : public ProgramWindowTest {
protected:
    // The fake's configuration is shared by all tests in the process, so it is reset here before a
    // test chooses its own.
    void SetUp() override {
        ProgramWindowTest::SetUp();
        korvane::testing::fakePluginConfig() = {};
    }
    // The configuration must be in place before start(), which creates the plug-in and its window.
    // In these tests 2 gives a resizable editor, while 0 and 1 give none; 1 also logs that the
    // window API is not supported.
    void startFake(int gui) {
        korvane::testing::fakePluginConfig().gui = gui;
        start(korvane::testing::fakePluginEntry(), "test.fake-plugin");
    }
    // Writes the fake's settings beside Korvane's, under the folder that SetUp() removes. Call it
    // before startFake() so that the program finds the file when it starts.
    static void writeSettings(const std::string& text) {
        const fs::path folder = settingsFolder().parent_path() / L"test.fake-plugin";
        fs::create_directories(folder);
        std::ofstream(folder / L"standalone-settings.conf", std::ios::binary) << text;
    }
    RECT windowRect() {
        RECT rect{};
        GetWindowRect(window->handle(), &rect);
        return rect;
    }
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height, without
    // the frame that windowRect() includes.
    SIZE clientSize() {
        RECT rect{};
        GetClientRect(window->handle(), &rect);
        return {rect.right, rect.bottom};
    }
};

// Only the position is taken from the file. The remembered 700 by 520 gives way to the editor's
// own 640 by 480.
TEST_F(OtherEditorTest, AResizableEditorGetsItsRememberedPlaceWhenThatIsOnAMonitor) {
    writeSettings("windowX=140\nwindowY=90\nwindowWidth=700\nwindowHeight=520\n");
    startFake(2);
    EXPECT_EQ(windowRect().left, 140);
    EXPECT_EQ(windowRect().top, 90);
    EXPECT_NE(GetWindowLongPtrW(window->handle(), GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(clientSize().cx, 640) << "the editor's size";
    EXPECT_EQ(korvane::testing::fakePluginRecord().guiSize, std::make_pair(640u, 480u)) << "told its size";
}

TEST_F(OtherEditorTest, ARememberedPlaceOnNoMonitorIsIgnored) {
    // -32000 is where Windows puts minimised windows, so no monitor covers it.
    writeSettings("windowX=-32000\nwindowY=-32000\nwindowWidth=700\nwindowHeight=520\n");
    startFake(2);
    EXPECT_GT(windowRect().left, -1000) << "the default position";
    EXPECT_GT(windowRect().top, -1000);
}

// (Ignoring them while maximised is not tried here: Wine leaves maximising to a window
// manager, and the test display has none.)
TEST_F(OtherEditorTest, ResizeRequestsAreGranted) {
    startFake(2);
    // The size asked for is that of the editor, so it is compared with the client area and not
    // with the whole window.
    EXPECT_TRUE(host().editorResizeRequested(800, 600));
    EXPECT_EQ(clientSize().cx, 800);
    EXPECT_EQ(clientSize().cy, 600);
}

TEST_F(OtherEditorTest, WithoutAnEditorTheWindowIsABareTitleBarInTheMiddle) {
    for (const int gui : {0, 1}) {
        // Both rounds share one capture; without this the second could find a message of the
        // first.
        debug.clear();
        startFake(gui);
        EXPECT_FALSE(window->hasEditor());
        const double scale = GetDpiForWindow(window->handle()) / 96.0;
        EXPECT_EQ(clientSize().cx, LONG(500 * scale));
        EXPECT_LT(clientSize().cy, LONG(10 * scale)) << "none, or what the system's smallest window leaves";
        EXPECT_EQ(GetWindowLongPtrW(window->handle(), GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window->handle(), MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT r = windowRect();
        // Half of the space left over goes to the left: in a work area 1024 wide, a window of 506
        // starts 259 from its edge.
        EXPECT_EQ(r.left, monitor.rcWork.left + (monitor.rcWork.right - monitor.rcWork.left - (r.right - r.left)) / 2);
        EXPECT_EQ(debug.contains("CLAP_WINDOW_API_WIN32 is not supported\n"), gui == 1) << gui;
        close();
        // start() builds the new window before the pointer lets go of an old one, so the old one
        // is destroyed here first.
        window.reset();
        // close() waits for this flag; left true, the second round's wait would be fulfilled from
        // the beginning.
        quit = false;
    }
}

// Tests the window class alone, without the program. Exceptions of both kinds must end inside the
// window procedure, and the sender gets 0.
TEST(WindowMessages, AnExceptionLeavingAHandlerIsLoggedAndAnswers0) {
    testing::DebugOutputCapture debug;
    win32::Window window;
    window.on(WM_APP + 7, [](const win32::Message&) -> LRESULT { throw std::runtime_error("no device"); });
    window.on(WM_APP + 8, [](const win32::Message&) -> LRESULT { throw 42; });
    window.create(L"test");
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_EQ(SendMessageW(window.handle(), WM_APP + 7, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window.handle(), WM_APP + 8, 0, 0), 0);
    // WM_APP is 32768, so the two messages are 32775 and 32776. The thrown int carries no text,
    // and its line ends after the number.
    EXPECT_THAT(debug.lines(), ::testing::ElementsAre("Unhandled exception in window message 32775: no device\n",
                                                      "Unhandled exception in window message 32776\n"));
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.handle(), nullptr) << "closing destroys it";
}

}  // namespace
}  // namespace korvane::standalone
