// MIDI ports on the host's side: which ports open for the plug-in, the saved selection matched
// to the ports present, virtual ports, and the choice the plug-in makes through the
// standalone-features extension.

#include <gtest/gtest.h>

#include "fakes/standalone_world.h"
#include "standalone/settings_file.h"

namespace korvane::testing {
namespace {

// These tests list ports by name in a fake MIDI backend, let the host open them, and compare the
// ids the host reports as open. An id is the port's name plus its ordinal among ports of the same
// name, so the second "USB MIDI" is "USB MIDI#2" and is displayed as "USB MIDI (2)". Choices reach
// the host through its settings, through direct calls or through the plug-in's extension. The host
// must be created before its settings can be edited, and the plug-in's note dialects are set
// before the host is created.
class MidiSessionTest : public StandaloneHostTest {
protected:
    void SetUp() override {
        StandaloneHostTest::SetUp();
        world.midi.inputNames = {"USB MIDI", "Keys", "USB MIDI"};
        world.midi.outputNames = {"Synth Module", "USB MIDI"};
    }
    // This is a reference to the host's live settings, so an edit counts at the next
    // applySavedMidiSettings, and what that call writes back can be read here.
    standalone::StandaloneSettings& saved() { return host->settings(); }
};

TEST_F(MidiSessionTest, ASavedIdFindsItsInterfaceAfterTheIndicesChanged) {
    createHost();
    saved().midiBindAllPorts = false;
    saved().midiPorts = {"USB MIDI (2)"};
    saved().midiPortIds = {{"USB MIDI#2", "USB MIDI (2)"}};
    // "Keys" moves to the front, but the ordinal counts only ports of one name, so "USB MIDI#2"
    // still means the second of the two.
    world.midi.inputNames = {"Keys", "USB MIDI", "USB MIDI"};
    host->applySavedMidiSettings();
    EXPECT_EQ(host->openMidiInputIds(), (std::vector<std::string>{"USB MIDI#2"}));
    EXPECT_EQ(midiPorts().openInputs, (std::vector<std::string>{"USB MIDI#2"}));
}

TEST_F(MidiSessionTest, NamesWithoutIdsAreMatchedOnceAndThenKeptWithTheirIds) {
    createHost();
    saved().midiBindAllPorts = false;
    saved().midiPorts = {"Keys", "Keys", "Gone"};  // a file of a version without ids
    host->applySavedMidiSettings();
    EXPECT_EQ(host->openMidiInputIds(), (std::vector<std::string>{"Keys#1"})) << "a port matches once";
    // The list is rewritten from what matched: the repeated "Keys" and the absent "Gone", neither
    // of which has a saved id, both disappear.
    EXPECT_EQ(saved().midiPorts, (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(saved().midiPortIds, (std::vector<standalone::SavedMidiPort>{{"Keys#1", "Keys"}}));
}

TEST_F(MidiSessionTest, UnmatchedSavedPortsStayForLaterRuns) {
    createHost();
    saved().midiBindAllPorts = false;
    saved().midiPorts = {"Keys", "Drum Pads"};
    saved().midiPortIds = {{"Keys#1", "Keys"}, {"Drum Pads#1", "Drum Pads"}};
    host->applySavedMidiSettings();
    EXPECT_EQ(host->openMidiInputIds(), (std::vector<std::string>{"Keys#1"}));
    // "Drum Pads" is absent too, but it was saved with an id, so its entry survives, unlike a bare
    // name.
    EXPECT_EQ(saved().midiPorts.size(), 2u);
}

TEST_F(MidiSessionTest, BindAllOpensEveryInputIncludingOneConnectedSince) {
    createHost();
    // Failure is set by id, and one failing port must not stop the ports after it from opening.
    world.midi.failingPorts = {"Keys#1"};
    host->applySavedMidiSettings();  // the defaults: bind all
    EXPECT_EQ(host->openMidiInputIds(), (std::vector<std::string>{"USB MIDI#1", "USB MIDI#2"}))
        << "a port that fails to open is left out";
    world.midi.inputNames.push_back("Pad");
    // The empty list names no port; the true flag binds them all, and the names are read afresh,
    // so "Pad" is found.
    host->openMidiInputs({}, true);
    EXPECT_EQ(host->openMidiInputIds().back(), "Pad#1");
}

TEST_F(MidiSessionTest, PortsOpenOnlyForWhatThePluginTakesAndSends) {
    // Bind-all is still the default here, so the empty input list below comes from the plug-in
    // taking no notes and not from the selection.
    fakePluginConfig().noteInputDialects = 0;
    createHost();
    saved().midiOutputPorts = {"Synth Module"};
    saved().midiOutputPortIds = {{"Synth Module#1", "Synth Module"}};
    host->applySavedMidiSettings();
    EXPECT_TRUE(host->openMidiInputIds().empty()) << "no note input port";
    EXPECT_TRUE(host->openMidiOutputIds().empty()) << "no note output";
    EXPECT_FALSE(host->virtualMidiInputOn());
}

TEST_F(MidiSessionTest, VirtualPortsWhenTheBackendHasThemAndThePluginUsesThem) {
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    createHost();
    host->setVirtualMidiInput(true);
    EXPECT_FALSE(host->virtualMidiInputOn()) << "not with this backend";
    world.midi.virtualPorts = true;
    host->setVirtualMidiInput(true);
    host->setVirtualMidiOutput(true);
    EXPECT_TRUE(host->virtualMidiInputOn());
    EXPECT_TRUE(host->virtualMidiOutputOn());
    EXPECT_EQ(midiPorts().virtualInput, "Fake Synth Virtual In");
    EXPECT_EQ(midiPorts().virtualOutput, "Fake Synth Virtual Out");
    // Stopping takes both virtual ports down; one is checked at the backend and the other at the
    // host.
    host->stopMidi();
    EXPECT_EQ(midiPorts().virtualInput, "");
    EXPECT_FALSE(host->virtualMidiOutputOn());
}

TEST_F(MidiSessionTest, ThePluginChoosesPortsAndTheChoiceIsSaved) {
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    createHost();
    // The location must be known before the plug-in chooses, because the choice is read back from
    // the file further down.
    host->setSettingsLocation({"/settings", standalone::StatePersistence::Session});
    const clap_host_t* clapHost = fakePluginRecord().host;
    const auto* features = static_cast<const rigwell_host_standalone_features_t*>(
        clapHost->get_extension(clapHost, RIGWELL_EXT_STANDALONE_FEATURES));
    // The plug-in passes display names, not ids. A name without a port does not make the call
    // fail: it opens nothing but stays in the saved names.
    const char* inputs[] = {"USB MIDI (2)", "Not Connected"};
    ASSERT_TRUE(features->set_midi_ports(clapHost, RIGWELL_DEVICE_MIDI_INPUT, inputs, 2, false));
    // A null list with count 0 is valid when the last argument asks for every port, and both
    // outputs open.
    ASSERT_TRUE(features->set_midi_ports(clapHost, RIGWELL_DEVICE_MIDI_OUTPUT, nullptr, 0, true));
    EXPECT_FALSE(features->set_midi_ports(clapHost, RIGWELL_DEVICE_AUDIO_OUTPUT, nullptr, 0, true));
    EXPECT_EQ(host->openMidiInputIds(), (std::vector<std::string>{"USB MIDI#2"}));
    EXPECT_EQ(host->openMidiOutputIds(), (std::vector<std::string>{"Synth Module#1", "USB MIDI#1"}));

    standalone::StandaloneSettings file;
    ASSERT_TRUE(standalone::readSettingsFile(world.fileSystem, "/settings", file));
    EXPECT_FALSE(file.midiBindAllPorts);
    EXPECT_EQ(file.midiPorts, (std::vector<std::string>{"USB MIDI (2)", "Not Connected"}));
    EXPECT_EQ(file.midiPortIds[0], (standalone::SavedMidiPort{"USB MIDI#2", "USB MIDI (2)"}));
    EXPECT_EQ(file.midiOutputPortIds.size(), 2u);

    ASSERT_EQ(features->device_count(clapHost, RIGWELL_DEVICE_MIDI_INPUT), 3u);
    rigwell_device_info_t info;
    // Indices follow the backend's order, so 2 is the second "USB MIDI". With three inputs, index
    // 3 is the first one refused.
    ASSERT_TRUE(features->device_info(clapHost, RIGWELL_DEVICE_MIDI_INPUT, 2, &info));
    EXPECT_STREQ(info.id, "USB MIDI#2");
    EXPECT_STREQ(info.name, "USB MIDI (2)");
    EXPECT_EQ(info.flags, std::uint32_t(RIGWELL_DEVICE_IS_IN_USE));
    EXPECT_FALSE(features->device_info(clapHost, RIGWELL_DEVICE_MIDI_INPUT, 3, &info));
}

}  // namespace
}  // namespace korvane::testing
