/*
 * Parses the bytes, formats the result, then parses and formats that again, and aborts unless both
 * texts are equal.
 */
#include "settings_text_fuzz.h"

#include <cstdlib>
#include <string_view>

#include "standalone/settings_text.h"

namespace korvane::fuzzing {

int fuzzSettingsText(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<standalone::StandaloneSettings> read = standalone::parseSettingsText(text);
    // Rejecting the input is a valid outcome; only accepted text has to survive the round trip.
    if (!read) return 0;
    const std::string written = standalone::formatSettingsText(*read);
    const std::optional<standalone::StandaloneSettings> again = standalone::parseSettingsText(written);
    // The texts are compared, not the settings, so a value that formatting loses on the first pass
    // goes unnoticed.
    if (!again || standalone::formatSettingsText(*again) != written) std::abort();
    return 0;
}

}  // namespace korvane::fuzzing
