// The Audio/MIDI settings window's content and actions on the fake devices: what it offers
// and selects, choices applied to the running stream at once, OK storing them in the settings
// file, Cancel returning to what the file holds, failures undone, and the MIDI rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/standalone_world.h"
#include "standalone/settings_dialog.h"
#include "standalone/settings_file.h"

namespace korvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using standalone::Appearance;
using standalone::ChoiceList;
using standalone::MicrophoneNote;
using standalone::SettingsDialog;

constexpr const char* kFolder = "/settings";

// Tests set up the fake devices, ports and plug-in first and then call start(), because the host
// and the dialog take their content from them at that point. Later changes show only after an
// action, a refill or another open().
class SettingsDialogTest : public StandaloneHostTest {
protected:
    void SetUp() override {
        StandaloneHostTest::SetUp();
        // The headphones lack the 96000 that the speakers offer, so a change of output is visible
        // in the list of rates.
        standalone::AudioDeviceInfo headphones = outputDevice("headphones", "Headphones");
        headphones.sampleRates = {44100, 48000};
        world.audio.devices.push_back(headphones);
    }

    // The host with its settings folder and the window's model, audio running on the
    // default device as the main window opens it.
    void start() {
        // The order follows a real launch: the settings folder and error handler are in place
        // before any device is opened, and the dialog is opened on a host that already runs.
        // ASSERT_TRUE returns from this function only, leaving dialog null if the audio does not
        // open.
        createHost();
        host->setSettingsLocation({kFolder, standalone::StatePersistence::Session});
        host->setAudioErrorHandler([this](const std::string& text) { errors.push_back(text); });
        host->prepareDefaultAudioSelection();
        host->applySavedMidiSettings();
        ASSERT_TRUE(host->openSelectedAudio()) << host->lastError();
        dialog = std::make_unique<SettingsDialog>(
            *host, [this](const std::string& text) { debug.push_back(text); });
        dialog->open();
    }

    const standalone::SettingsDialogContent& content() const { return dialog->content(); }
    // A file that does not exist reads as an empty string, so comparing the text before and after
    // an action also works when nothing was ever saved.
    std::string settingsFile() const {
        const std::string path = std::string(kFolder) + "/standalone-settings.conf";
        return world.fileSystem.exists(path) ? world.fileSystem.content(path) : std::string();
    }
    // Gives -1 for an absent item, so a test can choose an entry by its text and does not depend
    // on its place in the list.
    static int indexOf(const ChoiceList& list, const std::string& item) {
        const auto found = std::find(list.items.begin(), list.items.end(), item);
        return found == list.items.end() ? -1 : int(found - list.items.begin());
    }
    // The configuration last handed to the fake audio. It needs at least one earlier open, which
    // start() provides.
    const standalone::AudioStreamConfig& lastOpened() const { return world.audio.opened.back(); }

    std::unique_ptr<SettingsDialog> dialog;
    std::vector<std::string> errors;
    std::vector<std::string> debug;
};

// Milliseconds are frames * 1000 / rate, to one decimal: 256 at 48000 is 5.33, shown as 5.3. A
// rate of 0 leaves the time out instead of dividing by it, and a direction with 0 frames is left
// out of the latency text.
TEST(SettingsDialogTexts, BufferSizesAndLatencyInMilliseconds) {
    EXPECT_EQ(standalone::bufferSizeText(256, 48000), "256 (5.3 ms)");
    EXPECT_EQ(standalone::bufferSizeText(32, 44100), "32 (0.7 ms)");
    EXPECT_EQ(standalone::bufferSizeText(256, 0), "256");
    EXPECT_EQ(standalone::latencyText(0, 512, 48000), "Latency: out 10.7 ms");
    EXPECT_EQ(standalone::latencyText(256, 512, 48000), "Latency: in 5.3 ms, out 10.7 ms");
    EXPECT_EQ(standalone::latencyText(256, 0, 48000), "Latency: in 5.3 ms");
    EXPECT_EQ(standalone::latencyText(0, 0, 48000), "");
}

TEST_F(SettingsDialogTest, OpensWithWhatRuns) {
    start();
    const auto& c = content();
    EXPECT_EQ(c.heading, "Audio/MIDI Setup for Fake Synth");
    EXPECT_FALSE(c.apiShown) << "one audio API";
    EXPECT_THAT(c.output.items, ElementsAre("Speakers", "Headphones"));
    EXPECT_EQ(c.output.selected, 0);
    // A ChoiceList is compared as its items, the selected index and whether it is enabled. A list
    // with a single entry is shown disabled.
    EXPECT_EQ(c.outputChannels, (ChoiceList{{"Output 1 + 2"}, 0, false})) << "one entry: nothing to choose";
    EXPECT_THAT(c.input.items, ElementsAre("No Input", "Microphone"));
    EXPECT_EQ(c.input.selected, 0) << "an instrument without audio inputs opens none";
    EXPECT_FALSE(c.inputChannelsShown);
    EXPECT_EQ(c.microphoneNote, MicrophoneNote::None);
    // Index 1 is 48000, the rate the stream runs at.
    EXPECT_EQ(c.sampleRate, (ChoiceList{{"44100", "48000", "96000"}, 1, true}));
    EXPECT_THAT(c.bufferSize.items,
                ElementsAre("32 (0.7 ms)", "64 (1.3 ms)", "128 (2.7 ms)", "256 (5.3 ms)", "512 (10.7 ms)"));
    // Index 3 is the 256 frames in use. The times in the list are worked out for the current rate
    // of 48000.
    EXPECT_EQ(c.bufferSize.selected, 3);
    EXPECT_FALSE(c.noCommonRate);
    EXPECT_EQ(c.latency, "Latency: out 10.7 ms") << "the fake's latency is two blocks";
    EXPECT_FALSE(c.controlPanelShown);
    EXPECT_TRUE(c.takesOrSendsNotes);
    EXPECT_TRUE(c.midiInputsShown);
    EXPECT_FALSE(c.virtualInputShown) << "no virtual ports";
    EXPECT_FALSE(c.midiOutputsShown) << "no note output";
    EXPECT_TRUE(c.appearanceShown);
    EXPECT_EQ(c.appearance, (ChoiceList{{"Auto", "Light", "Dark"}, 0, true}));
    EXPECT_TRUE(c.okEnabled);
}

TEST_F(SettingsDialogTest, AnotherOutputPlaysAtOnceAndCancelReturnsToTheSavedOne) {
    start();
    const std::string before = settingsFile();
    dialog->chooseOutput(1);
    EXPECT_EQ(lastOpened().outputDeviceId, "headphones");
    EXPECT_TRUE(host->audioRunning());
    EXPECT_EQ(content().output.selected, 1);
    // Unchanged because the headphones run at the same 48000 and 256 frames.
    EXPECT_EQ(content().latency, "Latency: out 10.7 ms");
    EXPECT_THAT(content().sampleRate.items, ElementsAre("44100", "48000")) << "the headphones' rates";

    // Cancel has to open the saved device again, since the choice had already replaced the running
    // stream.
    dialog->cancel();
    EXPECT_EQ(lastOpened().outputDeviceId, "speakers");
    EXPECT_EQ(host->selection().outputDeviceId, "speakers");
    EXPECT_EQ(settingsFile(), before) << "Cancel writes nothing";
    EXPECT_FALSE(dialog->accepted());
}

TEST_F(SettingsDialogTest, ABufferSizeRunsAtOnceAndOkStoresIt) {
    start();
    dialog->chooseBufferSize(indexOf(content().bufferSize, "128 (2.7 ms)"));
    EXPECT_EQ(lastOpened().bufferFrames, 128u);
    EXPECT_EQ(backend().result().bufferFrames, 128u);
    // Two blocks of 128 frames at 48000 are 256 frames, or 5.3 ms.
    EXPECT_EQ(content().latency, "Latency: out 5.3 ms");

    ASSERT_TRUE(dialog->accept({10, 20, 1016, 799}));
    EXPECT_TRUE(dialog->accepted());
    const std::string file = settingsFile();
    // The newlines on both sides make the whole line match, so a longer value such as 1280 would
    // not pass.
    EXPECT_THAT(file, HasSubstr("\nbufferSize=128\n"));
    EXPECT_THAT(file, HasSubstr("\noutputDeviceId=speakers\n"));
    EXPECT_THAT(file, HasSubstr("\nsampleRate=48000\n"));
    // The rectangle given to accept is stored as x, y, width and height, in that order.
    EXPECT_THAT(file, HasSubstr("\nwindowX=10\nwindowY=20\nwindowWidth=1016\nwindowHeight=799\n"));
    EXPECT_EQ(backend().result().bufferFrames, 128u) << "still running";
}

TEST_F(SettingsDialogTest, AFailedChangeIsUndoneAndTheControlsShowWhatRuns) {
    start();
    // Just one open fails: the new size is refused, while the attempt to restore the previous
    // stream goes through.
    world.audio.failNextOpens = 1;
    world.audio.openError = "The audio device Speakers could not be opened.";
    dialog->chooseBufferSize(indexOf(content().bufferSize, "64 (1.3 ms)"));
    EXPECT_THAT(errors, ElementsAre("The audio device Speakers could not be opened."));
    EXPECT_TRUE(host->audioRunning());
    EXPECT_EQ(lastOpened().bufferFrames, 256u) << "the previous stream again";
    // The control must show what really runs, not the 64 frames the user asked for.
    EXPECT_EQ(content().bufferSize.items[std::size_t(content().bufferSize.selected)], "256 (5.3 ms)");
}

TEST_F(SettingsDialogTest, ResetToSystemDefaultTakesTheDefaultDeviceAnd256Frames) {
    start();
    // Both the device and the size are moved away from their defaults first, so the reset has
    // something to undo.
    dialog->chooseOutput(1);
    dialog->chooseBufferSize(indexOf(content().bufferSize, "64 (1.3 ms)"));
    dialog->resetToSystemDefault();
    EXPECT_EQ(lastOpened().outputDeviceId, "speakers");
    EXPECT_EQ(lastOpened().bufferFrames, 256u);
    EXPECT_EQ(content().input.selected, 0) << "the default input is a microphone";
}

TEST_F(SettingsDialogTest, NoInputAndOkStoresNoInputDevice) {
    // One stereo input port makes the input settings matter to the plug-in. It has to be set
    // before start(), which creates the host.
    fakePluginConfig().inputPorts = {2};
    start();
    dialog->chooseInput(1);
    EXPECT_EQ(lastOpened().inputDeviceId, "mic");
    EXPECT_TRUE(content().inputChannelsShown);
    EXPECT_EQ(content().inputChannelsLabel, "Input Channels:");
    // The fake's input latency is one block and its output latency two: 256 and 512 frames.
    EXPECT_EQ(content().latency, "Latency: in 5.3 ms, out 10.7 ms");
    EXPECT_EQ(content().microphoneNote, MicrophoneNote::None);

    dialog->chooseInput(0);
    EXPECT_EQ(lastOpened().inputDeviceId, "");
    // The note returns with "No Input", as it explains why the default input was left closed.
    // While the microphone is in use there is nothing to explain.
    EXPECT_EQ(content().microphoneNote, MicrophoneNote::DefaultIsMicrophone);
    EXPECT_EQ(content().microphoneNoteText,
              "The default input is a microphone, which is opened only when chosen here.");
    ASSERT_TRUE(dialog->accept({}));
    const std::string file = settingsFile();
    // The empty id and name go with audioInputUsed=false, while the output is still marked as
    // used.
    EXPECT_THAT(file, HasSubstr("\ninputDeviceId=\ninputDeviceName=\naudioOutputUsed=true\naudioInputUsed=false\n"));
}

TEST_F(SettingsDialogTest, AMonoInputPortAndABluetoothMicrophone) {
    // A one-channel port takes a single device channel, so the label is singular and the device's
    // two channels are offered one by one, not as a pair.
    fakePluginConfig().inputPorts = {1};
    world.audio.devices[1].inputChannels = 2;
    world.audio.devices[1].isBluetooth = true;
    start();
    dialog->chooseInput(1);
    EXPECT_EQ(content().inputChannelsLabel, "Input Channel:");
    EXPECT_THAT(content().inputChannels.items, ElementsAre("Input 1", "Input 2"));
    EXPECT_TRUE(content().inputChannels.enabled);
    EXPECT_EQ(content().microphoneNote, MicrophoneNote::Bluetooth);
    // Entry 1 is "Input 2", which is channel 1 counted from 0, and just one channel is opened.
    dialog->chooseInputChannels(1);
    EXPECT_EQ(lastOpened().inputFirstChannel, 1u);
    EXPECT_EQ(lastOpened().inputChannelCount, 1u);
}

TEST_F(SettingsDialogTest, DevicesWithoutACommonRateShowTheNoticeAndOkStillStoresThem) {
    fakePluginConfig().inputPorts = {2};
    // The speakers run at 44100, 48000 or 96000 and the microphone only at 32000, so no rate is
    // left that both support.
    world.audio.devices[1].sampleRates = {32000};
    world.audio.devices[1].currentRate = 32000;
    start();
    dialog->chooseInput(1);
    EXPECT_TRUE(content().sampleRate.items.empty());
    EXPECT_TRUE(content().noCommonRate);
    // OK is accepted although the two devices share no rate. The choice is kept, and the rate is
    // stored as 0.
    ASSERT_TRUE(dialog->accept({}));
    const std::string file = settingsFile();
    EXPECT_THAT(file, HasSubstr("\ninputDeviceId=mic\n"));
    EXPECT_THAT(file, HasSubstr("\nsampleRate=0\n")) << "the device's choice";
}

TEST_F(SettingsDialogTest, AppearanceChangesAtOnceCancelRestoresItAndOkStoresIt) {
    int changes = 0;
    start();
    // Registered after start(), so the count holds only the changes made through the dialog.
    host->setAppearanceChangedHandler([&] { ++changes; });
    dialog->chooseAppearance(2);
    EXPECT_EQ(host->appearance(), Appearance::Dark);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(content().appearance.selected, 2);
    dialog->cancel();
    EXPECT_EQ(host->appearance(), Appearance::Auto);

    // A new open() begins another round of editing, with the appearance that Cancel has just
    // restored as its starting point.
    dialog->open();
    dialog->chooseAppearance(1);
    ASSERT_TRUE(dialog->accept({}));
    EXPECT_THAT(settingsFile(), HasSubstr("\nscreenAppearance=light\n"));
    // A Cancel after OK must change nothing, or closing the window would take back the appearance
    // just stored.
    dialog->cancel();
    EXPECT_EQ(host->appearance(), Appearance::Light) << "the window was closed with OK";
}

TEST_F(SettingsDialogTest, TheAppearanceRowIsGoneOnceThePluginChoseOne) {
    start();
    // The second argument marks the appearance as the plug-in's own choice, after which the user
    // is no longer offered the row. The dialog is opened again to build its content anew.
    host->setAppearance(Appearance::Dark, true);
    dialog->open();
    EXPECT_FALSE(content().appearanceShown);
}

TEST_F(SettingsDialogTest, MidiRowsAreThePortsAndOkOpensExactlyTheCheckedOnes) {
    world.midi.inputNames = {"Keys", "Pads"};
    start();
    ASSERT_THAT(content().midiInputs, ElementsAre(standalone::MidiPortRow{"Keys", true, "Keys#1", true},
                                                  standalone::MidiPortRow{"Pads", true, "Pads#1", true}))
        << "bind-all opens every input";
    // Only the dialog's row changes here; the ports are opened and closed by OK.
    dialog->setMidiInputChecked(1, false);
    // A port appears while the window is open, so the refill has to merge the new list of ports
    // with the user's unsaved ticks.
    world.midi.inputNames = {"Keys", "Pads", "Drums"};
    dialog->refill();
    EXPECT_FALSE(content().midiInputs[1].checked) << "a refill keeps what the user unchecked";
    EXPECT_EQ(content().midiInputs[2].label, "Drums");

    dialog->setMidiInputChecked(2, false);
    ASSERT_TRUE(dialog->accept({}));
    EXPECT_THAT(host->openMidiInputIds(), ElementsAre("Keys#1"));
    // Binding all ports ends with OK because the ticks now name an exact set. Left on, it would
    // open Pads and Drums again.
    EXPECT_FALSE(host->settings().midiBindAllPorts);
    // The id and name of a port share one line, separated by a tab that the file writes as a
    // backslash and a t.
    EXPECT_THAT(settingsFile(), HasSubstr("\nmidiBindAllPorts=false\nmidiPort=Keys\nmidiPortId=Keys#1\\tKeys\n"));
}

TEST_F(SettingsDialogTest, ASavedPortNotConnectedIsListedAndForgottenWhenUnchecked) {
    world.midi.inputNames = {"Keys"};
    // Built by hand instead of with start(), because the saved ports must be in the settings
    // before applySavedMidiSettings reads them. No audio is needed.
    createHost();
    host->setSettingsLocation({kFolder, standalone::StatePersistence::Session});
    host->settings().midiBindAllPorts = false;
    host->settings().midiPorts = {"Keys", "Old Synth"};
    host->settings().midiPortIds = {{"Keys#1", "Keys"}, {"Old Synth#1", "Old Synth"}};
    host->applySavedMidiSettings();
    dialog = std::make_unique<SettingsDialog>(*host, nullptr);
    dialog->open();
    // A row holds its label, whether it is ticked, its key and whether the port is connected. The
    // absent port is keyed by its saved name, "Old Synth", and not by its saved id.
    EXPECT_THAT(content().midiInputs,
                ElementsAre(standalone::MidiPortRow{"Keys", true, "Keys#1", true},
                            standalone::MidiPortRow{"Old Synth (not connected)", true, "Old Synth", false}));
    // Nothing changed: the saved port stays for when it comes back.
    ASSERT_TRUE(dialog->accept({}));
    EXPECT_THAT(host->settings().midiPorts, ElementsAre("Keys", "Old Synth"));

    dialog->open();
    // Only the user's own untick removes the absent port from the settings; its absence alone did
    // not.
    dialog->setMidiInputChecked(1, false);
    ASSERT_TRUE(dialog->accept({}));
    EXPECT_THAT(host->settings().midiPorts, ElementsAre("Keys"));
    EXPECT_THAT(host->openMidiInputIds(), ElementsAre("Keys#1"));
}

TEST_F(SettingsDialogTest, ASettingsFileThatCannotBeWrittenIsOnlyLogged) {
    start();
    // Blocked only after start(), so the audio is already running and just the save fails. OK
    // still closes the window, and the one trace is the debug line.
    world.fileSystem.uncreatable.insert(kFolder);
    ASSERT_TRUE(dialog->accept({}));
    EXPECT_THAT(debug, ElementsAre("Unable to save the audio settings; the next launch will not have them\n"));
}

}  // namespace
}  // namespace korvane::testing
