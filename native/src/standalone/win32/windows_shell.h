#pragma once

// The program's Windows side around the portable start-up: COM, the command line, the console
// for the device listing, the error box and the message loop. The main window and the
// Audio/MIDI settings window plug in here.

#include <windows.h>

#include <memory>

#include "standalone/standalone_program.h"

namespace korvane::standalone::win32 {

class MainWindow;

class WindowsShell : public ProgramShell {
public:
    WindowsShell();
    ~WindowsShell() override;

    bool initializeCom() override;
    void uninitializeCom() override;
    std::vector<std::string> arguments() override;
    void prepareListingOutput() override;
    std::FILE* listingOutput() override;
    void showError(const std::string& text) override;
    bool showSettingsWindow() override;
    void createMainWindow(std::shared_ptr<Plugin> plugin, int showMode) override;
    int runMessageLoop() override;
    void destroyMainWindow() override;

private:
    std::unique_ptr<MainWindow> mainWindow_;
    // The settings window while it exists, for keyboard navigation between its controls.
    HWND settingsWindow_ = nullptr;
    // The parent's console, when the device listing goes there.
    std::FILE* consoleOutput_ = nullptr;
};

}  // namespace korvane::standalone::win32
