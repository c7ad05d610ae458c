// The program from start to end through a shell the test plays: the order of start-up and
// shutdown, the first run, state persistence, the exit statuses and the device listing
// option. The plug-in is Korvane itself through its linked-in entry, or the fake plug-in
// where the test must see what the host does to it.

#include <gtest/gtest.h>

#include <cstdio>

#include "fakes/standalone_world.h"
#include "named_case.h"
#include "standalone/settings_text.h"
#include "standalone/standalone_program.h"

// C linkage makes this declaration match the symbol the plug-in defines. Tests pass either this
// entry or fakePluginEntry() to run().
extern "C" const clap_plugin_entry_t clap_entry;

namespace korvane::testing {
namespace {

using testing::operator<<;
namespace sa = standalone;

// The folder used when the entry names no usable one. It ends in the plug-in's id, which is also
// appended to a folder that the entry does name.
constexpr const char* kFolder = "/users/ada/AppData/Local/rigwell-standalone/co.tessaline.korvane";
const std::string kDefaults = std::string(kFolder) + "/defaults.rigwell";
const std::string kSession = std::string(kFolder) + "/settings.rigwell";
const std::string kSettings = std::string(kFolder) + "/standalone-settings.conf";

// What a main window does with the host, in the fewest steps: open audio and MIDI from the
// settings when it is made, store the settings and shut the program down when it goes.
class FakeShell final : public sa::ProgramShell {
public:
    // The step is recorded before the result is known, so a failed start still leaves "com" in the
    // list.
    bool initializeCom() override {
        steps.push_back("com");
        return !comFails;
    }
    void uninitializeCom() override { steps.push_back("uncom"); }
    std::vector<std::string> arguments() override {
        steps.push_back("arguments");
        return args;
    }
    void prepareListingOutput() override { steps.push_back("console"); }
    std::FILE* listingOutput() override { return listing; }
    void showError(const std::string& text) override {
        steps.push_back("error box");
        error = text;
    }
    // The answer follows windowOpen, so a request to show the settings succeeds only between
    // createMainWindow and the end of the message loop.
    bool showSettingsWindow() override { return windowOpen; }
    // The hook runs before the host reads its settings or opens a device, so a test can inspect
    // what the program had prepared by the time it asked for a window. The shared pointer is kept
    // as a real window would keep it.
    void createMainWindow(std::shared_ptr<sa::Plugin> plugin, int showMode) override {
        steps.push_back("main window " + std::to_string(showMode));
        windowPlugin = std::move(plugin);
        windowOpen = true;
        if (onWindowCreated) onWindowCreated();
        sa::StandaloneHost& host = sa::getStandaloneHost();
        // Saved audio settings are applied only when the file could be read; otherwise the default
        // devices are selected. Either path leaves a selection for openSelectedAudio, which
        // therefore comes last.
        if (host.readSettingsFile())
            host.applySavedAudioSettings();
        else
            host.prepareDefaultAudioSelection();
        host.applySavedMidiSettings();
        host.openSelectedAudio();
    }
    // Plays a whole session in one call: the test's hook acts while everything runs, then the
    // window closes. The bounds must be stored before the shutdown, while the host still exists.
    int runMessageLoop() override {
        steps.push_back("loop");
        if (whileOpen) whileOpen();
        // The user closes the window.
        sa::getStandaloneHost().storeWindowSettings({40, 30, 1000, 760});
        // The window gives up its share of the plug-in before the shutdown, so that this reference
        // does not keep the plug-in alive past it.
        windowPlugin.reset();
        windowOpen = false;
        sa::shutdownStandalone();
        steps.push_back("shutdown");
        return loopStatus;
    }
    void destroyMainWindow() override { steps.push_back("destroy window"); }

    // Only the program's path by default, so a run takes the ordinary start unless a test adds
    // options.
    std::vector<std::string> args = {"C:\\Program Files\\Korvane\\Korvane.exe"};
    std::vector<std::string> steps;
    bool comFails = false;
    int loopStatus = 0;
    std::string error;
    std::FILE* listing = nullptr;
    std::function<void()> onWindowCreated;
    std::function<void()> whileOpen;
    std::shared_ptr<sa::Plugin> windowPlugin;
    bool windowOpen = false;
};

class ProgramTest : public StandaloneHostTest {
protected:
    // The fake's configuration and record are reached through free functions and not through the
    // fixture. The id is set to the one the program looks for, and the record is cleared so that
    // calls and states seen later come from this test.
    void SetUp() override {
        StandaloneHostTest::SetUp();
        fakePluginConfig().id = sa::kHostedPluginId;
        fakePluginRecord() = {};
    }
    // The last argument is the show mode, which FakeShell writes into its step as "main window 1".
    int run(const clap_plugin_entry_t& entry) { return sa::runStandalone(shell, world.platform, entry, 1); }
    // The file is checked again after the expectation because EXPECT_TRUE does not stop the
    // function. A missing file then gives an empty string instead of a read of absent content.
    std::string korvaneState() {
        EXPECT_TRUE(world.fileSystem.exists(kDefaults));
        return world.fileSystem.exists(kDefaults) ? world.fileSystem.content(kDefaults) : "";
    }

    FakeShell shell;
};

TEST_F(ProgramTest, AFirstRunMakesTheFolderAndTheDefaultsBeforeTheWindowAndKeepsTheSession) {
    bool readyBeforeWindow = false;
    // The session file must still be absent at this point: on a first run it is written only when
    // the session ends.
    shell.onWindowCreated = [&] {
        readyBeforeWindow = world.fileSystem.pathKind(kFolder) == sa::PathKind::Directory &&
                            world.fileSystem.exists(kDefaults) && !world.fileSystem.exists(kSession);
    };
    bool played = false;
    // The fake backend is driven by hand, one block at a time. An output of 256 samples shows that
    // the block went through the running host.
    shell.whileOpen = [&] {
        backend().runBlock();
        played = sa::getStandaloneHost().audioRunning() && backend().output()[0].size() == 256;
    };
    EXPECT_EQ(run(clap_entry), sa::kExitNormal);
    EXPECT_TRUE(readyBeforeWindow);
    EXPECT_TRUE(played);
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"com", "arguments", "main window 1", "loop", "shutdown",
                                                     "destroy window", "uncom"}));
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(korvaneState().rfind("Korvane ", 0), 0u);
    ASSERT_TRUE(world.fileSystem.exists(kSession));
    EXPECT_EQ(world.fileSystem.content(kSession), korvaneState()) << "nothing changed the sound";
    // After the run neither the host nor the plug-in may remain, or the next run in the same
    // process would start with leftovers.
    EXPECT_FALSE(sa::standaloneHostExists());
    EXPECT_EQ(sa::hostedPlugin(), nullptr);
}

TEST_F(ProgramTest, TheLastSessionIsLoadedAtStartAndSavedAtExit) {
    world.fileSystem.createDirectories(kFolder);
    world.fileSystem.files[kSession] = "the last session";
    // The fake's state changes only once the window is open. The defaults, saved earlier,
    // therefore keep "fake state 1", while the session saved at exit gets the new text.
    shell.whileOpen = [] { fakePluginRecord().savedState = "changed since"; };
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNormal);
    EXPECT_EQ(fakePluginRecord().loadedState, "the last session");
    EXPECT_EQ(world.fileSystem.content(kDefaults), "fake state 1");
    EXPECT_EQ(world.fileSystem.content(kSession), "changed since");
    // Stopped and deactivated before it was destroyed, and the entry last.
    const std::vector<std::string>& calls = fakePluginRecord().calls;
    // Fewer than four calls would make end() - 4 below an invalid iterator, so this has to be an
    // ASSERT.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"stop", "deactivate", "destroy", "deinit"}));
}

// Either hook may be left empty; the test checks each before calling it. beforeStart arranges
// failures of loading, duringSession failures of saving at exit.
struct KeptCase {
    const char* name;
    std::string settings;  // the settings file's text, if any
    std::function<void(StandaloneWorld&)> beforeStart;
    std::function<void(StandaloneWorld&)> duringSession;
};

class SessionFileKept : public ProgramTest, public ::testing::WithParamInterface<KeptCase> {};

// However the run goes, the last session's state is never replaced by one that is not the
// plug-in's whole state, and is not rewritten when the user turned persistence off.
TEST_P(SessionFileKept, WhenItMustNotBeReplaced) {
    const KeptCase& c = GetParam();
    world.fileSystem.createDirectories(kFolder);
    world.fileSystem.files[kSession] = "the last session";
    if (!c.settings.empty()) world.fileSystem.files[kSettings] = c.settings;
    if (c.beforeStart) c.beforeStart(world);
    // The plug-in's state changes in every case, so a save that went through would replace "the
    // last session" with different text and be noticed.
    shell.whileOpen = [&] {
        fakePluginRecord().savedState = "changed since";
        if (c.duringSession) c.duringSession(world);
    };
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNormal);
    EXPECT_EQ(world.fileSystem.content(kSession), "the last session");
    // A save that fails partway must also clean up its temporary file beside the session.
    EXPECT_FALSE(world.fileSystem.exists(kSession + ".tmp"));
}

// The first case turns persistence off. The next two fail while loading, where saving at exit
// would overwrite a session the plug-in never received. The last three fail at successive stages
// of saving: the plug-in's own save, the write and the replacement of the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFileKept,
    ::testing::Values(
        KeptCase{"PersistenceNone", "pluginStatePersistence=none\n", {}, {}},
        KeptCase{"ThePluginCouldNotReadIt", "", [](StandaloneWorld&) { fakePluginConfig().stateLoadFails = true; }, {}},
        KeptCase{"ItCouldNotBeOpened", "", [](StandaloneWorld& w) { w.fileSystem.unreadable.insert(kSession); }, {}},
        KeptCase{"ThePluginFailsToSave", "", {}, [](StandaloneWorld&) { fakePluginConfig().stateSaveFails = true; }},
        KeptCase{"TheDiskFillsUpWhileSaving", "", {}, [](StandaloneWorld& w) { w.fileSystem.writeBudget = 3; }},
        KeptCase{"TheRenameFails", "", {}, [](StandaloneWorld& w) { w.fileSystem.failReplace = true; }}));

TEST_F(ProgramTest, WithPersistenceNoneTheSessionIsNotLoaded) {
    world.fileSystem.createDirectories(kFolder);
    world.fileSystem.files[kSession] = "the last session";
    world.fileSystem.files[kSettings] = "pluginStatePersistence=none\n";
    run(fakePluginEntry());
    // SetUp cleared the record, so an empty string means that no state reached the plug-in.
    EXPECT_EQ(fakePluginRecord().loadedState, "");
}

TEST_F(ProgramTest, ASettingsFileFromANewerOrBrokenVersionStillStartsAndKeepsWhatItHolds) {
    world.fileSystem.createDirectories(kFolder);
    world.fileSystem.files[kSession] = "the last session";
    // The explicit length is needed because the text starts with a zero byte, at which a plain C
    // string would end. The lines after the junk mix an unknown persistence value, numbers out of
    // range, a device that is not there and an unknown key.
    world.fileSystem.files[kSettings] =
        std::string("\x00\xff\xfe junk\n", 10) + "version=9\npluginStatePersistence=session-v2\n"
        "bufferSize=-40\nsampleRate=99999999999\noutputDeviceId=\\\\?\\missing\nspatialMode=atmos\n";
    shell.whileOpen = [] { fakePluginRecord().savedState = "changed since"; };
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNormal);
    EXPECT_EQ(fakePluginRecord().loadedState, "the last session");
    // The unknown persistence value did not switch persistence off: the session was both loaded
    // and saved.
    EXPECT_EQ(world.fileSystem.content(kSession), "changed since");
    const std::optional<sa::StandaloneSettings> settings =
        sa::parseSettingsText(world.fileSystem.content(kSettings));
    ASSERT_TRUE(settings);
    // A key this program does not know survives the rewrite of the file, so the version that wrote
    // it finds its setting again.
    EXPECT_EQ(settings->otherKeys.back().first, "spatialMode");
    // The file holds two backslashes before the question mark, which are read as one. The single
    // backslash before "missing" is no known escape and stays as it is.
    EXPECT_EQ(settings->outputDeviceId, "\\?\\missing") << "kept for when it comes back";
    EXPECT_EQ(settings->audioApiName, "fake");
    // The stored size is the one that really ran, not the -40 from the file.
    EXPECT_EQ(settings->bufferSize, 256);
    EXPECT_EQ(settings->window, (sa::WindowRect{40, 30, 1000, 760}));
    EXPECT_TRUE(settings->windowKnown);
    // The missing device is replaced by the default for this run only. The id that was opened and
    // the id kept in the settings differ on purpose.
    EXPECT_EQ(world.audio.opened.back().outputDeviceId, "speakers");
    EXPECT_EQ(world.audio.opened.back().bufferFrames, 256u) << "a negative size counts as none";
}

TEST_F(ProgramTest, NoPluginShowsTheErrorWritesNothingAndEndsWithFour) {
    // The entry works but offers a plug-in under another id, so the start fails after the entry
    // was initialized and before anything was created.
    fakePluginConfig().id = "someone.else";
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNoPlugin);
    EXPECT_EQ(shell.error,
              "Unable to create the plugin. The CLAP was found but did not provide 'co.tessaline.korvane'.");
    // No window appears, yet COM is still released, because its initialization had succeeded.
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"com", "arguments", "error box", "uncom"}));
    EXPECT_TRUE(world.fileSystem.files.empty());
    // With no plug-in created there is nothing to stop or destroy, but the entry must still be
    // closed.
    EXPECT_EQ(fakePluginRecord().calls, (std::vector<std::string>{"deinit"}));
    EXPECT_FALSE(sa::standaloneHostExists());
}

TEST_F(ProgramTest, TheStatusOfAFailedStartOrMessageLoop) {
    shell.comFails = true;
    EXPECT_EQ(run(clap_entry), sa::kExitComFailed);
    // There is no "uncom" step: a failed initialization must not be balanced by a release.
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"com"}));
    shell.comFails = false;
    shell.loopStatus = sa::kExitMessageLoopFailed;
    // The message loop's status becomes the program's own exit status.
    EXPECT_EQ(run(clap_entry), sa::kExitMessageLoopFailed);
}

TEST_F(ProgramTest, TheListingOptionListsAndTouchesNoFileNorPlugin) {
    // The option comes after an unknown one, so it is found at any place among the arguments and
    // the other is no obstacle.
    shell.args = {"Korvane.exe", "--verbose", "--list-audio-devices"};
    shell.listing = std::tmpfile();
    ASSERT_NE(shell.listing, nullptr);
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNormal);
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"com", "arguments", "console", "uncom"}));
    EXPECT_TRUE(fakePluginRecord().calls.empty());
    EXPECT_TRUE(world.fileSystem.files.empty());
    // Even the settings folder must not be created, so only the root the fake starts with is
    // there.
    EXPECT_EQ(world.fileSystem.directories, std::set<std::string>{"/"});
    // The program left the stream's position behind its output, so it must go back to the start
    // before reading.
    std::rewind(shell.listing);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, shell.listing), nullptr);
    EXPECT_STREQ(line, "audio api fake (Fake Audio), the default\n");
    std::fclose(shell.listing);

    // The steps add up over runs, so they are cleared to make index 2 below refer to the second
    // run.
    shell.steps.clear();
    shell.args = {"Korvane.exe", "--LIST-AUDIO-DEVICES"};
    EXPECT_EQ(run(fakePluginEntry()), sa::kExitNormal);
    EXPECT_EQ(shell.steps[2], "main window 1") << "another spelling is an ordinary argument";
}

TEST_F(ProgramTest, ThePluginCanOpenTheSettingsOnlyWhileTheWindowExists) {
    std::vector<bool> answers;
    // Asks the way a plug-in does, through the host's extension table. The answer goes back to
    // FakeShell::showSettingsWindow, which is true while the loop runs.
    auto ask = [&] {
        const clap_host_t* host = fakePluginRecord().host;
        const auto* features = static_cast<const rigwell_host_standalone_features_t*>(
            host->get_extension(host, RIGWELL_EXT_STANDALONE_FEATURES));
        answers.push_back(features->open_settings(host));
    };
    shell.whileOpen = ask;
    run(fakePluginEntry());
    EXPECT_EQ(answers, std::vector<bool>{true});
}

struct FolderCase {
    const char* name;
    std::string folder;
    std::function<void(StandaloneWorld&)> arrange;
    std::string expected;  // the folder the files go to
};

class SettingsFolderChoice : public ProgramTest, public ::testing::WithParamInterface<FolderCase> {};

// The defaults file serves as the marker: a run writes it into the chosen folder, so finding it
// there tells which folder won.
TEST_P(SettingsFolderChoice, TheEntryMayNameARealFolder) {
    fakePluginConfig().offersSettingsFactory = true;
    fakePluginConfig().settingsFolder = GetParam().folder;
    GetParam().arrange(world);
    run(fakePluginEntry());
    EXPECT_TRUE(world.fileSystem.exists(GetParam().expected + "/defaults.rigwell")) << GetParam().expected;
}

// Only an absolute path that is a real folder, or can be made one, is taken. In the other cases
// the run goes on with the usual folder. Making "/readonly" uncreatable is enough to rule out
// "/readonly/x" below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFolderChoice,
    ::testing::Values(
        FolderCase{"AnAbsoluteFolderMadeWhenMissing", "/portable/settings", [](StandaloneWorld&) {},
                   "/portable/settings/co.tessaline.korvane"},
        FolderCase{"ARelativeOneIsNot", "portable", [](StandaloneWorld&) {}, kFolder},
        FolderCase{"NorALink", "/portable/link", [](StandaloneWorld& w) { w.fileSystem.links.insert("/portable/link"); },
                   kFolder},
        FolderCase{"NorOneThatCannotBeMade", "/readonly/x",
                   [](StandaloneWorld& w) { w.fileSystem.uncreatable.insert("/readonly"); }, kFolder},
        FolderCase{"NorAnEmptyAnswer", "", [](StandaloneWorld&) {}, kFolder}));

TEST_F(ProgramTest, TheEntryMaySetTheDefaultPersistence) {
    fakePluginConfig().offersSettingsFactory = true;
    // No settings file exists here, so the entry's default decides. The session is then neither
    // loaded nor rewritten, as with pluginStatePersistence=none.
    fakePluginConfig().defaultPersistence = 1;
    world.fileSystem.createDirectories(kFolder);
    world.fileSystem.files[kSession] = "the last session";
    run(fakePluginEntry());
    EXPECT_EQ(fakePluginRecord().loadedState, "");
    EXPECT_EQ(world.fileSystem.content(kSession), "the last session");
}

TEST_F(ProgramTest, WithoutALocalAppDataFolderNoFileIsTouched) {
    // With no local folder to build a path from, the program still runs to a normal end and simply
    // stores nothing.
    world.fileSystem.localAppData.reset();
    EXPECT_EQ(run(clap_entry), sa::kExitNormal);
    EXPECT_TRUE(world.fileSystem.files.empty());
}

}  // namespace
}  // namespace korvane::testing
