/*
 * Builds the host's Windows services as function-local statics, made on the first call and kept
 * for the rest of the process; the file system is declared before the platform made from it, so it
 * is constructed first and destroyed last.
 */
#include "standalone/win32/windows_platform.h"

#include <windows.h>

#include "standalone/win32/wasapi_backend.h"
#include "standalone/win32/windows_file_system.h"
#include "standalone/win32/winmm_midi_backend.h"

namespace korvane::standalone::win32 {

void writeDebugOutput(const std::string& text) { OutputDebugStringA(text.c_str()); }

StandalonePlatform& windowsPlatform() {
    static WindowsFileSystem fileSystem;
    static StandalonePlatform platform{
        {{"wasapi", "WASAPI", nullptr, [] { return std::make_unique<WasapiBackend>(); }}},
        [] { return std::make_unique<WinMmMidiBackend>(); },
        systemClock(),
        fileSystem,
        writeDebugOutput,
    };
    return platform;
}

}  // namespace korvane::standalone::win32
