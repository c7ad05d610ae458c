/*
 * Pins down the parameter table: ids and their hashes, the regular layout of the macro and LFO
 * families, lookups, limits, and the conversion between values and text. Formatting and parsing
 * are driven by two tables of cases, which run once normally and once more under a locale with a
 * decimal comma. Index positions and hash literals are fixed here on purpose, so reordering the
 * table or renaming an id shows up as a failure.
 */
#include "engine/param_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace korvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// FNV-1a, written out independently of the table's literals.
std::uint32_t fnv1a(const char* text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char* p = text; *p != '\0'; ++p) {
        // XOR comes before the multiplication, which is what sets FNV-1a apart from FNV-1. The
        // cast keeps a byte above 127 from being sign-extended into the upper bits.
        hash ^= static_cast<unsigned char>(*p);
        // Unsigned arithmetic wraps modulo 2 to the 32, as the hash requires.
        hash *= 0x01000193u;
    }
    return hash;
}

std::string format(const char* id, double value, std::size_t capacity = 64) {
    // The filler makes a missing terminator visible: the text would run on into '#' characters.
    // Returning through c_str() then cuts the string at the first zero byte.
    std::string out(capacity, '#');
    EXPECT_TRUE(formatParamValue(paramIndexByKey(id), value, out.data(), capacity));
    return out.c_str();
}

TEST(ParamTable, ClapIdsAreFnv1aOfTheIdsWithBit31Cleared) {
    for (const ParamInfo& p : kParams) EXPECT_EQ(p.clapId, fnv1a(p.id) & 0x7FFFFFFFu) << p.id;
    // The loop ties the table to the hash function, and these literals tie both to fixed numbers.
    // Clearing bit 31 turns 0xBB5FDD2C into 0x3B5FDD2C.
    EXPECT_EQ(fnv1a("detune"), 0xBB5FDD2Cu);
    EXPECT_EQ(kParams[paramIndexByKey("supersaw")].clapId, 0x132BC461u);
    EXPECT_EQ(kParams[paramIndexByKey("detune")].clapId, 0x3B5FDD2Cu);
    EXPECT_EQ(kParams[paramIndexByKey("arp_mode")].clapId, 0x008FF07Cu);
    EXPECT_EQ(kParams[paramIndexByKey("lfo2_s4_amt")].clapId, 0x57489F41u);
}

TEST(ParamTable, RegularFamiliesFollowTheirNamingPattern) {
    for (int k = 1; k <= 4; ++k) {
        const int base = paramIndexByKey(("macro" + std::to_string(k)).c_str());
        // A macro takes nine places: its own value, then four pairs of target and depth. Macro 2
        // thus sits at 37 + 9 = 46. The assertion is fatal because the base is used as an index
        // right after.
        ASSERT_EQ(base, 37 + 9 * (k - 1));
        for (int j = 1; j <= 4; ++j) {
            const ParamInfo& to = kParams[base + 2 * j - 1];
            const ParamInfo& amt = kParams[base + 2 * j];
            const std::string slot = "m" + std::to_string(k) + "_s" + std::to_string(j);
            EXPECT_EQ(to.id, slot + "_to");
            EXPECT_EQ(amt.id, slot + "_amt");
            EXPECT_EQ(to.name, "Macro " + std::to_string(k) + " Target " + std::to_string(j));
            EXPECT_EQ(amt.label, "Macro " + std::to_string(k) + " Depth " + std::to_string(j));
            EXPECT_EQ(to.module, "Macro " + std::to_string(k));
            EXPECT_EQ(amt.minValue, -1.0f);
        }
    }
    for (int k = 1; k <= 2; ++k) {
        const std::string prefix = "lfo" + std::to_string(k);
        const int base = paramIndexByKey((prefix + "_shape").c_str());
        // The LFOs follow directly on the macros, 37 + 4 * 9 = 73, with twelve entries each. The
        // slot pairs begin at offset 4 and end at offset 11.
        ASSERT_EQ(base, 73 + 12 * (k - 1));
        EXPECT_EQ(kParams[base + 2].name, "LFO " + std::to_string(k) + " Speed");
        for (int j = 1; j <= 4; ++j) {
            EXPECT_EQ(kParams[base + 2 + 2 * j].id, prefix + "_s" + std::to_string(j) + "_to");
            EXPECT_EQ(kParams[base + 3 + 2 * j].label,
                      "LFO " + std::to_string(k) + " Depth " + std::to_string(j));
        }
    }
}

TEST(ParamTable, MacroTargetLabelsNameModulatableParameters) {
    const ParamInfo& slot = kParams[paramIndexByKey("m1_s1_to")];
    ASSERT_EQ(slot.choiceCount, 38u);
    for (std::uint32_t c = 1; c < slot.choiceCount; ++c) {
        const int target = paramIndexByKey(slot.choices[c]);
        // Stops the test before an unknown label's -1 is used as an index.
        ASSERT_GE(target, 0) << slot.choices[c];
        // Switches and lists of choices are kept out of the macro targets, so a macro moves just
        // values that can take any position in their range.
        EXPECT_EQ(kParams[target].kind, ParamKind::Continuous) << slot.choices[c];
    }
}

TEST(ParamTable, LookupsAreExact) {
    for (int i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(paramIndexByClapId(kParams[i].clapId), i);
        EXPECT_EQ(paramIndexByKey(kParams[i].id), i);
    }
    // One above the id of supersaw: a near miss must not find a neighbour.
    EXPECT_EQ(paramIndexByClapId(0x132BC462u), -1);
    EXPECT_EQ(paramIndexByClapId(0xBB5FDD2Cu), -1);  // detune before bit 31 is cleared
    // Case, a missing letter, a trailing blank and an empty key each count as a different key.
    EXPECT_EQ(paramIndexByKey("Supersaw"), -1);
    EXPECT_EQ(paramIndexByKey("supersa"), -1);
    EXPECT_EQ(paramIndexByKey("supersaw "), -1);
    EXPECT_EQ(paramIndexByKey(""), -1);
}

// Clamping keeps fractions, while quantizing also rounds parameters that have steps. Halves go up,
// so 2.5 becomes 3 where rounding to even would give 2. Not-a-number becomes the minimum, which
// for a macro depth is -1 and not 0.
TEST(ParamTable, ClampAndQuantize) {
    struct Case {
        const char* id;
        float value;
        float clamped;
        float quantized;
    } cases[] = {
        {"cutoff", 100000.0f, 16000.0f, 16000.0f},
        {"cutoff", kNaN, 40.0f, 40.0f},
        {"cutoff", -std::numeric_limits<float>::infinity(), 40.0f, 40.0f},
        {"cutoff", 1234.5f, 1234.5f, 1234.5f},
        {"sample", 3.6f, 3.6f, 4.0f},
        {"sample", 2.5f, 2.5f, 3.0f},
        {"sample", 9.0f, 8.0f, 8.0f},
        {"arp_octaves", 9.0f, 4.0f, 4.0f},
        {"arp_octaves", 1.5f, 1.5f, 2.0f},
        {"mono", 0.5f, 0.5f, 1.0f},
        {"mono", 0.49f, 0.49f, 0.0f},
        {"m1_s1_amt", -0.5f, -0.5f, -0.5f},
        {"m1_s1_amt", kNaN, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        const int i = paramIndexByKey(c.id);
        EXPECT_EQ(clampParamValue(i, c.value), c.clamped) << c.id << " " << c.value;
        EXPECT_EQ(quantizeParamValue(i, c.value), c.quantized) << c.id << " " << c.value;
    }
}

struct FormatCase {
    const char* id;
    double value;
    const char* text;
};

// The unit is chosen before rounding, so 999.6 prints as "1000 Hz" and 1000 as "1.0 kHz"; 0.9996 s
// likewise stays in milliseconds. Choices are rounded and then limited: 8.6 goes to 9 and back to
// the last sample, 8.
const FormatCase kFormatCases[] = {
    {"sample", 8.6, "Riser"},
    {"sample", -0.4, "Orch Hit"},
    {"sample", std::nan(""), "Orch Hit"},
    {"sample", 1e12, "Orch Hit"},  // outside the 32-bit range rounds to 0
    {"cutoff", 999.4, "999 Hz"},
    {"cutoff", 999.6, "1000 Hz"},
    {"cutoff", 1000, "1.0 kHz"},
    {"cutoff", 16000, "16.0 kHz"},
    {"cutoff", 1800, "1.8 kHz"},
    {"delay_tone", 3500, "3.5 kHz"},
    {"attack", 0.0014, "1 ms"},
    {"attack", 0.9996, "1000 ms"},
    {"attack", 1, "1.00 s"},
    {"release", 6, "6.00 s"},
    {"resonance", 0.98, "98%"},
    {"delay_feedback", 0.9, "90%"},
    {"supersaw", 0.5, "50%"},
    {"supersaw", 0.004, "0%"},
    {"m1_s1_amt", -0.25, "-0.25"},
    {"lfo1_s1_amt", 1, "1.00"},
    {"arp_octaves", 2.5, "3"},
    {"m1_s1_to", 9, "cutoff"},
    {"lfo1_s1_to", 2, "Cutoff"},
    {"mono", 0.5, "On"},
    {"mono", 0.49, "Off"},
    {"lfo1_hz", 2, "2 Hz"},
    {"arp_gate", 0.5, "50%"},
};

TEST(ParamTable, FormatsDisplayText) {
    for (const FormatCase& c : kFormatCases) EXPECT_EQ(format(c.id, c.value), c.text) << c.id;
}

TEST(ParamTable, FormatTruncatesToCapacity) {
    // The capacity includes the terminator: 3 leaves room for two characters of "1.8 kHz", and 1
    // for none.
    EXPECT_EQ(format("cutoff", 1800, 3), "1.");
    EXPECT_EQ(format("cutoff", 1800, 1), "");
    char untouched = '#';
    // With no room even for a terminator the call must fail and leave the buffer alone.
    EXPECT_FALSE(formatParamValue(paramIndexByKey("cutoff"), 1800, &untouched, 0));
    EXPECT_EQ(untouched, '#');
    EXPECT_FALSE(formatParamValue(kParamCount, 1, &untouched, 1));
}

TEST(ParamTable, FormatsEveryParameterForAnyValue) {
    // Converting a double such as 1e300, an infinity or not-a-number to an integer is undefined in
    // C++, so a formatter that rounds to a choice has to deal with these first.
    const double values[] = {-1e300, -1, 0, 0.5, 1, 1e300, kInf, -kInf, std::nan("")};
    for (int i = 0; i < kParamCount; ++i) {
        for (double v : values) {
            char text[32];
            ASSERT_TRUE(formatParamValue(i, v, text, sizeof text));
            EXPECT_LT(std::string(text).size(), sizeof text);
        }
    }
}

struct ParseCase {
    const char* id;
    const char* text;
    bool ok;
    // Compared only when the text is accepted.
    double value;
};

// Numbers are limited to the range but not rounded: "9" for arp_mode becomes 5, while "0.7" for
// mono stays 0.7. Overflowing text such as "1e999" acts as infinity and ends at the maximum.
// Choice names must match in case.
const ParseCase kParseCases[] = {
    {"cutoff", "2.5k", true, 2500},
    {"cutoff", "2.5 kHz", true, 2500},
    {"cutoff", "2.5K", true, 2500},
    {"cutoff", "50%", true, 40},  // 0.5, then clamped
    {"cutoff", "1e3", true, 1000},
    {"cutoff", "440 Hz", true, 440},
    {"cutoff", "440xyz", true, 440},
    {"cutoff", "  +440", true, 440},
    {"cutoff", "nan", true, 40},
    {"cutoff", "inf", true, 16000},
    {"cutoff", "1e999", true, 16000},
    {"cutoff", "-1e999", true, 40},
    {"decay", "300ms", true, 0.3},
    {"decay", "1.5 s", true, 1.5},
    {"decay", "30%", true, 0.3},
    {"sustain", "50%", true, 0.5},
    {"supersaw", "0.25k", true, 0.25},  // plain units take no kilo suffix
    {"arp_mode", "Up-Down", true, 2},
    {"arp_mode", "up-down", false, 0},
    {"arp_mode", "3", true, 3},
    {"arp_mode", "9", true, 5},
    {"mono", "On", true, 1},
    {"mono", "Off", true, 0},
    {"mono", "on", false, 0},
    {"mono", "0.7", true, 0.7},
    {"m1_s1_to", "cutoff", true, 9},
    {"m1_s1_amt", "-0.25", true, -0.25},
    {"cutoff", "", false, 0},
    {"cutoff", "kHz", false, 0},
    {"cutoff", "+-3", false, 0},
    {"sample", "Riser", true, 8},
};

TEST(ParamTable, ParsesTypedText) {
    for (const ParseCase& c : kParseCases) {
        // A value none of the cases expects, so accepting a text without storing a result fails
        // the comparison.
        double value = -12345;
        EXPECT_EQ(parseParamText(paramIndexByKey(c.id), c.text, &value), c.ok)
            << c.id << " '" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.id << " '" << c.text << "'";
        }
    }
    double value = 0;
    for (int i = 0; i < kParamCount; ++i) {
        EXPECT_FALSE(parseParamText(i, "", &value)) << kParams[i].id;
        EXPECT_FALSE(parseParamText(i, "bogus", &value)) << kParams[i].id;
    }
    EXPECT_FALSE(parseParamText(-1, "1", &value));
    EXPECT_FALSE(parseParamText(0, nullptr, &value));
}

// Hosts may run with any process locale; the texts must not change with it.
TEST(ParamTable, TextIsIndependentOfTheProcessLocale) {
    // The same locale goes by different names on different systems; the first one installed is
    // taken.
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252",
                                  "de-DE", "German"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    // Without a comma locale the test could not show anything, so it fails instead of passing
    // quietly.
    ASSERT_NE(chosen, nullptr) << "no locale with a decimal comma is installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // The C library's own number functions follow the locale: they would print "1,8 kHz" and stop
    // reading "2.5k" at the dot.
    for (const FormatCase& c : kFormatCases) EXPECT_EQ(format(c.id, c.value), c.text) << c.id;
    for (const ParseCase& c : kParseCases) {
        double value = -12345;
        EXPECT_EQ(parseParamText(paramIndexByKey(c.id), c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // comma.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace korvane
