#pragma once

// The text of "standalone-settings.conf": "key=value" lines ending in "\n", comments starting
// with "#". Reading is forgiving, so that a file from another version or edited by hand
// never stops the program: a line it cannot use is skipped, a malformed number reads as the
// digits it starts with (or 0), and keys it does not know are kept and written back.

#include <optional>
#include <string>
#include <string_view>

#include "standalone/standalone_settings.h"

namespace korvane::standalone {

// The settings a text gives, starting from the defaults; nothing when the text holds no line
// with a key.
std::optional<StandaloneSettings> parseSettingsText(std::string_view text);

std::string formatSettingsText(const StandaloneSettings& settings);

// Tab, line feed, carriage return and backslash as a backslash and "t", "n", "r" or a second
// backslash; everything else (UTF-8 included) unchanged. unescapeSettingsValue undoes it; a
// backslash before any other character, and a trailing one, stays as it is.
std::string escapeSettingsValue(std::string_view text);
std::string unescapeSettingsValue(std::string_view text);

}  // namespace korvane::standalone
