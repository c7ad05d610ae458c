#pragma once

// State files: the bytes the plug-in's state extension writes, stored as they are.
// "defaults.rigwell" holds the state of a fresh instance, "settings.rigwell" the state at the
// end of the last session, and the user's own files (*.rigwell) whatever was saved there.

#include <string>

#include "standalone/file_system.h"
#include "standalone/plugin_proxy.h"

namespace korvane::standalone {

inline constexpr const char* kDefaultsStateFileName = "defaults.rigwell";
inline constexpr const char* kSessionStateFileName = "settings.rigwell";

// Saves the plug-in's state into folder/fileName, replacing the file only once the whole new
// state is on the disk. False, writing nothing, for a plug-in without state extension.
// Raises FileSystemError when the file cannot be written or the plug-in fails to save; the
// previous file is then as it was.
bool saveStateFile(FileSystem& fileSystem, const Plugin& plugin, const std::string& folder,
                   const std::string& fileName);

// Loads the plug-in's state from folder/fileName. False for a plug-in without state
// extension and when the plug-in refuses the state. Raises FileSystemError when the file
// cannot be opened.
bool loadStateFile(FileSystem& fileSystem, const Plugin& plugin, const std::string& folder,
                   const std::string& fileName);

}  // namespace korvane::standalone
