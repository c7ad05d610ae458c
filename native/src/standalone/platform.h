#pragma once

// What the standalone host needs of the platform it runs on. The Windows program fills it with
// WASAPI, WinMM, the system's steady clock, the Windows file system and the debugger output;
// tests fill it with fakes they drive.

#include <functional>
#include <memory>
#include <string>

#include "standalone/audio_api_registry.h"
#include "standalone/clock.h"
#include "standalone/file_system.h"
#include "standalone/midi_backend.h"

namespace korvane::standalone {

// Writes one piece of diagnostic text where a developer sees it (the debugger output on
// Windows), never into a file. Any thread.
using DebugOutput = std::function<void(const std::string& text)>;

struct StandalonePlatform {
    AudioApiRegistry audioApis;
    // Null, or a null answer: the program runs without MIDI.
    std::function<std::unique_ptr<MidiBackend>()> createMidiBackend;
    Clock& clock;
    FileSystem& fileSystem;
    DebugOutput debugOutput;
};

}  // namespace korvane::standalone
