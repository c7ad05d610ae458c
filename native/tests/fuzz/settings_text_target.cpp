/*
 * Feeds arbitrary bytes to the settings code and returns an empty string when they pass, or a
 * sentence naming the property that broke. Escaping is tried on the raw text before parsing, so
 * refused inputs exercise it too.
 */
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_targets.h"
#include "standalone/settings_text.h"

namespace korvane::fuzz {

std::string fuzzSettingsText(Bytes bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (standalone::unescapeSettingsValue(standalone::escapeSettingsValue(text)) != text)
        return "a value does not survive escaping";
    const std::optional<standalone::StandaloneSettings> read = standalone::parseSettingsText(text);
    // A refused text is an ordinary outcome, not a fault.
    if (!read) return {};
    // Written back and read again, the settings write the same text.
    const std::string written = standalone::formatSettingsText(*read);
    const std::optional<standalone::StandaloneSettings> again = standalone::parseSettingsText(written);
    if (!again) return "the written settings do not read back";
    if (standalone::formatSettingsText(*again) != written)
        return "the settings change when written and read again";
    return {};
}

}  // namespace korvane::fuzz
