/*
 * Decides which folder holds one plug-in's files and what its default state persistence is. The
 * entry's settings factory is asked first; without a usable folder from it, the user's local
 * application data is taken, and the plug-in id is joined to whichever base was found. Folder and
 * persistence are judged separately, so a rejected folder does not discard a valid persistence
 * answer.
 */
#include "standalone/settings_location.h"

#include <array>

#include "standalone/rigwell_extensions.h"

namespace korvane::standalone {
namespace {

// A folder the entry names is used only when it is a real directory we can create: absolute,
// and not a link or junction that could lead the files somewhere else.
std::optional<std::string> entryFolder(const rigwell_plugin_factory_standalone_settings_t& factory,
                                       FileSystem& fileSystem) {
    if (factory.settings_folder == nullptr) return std::nullopt;
    std::array<char, 1024> path{};
    if (!factory.settings_folder(&factory, path.data(), std::uint32_t(path.size())))
        return std::nullopt;
    // Ends the string inside the buffer even when the callback filled all 1024 bytes without a
    // terminator.
    path.back() = '\0';
    const std::string folder = path.data();
    if (folder.empty() || !fileSystem.isAbsolutePath(folder)) return std::nullopt;
    try {
        fileSystem.createDirectories(folder);
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
    // Asked after the creation, because a new folder has no kind to check before it.
    if (fileSystem.pathKind(folder) != PathKind::Directory) return std::nullopt;
    return folder;
}

std::optional<std::string> userFolder(FileSystem& fileSystem) {
    const std::optional<std::string> appData = fileSystem.localAppDataFolder();
    if (!appData) return std::nullopt;
    const std::string base = fileSystem.joinPath(*appData, kSettingsBaseFolderName);
    try {
        fileSystem.createDirectories(base);
    } catch (const FileSystemError&) {
        // Every later write fails and says so where it matters.
    }
    return base;
}

}  // namespace

SettingsLocation findSettingsLocation(const clap_plugin_entry_t& entry, const void* pluginFactory,
                                      FileSystem& fileSystem, const std::string& pluginId) {
    SettingsLocation location;
    std::optional<std::string> base;
    const void* factoryPointer = entry.get_factory != nullptr
                                     ? entry.get_factory(RIGWELL_PLUGIN_FACTORY_STANDALONE_SETTINGS)
                                     : nullptr;
    // An entry may answer any id with its plug-in factory. Casting that pointer to the settings
    // type would call through the wrong struct.
    if (factoryPointer != nullptr && factoryPointer != pluginFactory) {
        const auto& factory =
            *static_cast<const rigwell_plugin_factory_standalone_settings_t*>(factoryPointer);
        base = entryFolder(factory, fileSystem);
        // Starts outside the accepted values, so a callback that reports success without writing a
        // number leaves the default in place.
        std::int32_t persistence = -1;
        if (factory.default_state_persistence != nullptr &&
            factory.default_state_persistence(&factory, &persistence) &&
            (persistence == 0 || persistence == 1))
            location.defaultPersistence = StatePersistence(persistence);
    }
    if (!base) base = userFolder(fileSystem);
    if (base) location.folder = fileSystem.joinPath(*base, pluginId);
    return location;
}

}  // namespace korvane::standalone
