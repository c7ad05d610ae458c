#pragma once

// The platform's half of the program shell on Windows: COM on the main thread, the command
// line, the listing's console and error boxes. The windows' half (the main window, the
// Audio/MIDI settings window and the message loop) is the derived shell's.

#include "standalone/standalone_program.h"

namespace korvane::standalone::win32 {

class Win32ProgramShell : public ProgramShell {
public:
    ~Win32ProgramShell() override;

    bool initializeCom() override;
    void uninitializeCom() override;
    std::vector<std::string> arguments() override;
    void prepareListingOutput() override;
    std::FILE* listingOutput() override;
    // A modal box with no owner window, the system's default caption and the error icon.
    void showError(const std::string& text) override;

private:
    std::FILE* consoleOutput_ = nullptr;  // the parent's console, when the listing goes there
};

}  // namespace korvane::standalone::win32
