#pragma once

// A CLAP plug-in for the host's tests: its ports, dialects and failures are what the test sets
// before creating it, and it records what the host does to it. Its process call writes a
// value into every output channel that tells the channel apart (port p, channel c: 10 p + c +
// 1, plus the first input channel's first sample), records the block's input events and
// pushes the output events the test queued.

#include <clap/clap.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

struct FakePluginConfig {
    std::string id = "test.fake-plugin";
    std::string name = "Fake Synth";
    std::vector<std::uint32_t> inputPorts;        // channel counts
    std::vector<std::uint32_t> outputPorts = {2};
    int mainInputPort = 0;   // -1: none flagged main
    int mainOutputPort = 0;
    std::uint32_t noteInputDialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;  // 0: no port
    std::uint32_t noteOutputDialects = 0;  // 0: no note output port
    bool initFails = false;
    bool activateFails = false;
    bool startProcessingFails = false;
    bool hasState = true;
    // The process call records nothing and allocates nothing; it sends a note on and off
    // and writes 0.5 into every output channel.
    bool quiet = false;
    // 0: no GUI extension; 1: one that cannot embed a "win32" window; 2: one that can, and
    // can resize.
    int gui = 0;
    std::uint32_t guiWidth = 640;  // what its get_size answers
    std::uint32_t guiHeight = 480;
    bool stateLoadFails = false;
    bool stateSaveFails = false;
    bool offersSettingsFactory = false;  // the standalone-settings factory
    std::string settingsFolder;          // what that factory answers
    std::int32_t defaultPersistence = -1;  // -1: the factory does not say
};

// A recorded input event.
struct SeenEvent {
    std::uint16_t type = 0;
    std::uint32_t time = 0;
    std::vector<std::uint8_t> bytes;  // MIDI data or the SysEx message
};

struct SeenBlock {
    std::int64_t steadyTime = 0;
    std::uint32_t frames = 0;
    bool transport = false;
    std::vector<SeenEvent> events;
    std::vector<float> firstInputSamples;  // the first sample of each input channel
};

struct FakePluginRecord {
    std::vector<std::string> calls;  // "init", "activate 48000 1 512", "start", "stop", ...
    std::vector<SeenBlock> blocks;
    std::vector<std::string> extensionQueries;
    std::string savedState = "fake state 1";
    std::string loadedState;
    int mainThreadCalls = 0;
    // What the host's thread-check answered inside start_processing.
    bool mainThreadInStart = false;
    bool audioThreadInStart = false;
    bool alive = false;
    std::pair<std::uint32_t, std::uint32_t> guiSize;  // the last set_size
    const clap_host_t* host = nullptr;
};

// Set before the host creates the plug-in; the record is cleared when it is created.
FakePluginConfig& fakePluginConfig();
FakePluginRecord& fakePluginRecord();
// Output events the next process call pushes, and what try_push answered for each.
std::vector<clap_event_note_t>& fakePluginOutputNotes();
std::vector<bool>& fakePluginPushResults();

const clap_plugin_entry_t& fakePluginEntry();

}  // namespace korvane::testing
