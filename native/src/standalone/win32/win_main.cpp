// Korvane.exe: the plug-in linked in, its clap_entry exported like the plug-in's, and the
// standalone host around it.

#include <windows.h>

#include "standalone/standalone_program.h"
#include "standalone/win32/debug_output.h"
#include "standalone/win32/windows_backends.h"
#include "standalone/win32/windows_file_system.h"
#include "standalone/win32/windows_shell.h"

extern "C" const clap_plugin_entry_t clap_entry;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showMode) {
    using namespace korvane::standalone;
    win32::WindowsFileSystem fileSystem;
    StandalonePlatform platform{win32::windowsAudioApis(), win32::createWindowsMidiBackend,
                                systemClock(), fileSystem, &win32::writeDebugOutput};
    win32::WindowsShell shell;
    return runStandalone(shell, platform, clap_entry, showMode == 0 ? SW_SHOWNORMAL : showMode);
}
