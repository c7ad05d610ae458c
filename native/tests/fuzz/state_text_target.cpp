/*
 * Checks one byte string twice: directly through the state parser and formatter, then through a
 * plug-in instance in the same process. The direct parse sets the expectation for the second half:
 * whether the load must succeed, and which values and preset must be reported and saved
 * afterwards. The first property that fails ends the run with a sentence; an empty string is a
 * pass.
 */
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/param_table.h"
#include "fuzz_targets.h"
#include "host/host.h"
#include "in_process_plugin.h"
#include "plugin/state_text.h"

namespace korvane::fuzz {
namespace {

// The state extension refuses longer texts.
constexpr std::size_t kLargestStateBytes = 1 << 20;

std::string sameState(const StateSnapshot& a, const StateSnapshot& b) {
    if (a.preset.name != b.preset.name) return "the preset name changed";
    if (a.preset.edited != b.preset.edited) return "the edited flag changed";
    // Compared without tolerance, so the formatted text has to keep enough digits to restore each
    // float.
    for (int i = 0; i < kParamCount; ++i)
        if (a.values[i] != b.values[i]) return std::string(kParams[i].id) + " changed";
    return {};
}

}  // namespace

std::string fuzzStateText(Bytes bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::optional<StateSnapshot> parsed = parseStateText(text);
    if (parsed) {
        for (int i = 0; i < kParamCount; ++i) {
            const float v = parsed->values[i];
            // Negated so that a NaN, for which both comparisons are false, is reported too.
            if (!(v >= kParams[i].minValue && v <= kParams[i].maxValue))
                return std::string(kParams[i].id) + " read as " + std::to_string(v) + ", outside its range";
        }
        if (parsed->preset.name.find('\n') != std::string::npos) return "a line feed in the preset name";
        const std::optional<StateSnapshot> again = parseStateText(formatStateText(*parsed));
        if (!again) return "the formatted state does not read back";
        if (std::string fault = sameState(*parsed, *again); !fault.empty())
            return "formatted and read back, " + fault;
    }

    // The same text through the state extension, as a host loads a project.
    host::Host host("korvane-fuzz");
    testing::InProcessPlugin plugin(host);
    // Checked after the direct parse, so oversized texts still exercise the parser. A text of
    // exactly 1,048,576 bytes goes on to the full check.
    if (text.size() > kLargestStateBytes)
        return plugin.load(text) ? "the plug-in loaded a text of more than 1 MiB" : "";
    // A text that is not a state is refused and changes nothing.
    if (plugin.load(text) != parsed.has_value())
        return parsed ? "the plug-in refused a state" : "the plug-in loaded a text that is not a state";
    for (int i = 0; i < kParamCount; ++i) {
        // After a refused load the fresh instance must still hold the defaults.
        const float expected = parsed ? parsed->values[i] : kParams[i].defaultValue;
        const std::optional<double> reported = plugin.value(kParams[i].clapId);
        // Reported values are doubles; narrowing brings them to the precision of the expected
        // floats.
        if (!reported || float(*reported) != expected)
            return "after the load the plug-in reports " + std::string(kParams[i].id) + " = " +
                   (reported ? std::to_string(*reported) : "nothing") + ", not " + std::to_string(expected);
    }
    const std::optional<std::string> saved = plugin.save();
    if (!saved) return "the plug-in failed to save";
    const std::optional<StateSnapshot> reread = parseStateText(*saved);
    if (!reread) return "the saved state does not read back";
    if (std::string fault = sameState(parsed ? *parsed : defaultState(), *reread); !fault.empty())
        return "loaded, saved and read back, " + fault;
    return {};
}

}  // namespace korvane::fuzz
