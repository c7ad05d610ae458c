#pragma once

// The audio APIs and the MIDI backend of the Windows program: WASAPI, its one audio API, and
// WinMM.

#include <memory>

#include "standalone/audio_api_registry.h"
#include "standalone/midi_backend.h"

namespace korvane::standalone::win32 {

AudioApiRegistry windowsAudioApis();
std::unique_ptr<MidiBackend> createWindowsMidiBackend();

}  // namespace korvane::standalone::win32
