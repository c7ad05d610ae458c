#pragma once

// What the main window offers beyond the editor: the program's items in its system menu, the
// texts of the boxes its commands and audio failures open, and the debugger line for an
// exception that escaped a window message handler.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvane::standalone {

// System-menu item ids. The system's own commands are 0xF000 and above.
enum class MenuCommand : std::uint32_t {
    AudioMidiSettings = 0,
    SaveState = 1,
    LoadState = 2,
    ResetState = 3,
    RestoreLastSession = 4,
};

struct SystemMenuItem {
    const char* text = nullptr;  // null: a separator
    MenuCommand command = MenuCommand::AudioMidiSettings;
};

// Inserted at positions 0 to 7, above the system's own items.
inline constexpr SystemMenuItem kSystemMenuItems[] = {
    {"Audio/MIDI Settings", MenuCommand::AudioMidiSettings},
    {},
    {"Save state...", MenuCommand::SaveState},
    {"Load state...", MenuCommand::LoadState},
    {"Reset state", MenuCommand::ResetState},
    {},
    {"Restore last session", MenuCommand::RestoreLastSession},
    {},
};

// The command a WM_SYSCOMMAND item id stands for, if it is one of the program's.
std::optional<MenuCommand> menuCommandFor(std::uintptr_t itemId);

// The state file type of the save and load dialogs.
inline constexpr const char* kStateFileTypeName = "rigwell";
inline constexpr const char* kStateFilePattern = "*.rigwell";
inline constexpr const char* kStateFileExtension = "rigwell";

// "Unable to save state: ...", "Unable to load state: ..." or "Unable to reset state: ..."
// for the three state commands; empty for the others.
std::string stateCommandErrorText(MenuCommand command, const std::string& description);
std::string audioErrorText(const std::string& description);

// The debugger line for an exception leaving a handler of window message `message`; `what`
// is null for an exception that is no standard exception.
std::string unhandledExceptionText(std::uint32_t message, const char* what);

// A path as the file dialogs answer it, cut at its last separator into folder and file name.
std::pair<std::string, std::string> splitFolderAndFileName(const std::string& path);

}  // namespace korvane::standalone
