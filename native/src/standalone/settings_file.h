#pragma once

// "standalone-settings.conf" in the settings folder.

#include <cstddef>
#include <string>

#include "standalone/file_system.h"
#include "standalone/standalone_settings.h"

namespace korvane::standalone {

inline constexpr const char* kSettingsFileName = "standalone-settings.conf";

// A settings file is a few hundred bytes. Of a larger one only the whole lines within this
// many bytes are read, so a runaway file cannot exhaust the memory.
inline constexpr std::size_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

// Reads the file into `settings`, which a missing or unreadable file, or one without any
// setting, leaves unchanged (the answer is then false).
bool readSettingsFile(FileSystem& fileSystem, const std::string& folder,
                      StandaloneSettings& settings);

// Creates the folder with its parents when needed and replaces the file with the settings;
// false when either fails, and the previous file is then unchanged.
bool writeSettingsFile(FileSystem& fileSystem, const std::string& folder,
                       const StandaloneSettings& settings);

}  // namespace korvane::standalone
