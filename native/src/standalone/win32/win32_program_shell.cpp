/*
 * Implements the shell's calls to Windows. Listing output goes to stdout until
 * prepareListingOutput has opened a console stream, which the shell then owns and closes on
 * destruction.
 */
#include "standalone/win32/win32_program_shell.h"

#include <windows.h>
#include <objbase.h>

#include "standalone/win32/command_line.h"
#include "standalone/win32/console_output.h"
#include "standalone/win32/wide_text.h"

namespace korvane::standalone::win32 {

Win32ProgramShell::~Win32ProgramShell() {
    if (consoleOutput_ != nullptr) std::fclose(consoleOutput_);
}

bool Win32ProgramShell::initializeCom() {
    // S_FALSE, meaning COM was already initialised on this thread, also counts as success and
    // still needs its own CoUninitialize.
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void Win32ProgramShell::uninitializeCom() { CoUninitialize(); }

std::vector<std::string> Win32ProgramShell::arguments() { return commandLineArguments(); }

void Win32ProgramShell::prepareListingOutput() {
    // A repeated call keeps the stream already open, so none leaks.
    if (consoleOutput_ == nullptr) consoleOutput_ = openParentConsoleUnlessRedirected();
}

std::FILE* Win32ProgramShell::listingOutput() {
    return consoleOutput_ != nullptr ? consoleOutput_ : stdout;
}

void Win32ProgramShell::showError(const std::string& text) {
    MessageBoxW(nullptr, wideFromUtf8(text).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

}  // namespace korvane::standalone::win32
