/*
 * The registry's entry constructs a WasapiBackend only when its lambda runs, which also
 * initialises COM on that thread; createWindowsMidiBackend constructs its backend at once.
 */
#include "standalone/win32/windows_backends.h"

#include "standalone/win32/wasapi_backend.h"
#include "standalone/win32/winmm_midi_backend.h"

namespace korvane::standalone::win32 {

AudioApiRegistry windowsAudioApis() {
    return {{"wasapi", "WASAPI", nullptr, [] { return std::make_unique<WasapiBackend>(); }}};
}

std::unique_ptr<MidiBackend> createWindowsMidiBackend() {
    return std::make_unique<WinMmMidiBackend>();
}

}  // namespace korvane::standalone::win32
