/*
 * Translates between window-level values and the program's own terms: menu ids to commands,
 * failures to texts, dialog paths to folder and name. The functions keep no state.
 */
#include "standalone/main_window_commands.h"

#include <fmt/format.h>

namespace korvane::standalone {

std::optional<MenuCommand> menuCommandFor(std::uintptr_t itemId) {
    for (const SystemMenuItem& item : kSystemMenuItems)
        if (item.text != nullptr && std::uintptr_t(item.command) == itemId) return item.command;
    return std::nullopt;
}

std::string stateCommandErrorText(MenuCommand command, const std::string& description) {
    switch (command) {
        case MenuCommand::SaveState: return fmt::format("Unable to save state: {}", description);
        case MenuCommand::LoadState: return fmt::format("Unable to load state: {}", description);
        case MenuCommand::ResetState: return fmt::format("Unable to reset state: {}", description);
        case MenuCommand::AudioMidiSettings:
        case MenuCommand::RestoreLastSession: break;
    }
    return {};
}

std::string audioErrorText(const std::string& description) {
    return fmt::format("Unable to configure audio: {}", description);
}

std::string unhandledExceptionText(std::uint32_t message, const char* what) {
    // A null what must not reach the formatter as a string, so that case has a text of its own.
    return what != nullptr ? fmt::format("Unhandled exception in window message {}: {}", message, what)
                           : fmt::format("Unhandled exception in window message {}", message);
}

std::pair<std::string, std::string> splitFolderAndFileName(const std::string& path) {
    // "C:\x\a.rigwell" gives "C:\x" and "a.rigwell", while "/a" gives "/" and "a". Without a
    // separator the folder stays empty.
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return {std::string(), path};
    // A file right in a drive's root keeps the separator ("C:\"), so that it joins back.
    const std::size_t folderEnd = separator == 0 || (separator == 2 && path[1] == ':') ? separator + 1 : separator;
    return {path.substr(0, folderEnd), path.substr(separator + 1)};
}

}  // namespace korvane::standalone
