#pragma once

// The standalone program's choices as the settings file holds them. The defaults are the
// values before any file is read.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane::standalone {

enum class Appearance : std::int32_t { Auto = 0, Light = 1, Dark = 2 };

// Whether the instrument's state is kept from one run to the next ("settings.rigwell").
enum class StatePersistence : std::int32_t { Session = 0, None = 1 };

// A chosen MIDI port as the settings remember it.
struct SavedMidiPort {
    std::string id;
    std::string name;
    bool operator==(const SavedMidiPort&) const = default;
};

// The main window's position and size in screen pixels.
struct WindowRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const WindowRect&) const = default;
};

struct StandaloneSettings {
    std::int32_t version = 1;  // read, never checked; always written as 1
    std::string audioApiName;  // id of the audio API, e.g. "wasapi"
    std::string outputDeviceId;
    std::string outputDeviceName;
    std::string inputDeviceId;
    std::string inputDeviceName;
    bool audioOutputUsed = true;
    bool audioInputUsed = true;
    std::int32_t sampleRate = 0;          // Hz; 0 = the device's choice
    std::int32_t outputFirstChannel = 0;  // 1-based; 0 = the first choice
    std::int32_t inputFirstChannel = 0;   // 1-based; 0 = the first choice
    std::int32_t bufferSize = 256;        // frames
    bool midiBindAllPorts = true;
    std::vector<std::string> midiPorts;         // chosen inputs, by name
    std::vector<SavedMidiPort> midiPortIds;     // chosen inputs, by id and name
    std::vector<std::string> midiOutputPorts;   // chosen outputs, by name
    std::vector<SavedMidiPort> midiOutputPortIds;
    bool midiVirtualInput = false;
    bool midiVirtualOutput = false;
    Appearance screenAppearance = Appearance::Auto;
    StatePersistence pluginStatePersistence = StatePersistence::Session;
    bool statePersistenceSet = false;  // the file named it; else the default applies
    WindowRect window;
    bool windowKnown = false;
    // Keys this version does not know, in file order, written back after the known ones.
    std::vector<std::pair<std::string, std::string>> otherKeys;

    bool operator==(const StandaloneSettings&) const = default;
};

}  // namespace korvane::standalone
