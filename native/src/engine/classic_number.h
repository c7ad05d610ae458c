#pragma once

// Locale-independent number reading. Hosts may set any process locale (a comma as decimal
// separator, say); texts for parameters and saved states always use the classic locale.

#include <optional>

namespace korvane {

template <typename T>
struct LeadingNumber {
    T value;
    const char* end;  // first character after the number
};

// Reads a leading decimal number as strtod (double) or strtof (float) do in the classic
// locale: leading white space is skipped; sign, fraction, exponent, "inf", "infinity" and
// "nan" are accepted; reading stops at the first character that cannot continue the number.
// A magnitude beyond the type's range reads as infinity, one below it as zero. Returns nothing
// when no number can be read.
std::optional<LeadingNumber<double>> readLeadingDouble(const char* text);
std::optional<LeadingNumber<float>> readLeadingFloat(const char* text);

}  // namespace korvane
