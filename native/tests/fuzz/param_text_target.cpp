/*
 * Takes one parameter, one number and one text through parsing and formatting, both by direct call
 * and through the plug-in's params extension, and requires the two routes to agree. The text is
 * parsed first, because the parsed value, or the default when nothing was read, is then formatted
 * alongside the raw number. Last, the raw number is clamped into range, shown and read back, with
 * displayStep giving the error allowed and applied evening out stepped kinds.
 */
#include <clap/ext/params.h>

#include <cmath>
#include <cstring>
#include <string>

#include "byte_source.h"
#include "engine/param_table.h"
#include "fuzz_targets.h"
#include "host/host.h"
#include "in_process_plugin.h"

namespace korvane::fuzz {
namespace {

// How far a value may move when its display text is typed back: half the last digit shown.
double displayStep(const ParamInfo& p, double value) {
    switch (p.kind) {
        case ParamKind::Choice:
        case ParamKind::Toggle:
        case ParamKind::Integer:
            return 0.0;  // compared after rounding
        case ParamKind::Continuous:
            break;
    }
    switch (p.unit) {
        case ParamUnit::Hertz:
            // 1234 Hz shown as 1.2 kHz reads back as 1200, which is 34 off and within the 50.
            return value >= 1000.0 ? 50.0 : 0.5;  // "1.2 kHz", "440 Hz"
        case ParamUnit::Seconds:
            return value < 1.0 ? 0.0005 : 0.005;  // "300 ms", "1.25 s"
        case ParamUnit::Plain:
            break;
    }
    return 0.005;  // "50%", "-0.25"
}

// What the engine makes of a value of a stepped kind.
double applied(int index, double value) {
    const ParamInfo& p = kParams[index];
    if (p.kind == ParamKind::Toggle) return value >= 0.5 ? 1.0 : 0.0;
    return quantizeParamValue(index, float(value));
}

// Seventeen significant digits tell any two doubles apart, so a fault names the exact value.
std::string valueText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

std::string fuzzParamText(Bytes bytes) {
    ByteSource in(bytes);
    const std::uint8_t pick = in.u8();
    const int index = pick < 0xF0 ? pick % kParamCount : pick - 0x100;  // -16 to -1 are no parameter
    const std::size_t capacity = in.u8();
    const double raw = in.f64();
    const std::span<const std::uint8_t> rest = in.take(bytes.size());
    // Cut at the first zero byte, so that the text in a fault message is all that the parsers saw
    // through c_str().
    const std::string text(reinterpret_cast<const char*>(rest.data()),
                           strnlen(reinterpret_cast<const char*>(rest.data()), rest.size()));

    double parsed = 0.0;
    const bool read = parseParamText(index, text.c_str(), &parsed);
    // Has to return before kParams[index] below, which a negative index would read outside the
    // table.
    if (index < 0) {
        if (read) return "text read for no parameter";
        char out[8];
        if (formatParamValue(index, raw, out, sizeof out)) return "a value formatted for no parameter";
        return {};
    }
    const ParamInfo& p = kParams[index];
    const std::string name = std::string(p.id) + ": ";
    // Negated so that a parsed not-a-number fails as well.
    if (read && !(parsed >= p.minValue && parsed <= p.maxValue))
        return name + "'" + text + "' read as " + valueText(parsed) + ", outside the range";

    // The same through the params extension, as a host's text field does.
    host::Host host("korvane-fuzz");
    testing::InProcessPlugin plugin(host);
    const clap_plugin_params& params = *plugin.params();
    double viaHost = 0.0;
    const bool hostRead = params.text_to_value(&plugin.plugin(), p.clapId, text.c_str(), &viaHost);
    if (hostRead != read || (read && viaHost != parsed))
        return name + "text_to_value disagrees on '" + text + "'";

    // Formatting writes at most capacity - 1 characters and a terminating zero.
    for (const double value : {raw, read ? parsed : double(p.defaultValue)}) {
        // capacity comes from one byte, so it is at most 255 and out[capacity] stays inside the
        // array. With capacity 8 the text and its zero may use out[0] to out[7], and out[8] must
        // still hold 0x55.
        char out[256 + 1];
        std::memset(out, 0x55, sizeof out);
        const bool formatted = formatParamValue(index, value, out, capacity);
        if (formatted != (capacity > 0)) return name + "formatting with capacity " + std::to_string(capacity);
        if (capacity == 0) {
            if (out[0] != 0x55) return name + "formatting with capacity 0 wrote";
            continue;
        }
        const std::size_t length = strnlen(out, capacity);
        if (length == capacity)
            return name + "no terminating zero within capacity " + std::to_string(capacity);
        if (out[capacity] != 0x55) return name + "written past the capacity";
        for (std::size_t i = 0; i < length; ++i)
            if (out[i] < 0x20 || out[i] > 0x7E) return name + "a character that is not printable ASCII";
        char viaHostText[256] = {};
        if (!params.value_to_text(&plugin.plugin(), p.clapId, value, viaHostText, std::uint32_t(capacity)) ||
            std::string(viaHostText) != std::string(out, length))
            return name + "value_to_text disagrees on " + valueText(value);
    }

    // An in-range value's full display text, typed back, gives (nearly) that value.
    const double inRange = clampParamValue(index, float(raw));
    char display[256];
    formatParamValue(index, inRange, display, sizeof display);
    double typedBack = 0.0;
    if (!parseParamText(index, display, &typedBack))
        return name + "the display text '" + display + "' of " + valueText(inRange) + " does not read";
    const bool stepped = p.kind != ParamKind::Continuous;
    // A toggle at 0.7 that reads back as 1 has no error, since both become 1.
    const double error = stepped ? std::fabs(applied(index, typedBack) - applied(index, inRange))
                                 : std::fabs(typedBack - inRange);
    // The small extra terms absorb floating-point rounding at an exact halfway value; for stepped
    // kinds, whose step is 0, only 1e-12 is left, so their applied values must match.
    if (error > displayStep(p, inRange) * (1.0 + 1e-9) + 1e-12)
        return name + valueText(inRange) + " shows as '" + display + "', which reads as " +
               valueText(typedBack);
    return {};
}

}  // namespace korvane::fuzz
