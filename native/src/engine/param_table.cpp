/*
 * Looks up, limits, prints and reads parameter values by the rules in the rows of kParams. A text
 * goes from parseParamText through readLeadingDouble, unit scaling and clampToRange; a value goes
 * out through formatFull into a local buffer and is then cut to the caller's capacity. The lookups
 * return -1 for an unknown key, and the public functions that take an index test it before
 * touching the table. A compile-time check over the whole table comes first.
 */
#include "param_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "classic_number.h"

namespace korvane {
namespace {

// Table invariants that the rest of the system relies on.
constexpr bool tableIsConsistent() {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamInfo& p = kParams[i];
        if (p.clapId >= 0x80000000u) return false;
        // A choice's value is its position in the list, so nine labels need the range 0 to 8.
        if (p.kind == ParamKind::Choice &&
            (p.minValue != 0.0f || p.maxValue != float(p.choiceCount - 1)))
            return false;
        if (p.kind == ParamKind::Toggle && (p.minValue != 0.0f || p.maxValue != 1.0f)) return false;
        if ((p.logTaper == 1) != (p.unit != ParamUnit::Plain)) return false;
        if (p.defaultValue < p.minValue || p.defaultValue > p.maxValue) return false;
        // Comparing with earlier rows only is enough to meet each pair once.
        for (int j = 0; j < i; ++j)
            if (p.clapId == kParams[j].clapId || std::string_view(p.id) == kParams[j].id)
                return false;
    }
    return true;
}
static_assert(tableIsConsistent());

bool validIndex(int index) { return index >= 0 && index < kParamCount; }

template <typename T>
T clampToRange(const ParamInfo& p, T value) {
    if (!(value >= T(p.minValue))) return T(p.minValue);  // also catches not-a-number
    // Widening to double keeps the float's rounding: a typed 0.9 for delay_feedback exceeds 0.9f,
    // about 0.89999998, and is brought down to it.
    return value > T(p.maxValue) ? T(p.maxValue) : value;
}

// Appends value in fixed-point notation with the given number of decimals.
char* appendFixed(char* out, char* end, double value, int decimals) {
    const auto result = std::to_chars(out, end, value, std::chars_format::fixed, decimals);
    // When the text does not fit, the cursor stays where it was, so nothing of the number is
    // shown.
    return result.ec == std::errc() ? result.ptr : out;
}

char* appendInt(char* out, char* end, int value) {
    const auto result = std::to_chars(out, end, value);
    return result.ec == std::errc() ? result.ptr : out;
}

char* appendText(char* out, char* end, const char* text) {
    const std::size_t length = std::min<std::size_t>(std::strlen(text), std::size_t(end - out));
    std::memcpy(out, text, length);
    return out + length;
}

// The display text, written into a buffer large enough for every rule.
std::size_t formatFull(const ParamInfo& p, double value, char* out, char* end) {
    char* cursor = out;
    switch (p.kind) {
        case ParamKind::Choice: {
            const int last = int(p.choiceCount) - 1;
            // The clamp keeps the list access in bounds, since this value has not been limited to
            // the parameter's range.
            cursor = appendText(cursor, end, p.choices[std::clamp(roundToInt(value), 0, last)]);
            break;
        }
        case ParamKind::Toggle:
            cursor = appendText(cursor, end, value >= 0.5 ? "On" : "Off");
            break;
        case ParamKind::Integer:
            cursor = appendInt(cursor, end, roundToInt(value));
            break;
        case ParamKind::Continuous:
            if (p.unit == ParamUnit::Hertz) {
                // 1800 shows as 1.8 kHz. 999.6 takes the other branch and shows as 1000 Hz,
                // because the test is made before rounding.
                if (value >= 1000.0) {
                    cursor = appendFixed(cursor, end, value / 1000.0, 1);
                    cursor = appendText(cursor, end, " kHz");
                } else {
                    cursor = appendInt(cursor, end, roundToInt(value));
                    cursor = appendText(cursor, end, " Hz");
                }
            } else if (p.unit == ParamUnit::Seconds) {
                if (value < 1.0) {
                    cursor = appendInt(cursor, end, roundToInt(value * 1000.0));
                    cursor = appendText(cursor, end, " ms");
                } else {
                    cursor = appendFixed(cursor, end, value, 2);
                    cursor = appendText(cursor, end, " s");
                }
            } else if (p.minValue >= 0.0f && p.maxValue <= 1.0f) {
                // Percent of 1, not of the parameter's range: a resonance at its maximum of 0.98
                // shows 98%.
                cursor = appendInt(cursor, end, roundToInt(value * 100.0));
                cursor = appendText(cursor, end, "%");
            } else {
                cursor = appendFixed(cursor, end, value, 2);
            }
            break;
    }
    return std::size_t(cursor - out);
}

}  // namespace

int paramIndexByClapId(std::uint32_t clapId) {
    for (int i = 0; i < kParamCount; ++i)
        if (kParams[i].clapId == clapId) return i;
    return -1;
}

int paramIndexByKey(std::string_view key) {
    for (int i = 0; i < kParamCount; ++i)
        if (key == kParams[i].id) return i;
    return -1;
}

float clampParamValue(int index, float value) {
    // An unknown index hands the value back unchanged, not-a-number included.
    return validIndex(index) ? clampToRange(kParams[index], value) : value;
}

float quantizeParamValue(int index, float value) {
    const float clamped = clampParamValue(index, value);
    if (!validIndex(index) || kParams[index].kind == ParamKind::Continuous) return clamped;
    // Rounding after the limit cannot leave the range, because the stepped rows have whole-number
    // bounds.
    return std::round(clamped);
}

int roundToInt(double value) {
    // The bounds are the first values that would round outside a 32-bit int; not-a-number fails
    // the comparison and gives 0.
    if (!(value > -2147483648.5 && value < 2147483647.5)) return 0;
    return int(std::round(value));
}

bool formatParamValue(int index, double value, char* out, std::size_t capacity) {
    if (capacity == 0 || out == nullptr || !validIndex(index)) return false;
    // Large enough for every rule, including a full-precision "%.2f" of a huge value.
    char text[400];
    const std::size_t length = formatFull(kParams[index], value, text, text + sizeof text);
    // One character is kept for the terminating zero. A longer text is cut, and the call still
    // succeeds.
    const std::size_t written = std::min(length, capacity - 1);
    std::memcpy(out, text, written);
    out[written] = '\0';
    return true;
}

bool parseParamText(int index, const char* text, double* value) {
    if (!validIndex(index) || text == nullptr || value == nullptr) return false;
    const ParamInfo& p = kParams[index];
    if (p.kind == ParamKind::Choice) {
        // Labels are tried before numbers, because "1/32" read as a number would give 1, which is
        // the choice "1/16".
        for (std::uint32_t c = 0; c < p.choiceCount; ++c) {
            if (std::strcmp(text, p.choices[c]) == 0) {
                *value = double(c);
                return true;
            }
        }
    } else if (p.kind == ParamKind::Toggle) {
        if (std::strcmp(text, "On") == 0) return *value = 1.0, true;
        if (std::strcmp(text, "Off") == 0) return *value = 0.0, true;
    }

    const auto number = readLeadingDouble(text);
    if (!number) return false;
    double result = number->value;
    const char* suffix = number->end;
    while (*suffix == ' ') ++suffix;
    const char c = *suffix;
    // The suffixes undo formatFull's scaling: "1.8 kHz" gives 1800, "250 ms" gives 0.25 and "50%"
    // gives 0.5.
    if (p.unit == ParamUnit::Hertz && (c == 'k' || c == 'K')) {
        result *= 1000.0;
    } else if (p.unit == ParamUnit::Seconds && c == 'm') {
        result /= 1000.0;
    } else if (c == '%') {
        result /= 100.0;
    }
    *value = clampToRange(p, result);
    return true;
}

}  // namespace korvane
