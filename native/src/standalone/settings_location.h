#pragma once

// Where the standalone program keeps its files for one plug-in, and whether it keeps the
// plug-in's state between runs unless the settings file says otherwise. A plug-in entry may
// choose the folder through the standalone-settings factory; otherwise it is
// "rigwell-standalone" in the user's local application data folder. Either way the plug-in's
// id is the last folder name.

#include <clap/entry.h>

#include <optional>
#include <string>

#include "standalone/file_system.h"
#include "standalone/standalone_settings.h"

namespace korvane::standalone {

inline constexpr const char* kSettingsBaseFolderName = "rigwell-standalone";

struct SettingsLocation {
    std::optional<std::string> folder;  // none: no settings or state file this run
    StatePersistence defaultPersistence = StatePersistence::Session;
};

// `pluginFactory` is the entry's plug-in factory, which cannot also be the settings factory.
SettingsLocation findSettingsLocation(const clap_plugin_entry_t& entry, const void* pluginFactory,
                                      FileSystem& fileSystem, const std::string& pluginId);

}  // namespace korvane::standalone
