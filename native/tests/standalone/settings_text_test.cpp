// The settings file's text: every key written and read back, the exact text of a written
// file, and the files a musician's machine may hold: hand-edited, truncated, from another
// version, or junk.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "named_case.h"
#include "standalone/settings_text.h"

namespace korvane::testing {
namespace {

using testing::operator<<;
using standalone::Appearance;
using standalone::StandaloneSettings;
using standalone::StatePersistence;

// A record for the round trip, filled with values unlike the defaults so that a key the writer or
// reader forgets shows up as a difference. The device names hold a tab, line ends and a backslash,
// because these would break the line format if written raw.
StandaloneSettings everyKeySet() {
    StandaloneSettings s;
    s.audioApiName = "wasapi";
    s.outputDeviceId = "{0.0.0.00000000}.{out}";
    s.outputDeviceName = "Speakers\t(Realtek\\HD)";
    s.inputDeviceId = "{0.0.1.00000000}.{in}";
    s.inputDeviceName = "Line\nIn\r";
    s.audioOutputUsed = false;
    s.audioInputUsed = false;
    s.sampleRate = 96000;
    s.outputFirstChannel = 3;
    s.inputFirstChannel = 2;
    s.bufferSize = 128;
    // Binding must be off for the input port ids to survive: the reader drops them when it ends up
    // binding all ports, as PortIdsWithoutPortNamesMeanBindAll shows.
    s.midiBindAllPorts = false;
    s.midiPorts = {"USB MIDI", "USB MIDI (2)"};
    s.midiPortIds = {{"USB MIDI#1", "USB MIDI"}, {"USB MIDI#2", "USB MIDI (2)"}};
    s.midiOutputPorts = {"Synth Out"};
    s.midiOutputPortIds = {{"Synth Out#1", "Synth Out"}};
    s.midiVirtualInput = true;
    s.midiVirtualOutput = true;
    s.screenAppearance = Appearance::Dark;
    s.pluginStatePersistence = StatePersistence::None;
    // The flag goes with the value above, as windowKnown goes with window. A record without these
    // flags writes no line for either, which the exact text in the next test but one shows.
    s.statePersistenceSet = true;
    s.window = {-1200, 40, 1000, 760};
    s.windowKnown = true;
    s.otherKeys = {{"futureKey", "x y"}, {"odd\\key", "tab\there"}};
    return s;
}

TEST(SettingsText, EveryKeySurvivesAWriteAndARead) {
    const StandaloneSettings written = everyKeySet();
    const std::optional<StandaloneSettings> read = standalone::parseSettingsText(
        standalone::formatSettingsText(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
}

// Pins the file's exact text, so a changed comment, key order or default fails here. Empty device
// names are written all the same, while the window, the state persistence and the port lists have
// no line until they hold something.
TEST(SettingsText, ALoneBufferSizeGivesTheDefaultsAndWritesThemBack) {
    const std::optional<StandaloneSettings> read = standalone::parseSettingsText("bufferSize=128\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(standalone::formatSettingsText(*read),
              "# rigwell standalone settings.\n"
              "# Audio devices and MIDI ports are matched by id, then by name, when the standalone\n"
              "# starts. An unmatched one falls back to the system default for that run, and is kept.\n"
              "version=1\n"
              "audioApiName=\n"
              "outputDeviceId=\n"
              "outputDeviceName=\n"
              "inputDeviceId=\n"
              "inputDeviceName=\n"
              "audioOutputUsed=true\n"
              "audioInputUsed=true\n"
              "sampleRate=0\n"
              "bufferSize=128\n"
              "midiBindAllPorts=true\n"
              "midiVirtualInput=false\n"
              "midiVirtualOutput=false\n"
              "screenAppearance=auto\n");
}

TEST(SettingsText, EscapesOnlyTabLineEndsAndBackslashes) {
    // The two bytes of the UTF-8 letter pass through unchanged.
    EXPECT_EQ(standalone::escapeSettingsValue("a\tb\nc\rd\\e \xC3\xA9"), "a\\tb\\nc\\rd\\\\e \xC3\xA9");
    // An escape the reader does not know keeps its backslash, and so does a lone backslash at the
    // end, so hand-typed text loses nothing.
    EXPECT_EQ(standalone::unescapeSettingsValue("a\\tb\\q\\"), "a\tb\\q\\");
    // An id and its name are joined by a tab and the joined value is then escaped, so the file
    // holds a backslash and a t between them.
    EXPECT_EQ(standalone::formatSettingsText(everyKeySet()).find("midiPortId=USB MIDI#1\\tUSB MIDI\n") !=
                  std::string::npos,
              true);
}

// One file's text and the check to run on what was read from it. The text is a std::string so that
// a case can build a long one.
struct FileCase {
    const char* name;
    std::string text;
    std::function<void(const StandaloneSettings&)> check;
};

class SettingsFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFiles, ReadAsAForgivingReaderShould) {
    const std::optional<StandaloneSettings> read = standalone::parseSettingsText(GetParam().text);
    ASSERT_TRUE(read);
    GetParam().check(*read);
    // Whatever was read writes out as a file that reads back the same.
    const std::string written = standalone::formatSettingsText(*read);
    // Compares text with text after a second round, not with the input: the first read may clamp
    // numbers, trim spaces or drop lines, but from then on nothing may change.
    EXPECT_EQ(standalone::formatSettingsText(*standalone::parseSettingsText(written)), written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFiles,
    ::testing::Values(
        FileCase{"HandEditedWithCommentsBlanksAndCrLf",
                 "# mine\r\n\r\n  bufferSize = 64 \r\nnot a setting\r\n=orphan\r\nsampleRate=44100\r\n",
                 [](const StandaloneSettings& s) {
                     // Spaces around key and value and the carriage return are trimmed. A line
                     // without an equals sign or with an empty key is dropped and must not turn up
                     // among the unknown keys.
                     EXPECT_EQ(s.bufferSize, 64);
                     EXPECT_EQ(s.sampleRate, 44100);
                     EXPECT_TRUE(s.otherKeys.empty());
                 }},
        FileCase{"TruncatedInTheMiddleOfALine",
                 "bufferSize=512\noutputDeviceId=abc\noutputDeviceName=Spea",
                 [](const StandaloneSettings& s) {
                     // The last line counts even without its line end, with whatever part of the
                     // value is there.
                     EXPECT_EQ(s.bufferSize, 512);
                     EXPECT_EQ(s.outputDeviceId, "abc");
                     EXPECT_EQ(s.outputDeviceName, "Spea");
                 }},
        FileCase{"NumbersOutOfRangeOrMalformed",
                 "bufferSize=99999999999\nsampleRate=-48000\nwindowX= +12px\nwindowY=abc\n"
                 "windowWidth=-99999999999\noutputFirstChannel=7.5\n",
                 [](const StandaloneSettings& s) {
                     // Numbers are read up to the first character that does not fit: "+12px" gives
                     // 12, "7.5" gives 7 and "abc" gives 0. Values beyond 32 bits stop at the
                     // nearest limit. The negative rate stays, so whoever uses the record has to
                     // check ranges.
                     EXPECT_EQ(s.bufferSize, 2147483647);
                     EXPECT_EQ(s.sampleRate, -48000);
                     // Some of the window's keys are enough to make it known; the missing height
                     // reads as 0.
                     EXPECT_TRUE(s.windowKnown);
                     EXPECT_EQ(s.window, (standalone::WindowRect{12, 0, -2147483647 - 1, 0}));
                     EXPECT_EQ(s.outputFirstChannel, 7);
                 }},
        FileCase{"BooleansAreCaseSensitive",
                 "audioInputUsed=YES\naudioOutputUsed=yes\nmidiVirtualInput=1\nmidiVirtualOutput=on\n",
                 [](const StandaloneSettings& s) {
                     // Only the exact words count: "yes" and "1" are true, while "YES" and "on"
                     // are false. A word that is not recognised gives false even where the default
                     // is true, as for audioInputUsed.
                     EXPECT_FALSE(s.audioInputUsed);
                     EXPECT_TRUE(s.audioOutputUsed);
                     EXPECT_TRUE(s.midiVirtualInput);
                     EXPECT_FALSE(s.midiVirtualOutput);
                 }},
        FileCase{"UnknownKeysKeptInOrder",
                 "zeta=x y\nbufferSize=128\nalpha=\\\\server\\share\n",
                 [](const StandaloneSettings& s) {
                     // The order is that of the file, not of the alphabet, and the known key
                     // between them is not kept twice. In the second value the double backslash
                     // becomes one, and the backslash before the s stays because that is no known
                     // escape.
                     ASSERT_EQ(s.otherKeys.size(), 2u);
                     EXPECT_EQ(s.otherKeys[0].first, "zeta");
                     EXPECT_EQ(s.otherKeys[0].second, "x y");
                     EXPECT_EQ(s.otherKeys[1].second, "\\server\\share");
                 }},
        FileCase{"RepeatedKeysOverwriteOrAppend",
                 "bufferSize=64\nbufferSize=128\nmidiPort=A\nmidiPort=B\nmidiBindAllPorts=false\n",
                 [](const StandaloneSettings& s) {
                     // A key with one value takes the last line, while a port list grows by one
                     // entry a line.
                     EXPECT_EQ(s.bufferSize, 128);
                     EXPECT_EQ(s.midiPorts, (std::vector<std::string>{"A", "B"}));
                     EXPECT_FALSE(s.midiBindAllPorts);
                 }},
        FileCase{"PortIdsWithoutPortNamesMeanBindAll",
                 "midiPortId=USB MIDI#2\tUSB MIDI (2)\nmidiOutputPortId=Out#1\n",
                 [](const StandaloneSettings& s) {
                     // Nothing in this file turns binding off, so the input ids are dropped. The
                     // output ids have no such switch and stay, and one without a tab gets an
                     // empty name.
                     EXPECT_TRUE(s.midiBindAllPorts);
                     EXPECT_TRUE(s.midiPortIds.empty());
                     ASSERT_EQ(s.midiOutputPortIds.size(), 1u);
                     EXPECT_EQ(s.midiOutputPortIds[0], (standalone::SavedMidiPort{"Out#1", ""}));
                 }},
        FileCase{"AnEscapedTabSplitsAPortIdFromItsName",
                 "midiBindAllPorts=false\nmidiPortId=USB MIDI#2\\tUSB MIDI (2)\n",
                 [](const StandaloneSettings& s) {
                     // The value must be unescaped before it is split, or no tab would be found.
                     // With binding off the id is kept even though no midiPort line names the
                     // port.
                     ASSERT_EQ(s.midiPortIds.size(), 1u);
                     EXPECT_EQ(s.midiPortIds[0], (standalone::SavedMidiPort{"USB MIDI#2", "USB MIDI (2)"}));
                 }},
        FileCase{"AppearanceAndPersistenceWordsOrTheirDefaults",
                 "screenAppearance=Dark\npluginStatePersistence=sometimes\n",
                 [](const StandaloneSettings& s) {
                     // "Dark" with a capital is not the known word and falls back to Auto. An
                     // unknown persistence word gives Session but still counts as set, because the
                     // key was there.
                     EXPECT_EQ(s.screenAppearance, Appearance::Auto);
                     EXPECT_TRUE(s.statePersistenceSet);
                     EXPECT_EQ(s.pluginStatePersistence, StatePersistence::Session);
                 }},
        FileCase{"AHugeValueIsKept", "outputDeviceName=" + std::string(3 << 20, 'x') + "\n",
                 [](const StandaloneSettings& s) { EXPECT_EQ(s.outputDeviceName.size(), 3u << 20); }},
        FileCase{"ANewerVersionReadsAsFarAsItIsKnown",
                 "version=7\nbufferSize=128\nspatialMode=atmos\n",
                 [](const StandaloneSettings& s) {
                     // The newer number is kept as read, and the key this reader does not know
                     // goes to otherKeys so that a later write does not lose it.
                     EXPECT_EQ(s.version, 7);
                     EXPECT_EQ(s.bufferSize, 128);
                     EXPECT_EQ(s.otherKeys.size(), 1u);
                 }}));

// The NUL text is given its length, because a string built from the plain literal would end at the
// first NUL and only repeat the empty case.
TEST(SettingsText, TextWithoutAnySettingIsNotASettingsFile) {
    for (const std::string& text : std::vector<std::string>{
             "", "# only a comment\n\n", "no equals sign\n", "=value\n", std::string("\0\0\0", 3)})
        EXPECT_FALSE(standalone::parseSettingsText(text)) << text;
}

TEST(SettingsText, BinaryJunkNeverBreaksTheReader) {
    // A fixed seed gives the same junk on each run with the same standard library, so a failing
    // round can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string junk(std::size_t(round * 37), '\0');
        for (char& c : junk) c = char(byte(random));
        // The leading line end closes the last junk line, so the setting stands on a line of its
        // own and must be found whatever came before.
        if (round % 3 == 0) junk += "\nbufferSize=64\n";
        const std::optional<StandaloneSettings> read = standalone::parseSettingsText(junk);
        if (round % 3 == 0) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->bufferSize, 64);
        }
        // Junk may happen to hold a key and an equals sign, so both outcomes are allowed in the
        // other rounds. When something was read, it must write out in a stable form.
        if (read) {
            const std::string written = standalone::formatSettingsText(*read);
            EXPECT_EQ(standalone::formatSettingsText(*standalone::parseSettingsText(written)), written);
        }
    }
}

}  // namespace
}  // namespace korvane::testing
