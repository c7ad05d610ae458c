/*
 * Turns the number at the start of a text into a double or float without consulting the process
 * locale. Both public functions run the same template, which strips white space and one sign
 * itself, leaves the digits to std::from_chars and returns the value with a pointer to the first
 * unread character. When from_chars reports a result out of range, exceedsRange looks at the
 * digits again to choose infinity or zero.
 */
#include "classic_number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane {
namespace {

bool isClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars reports a number that is too large or too small for T without a value; strtod
// gives infinity or zero. The decimal exponent of the number's leading digit tells which.
bool exceedsRange(const char* begin, const char* end) {
    // Power of ten of the first nonzero digit: 123 gives 2 and 0.001 gives -3, so 0.001e400 comes
    // to 397 and counts as too large.
    long leadingExponent = 0;
    bool seenDigit = false, afterPoint = false;
    const char* p = begin;
    for (; p < end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenDigit && *p == '0') {
            if (afterPoint) --leadingExponent;
        } else {
            if (!seenDigit && afterPoint) --leadingExponent;
            if (seenDigit && !afterPoint) ++leadingExponent;
            seenDigit = true;
        }
    }
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // Growth stops once the exponent has six digits, so a long run of digits cannot overflow
        // it.
        for (; p < end && isDigit(*p); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return leadingExponent + exponent > 0;
}

template <typename T>
std::optional<LeadingNumber<T>> readLeading(const char* text) {
    if (text == nullptr) return std::nullopt;
    const char* p = text;
    while (isClassicSpace(*p)) ++p;
    bool negative = false;
    // from_chars takes a minus sign but no plus sign.
    if (*p == '+') {
        ++p;
        // from_chars takes a minus sign itself, so without this test +-5 would read as -5.
        if (*p == '-' || *p == '+') return std::nullopt;
    } else if (*p == '-') {
        negative = true;
        ++p;
        if (*p == '-' || *p == '+') return std::nullopt;
    }
    const char* end = p + std::strlen(p);
    T value{};
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range)
        value = exceedsRange(p, result.ptr) ? std::numeric_limits<T>::infinity() : T(0);
    return LeadingNumber<T>{negative ? -value : value, result.ptr};
}

}  // namespace

std::optional<LeadingNumber<double>> readLeadingDouble(const char* text) {
    return readLeading<double>(text);
}

std::optional<LeadingNumber<float>> readLeadingFloat(const char* text) {
    return readLeading<float>(text);
}

}  // namespace korvane
