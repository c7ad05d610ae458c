/*
 * Does the Windows work of starting, running and ending the program through direct Win32 calls.
 * The main window reports the settings window's handle through a callback into this object, and
 * the message loop reads that handle for each message to choose who handles it.
 */
#include "standalone/win32/windows_shell.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

#include "standalone/win32/console_output.h"
#include "standalone/win32/main_window.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::toUtf16;
using korvane::win32::toUtf8;

WindowsShell::WindowsShell() = default;

WindowsShell::~WindowsShell() {
    if (consoleOutput_ != nullptr) std::fclose(consoleOutput_);
}

bool WindowsShell::initializeCom() {
    // S_FALSE, for a thread where COM is already initialised, counts as success too and needs its
    // own CoUninitialize.
    return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void WindowsShell::uninitializeCom() { CoUninitialize(); }

std::vector<std::string> WindowsShell::arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // CommandLineToArgvW gives null on failure: the list then stays empty, and LocalFree accepts
    // the null.
    for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void WindowsShell::prepareListingOutput() {
    if (consoleOutput_ == nullptr) consoleOutput_ = openParentConsoleUnlessRedirected();
}

std::FILE* WindowsShell::listingOutput() {
    return consoleOutput_ != nullptr ? consoleOutput_ : stdout;
}

void WindowsShell::showError(const std::string& text) {
    MessageBoxW(nullptr, toUtf16(text).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

bool WindowsShell::showSettingsWindow() { return mainWindow_ != nullptr && mainWindow_->showSettings(); }

void WindowsShell::createMainWindow(std::shared_ptr<Plugin> plugin, int showMode) {
    mainWindow_ = std::make_unique<MainWindow>(std::move(plugin), showMode, systemDialogs(),
                                               [this](HWND window) { settingsWindow_ = window; });
}

int WindowsShell::runMessageLoop() {
    MSG message;
    for (;;) {
        // GetMessageW has three outcomes: -1 for an error, 0 for WM_QUIT, whose wParam is the exit
        // code, and anything else for a message.
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == -1) return kExitMessageLoopFailed;
        if (result == 0) return int(message.wParam);
        // A message the dialog handling has used, such as Tab, must not be dispatched a second
        // time.
        if (settingsWindow_ != nullptr && IsDialogMessageW(settingsWindow_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void WindowsShell::destroyMainWindow() { mainWindow_.reset(); }

}  // namespace korvane::standalone::win32
