// The state text on its own: what it writes, and what every kind of line does when read.

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/param_table.h"
#include "plugin/state_text.h"

namespace korvane {
namespace {

// Splits the text at its line feeds and returns the lines without them. Text after the last line
// feed is not returned; it fails the expectation instead, which doesn't stop the calling test. For
// "a\nb\n" the search finds 1 and 3, so start ends at 4, the size of the text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
    return lines;
}

// The reference for a parameter line: printf's "%.9g" in the C locale.
std::string printfLine(int index, float value) {
    // The buffer must hold the id, a blank, the number and the closing zero, since snprintf cuts
    // off what doesn't fit and the comparison would then fail. Nine significant digits are enough
    // to tell neighbouring floats apart.
    char line[128];
    std::snprintf(line, sizeof line, "%s %.9g", kParams[index].id, double(value));
    return line;
}

TEST(StateText, DefaultStateIsHundredLines) {
    const std::vector<std::string> lines = linesOf(formatStateText(defaultState()));
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0], "Korvane 0.8.4");
    EXPECT_EQ(lines[1], "preset ");
    EXPECT_EQ(lines[2], "edited 0");
    // 0.8 has no exact float. The nearest one is about 0.80000001192, which nine digits show as
    // 0.800000012, while 0.5 is exact and stays short.
    EXPECT_EQ(lines[3], "supersaw 0.800000012");
    EXPECT_EQ(lines[4], "detune 0.300000012");
    EXPECT_EQ(lines[5], "width 0.5");
    EXPECT_EQ(lines[6], "pwm 0");
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(lines[3 + i], printfLine(i, kParams[i].defaultValue));
}

TEST(StateText, WritesValuesAsStoredWithNineDigitsInAnyLocale) {
    StateSnapshot state = defaultState();
    state.preset = {"Hoover  Lead", true};
    // These values leave the usual ranges on purpose, because writing must not clamp or round
    // them: a subnormal, a negative zero, numbers that need an exponent, and 123456789, which a
    // float stores as 123456792.
    const float unusual[] = {0.3f, 1800.0f, 100000.0f, -3.0e38f, 1.0e-40f, 2.5e-7f,
                             123456789.0f, -0.0f};
    for (int i = 0; i < kParamCount; ++i) state.values[i] = unusual[i % std::size(unusual)];
    const int filterDecay = paramIndex("filter_decay");
    // This has to follow the loop, which would otherwise overwrite it. The nearest float to 0.005
    // lies just below it, hence the literal expected at the end of the test.
    state.values[filterDecay] = kParams[filterDecay].minValue;

    // A process locale with a decimal comma (where the machine has one) must not leak into
    // the text.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "de-DE");
    // If neither locale name exists, setlocale changes nothing and the test goes on in the locale
    // it started with.
    const std::string text = formatStateText(state);
    // The C locale must be back before printfLine runs, because snprintf follows the process
    // locale and would write a decimal comma into the reference itself.
    std::setlocale(LC_ALL, "C");

    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[1], "preset Hoover  Lead");
    EXPECT_EQ(lines[2], "edited 1");
    for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(lines[3 + i], printfLine(i, state.values[i]));
    EXPECT_EQ(lines[3 + filterDecay], "filter_decay 0.00499999989");
}

TEST(StateText, RoundTripsEveryValueExactly) {
    // The fixed seed makes a failure repeatable with the same standard library; the distribution's
    // algorithm may differ between libraries.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20; ++round) {
        StateSnapshot state;
        for (int i = 0; i < kParamCount; ++i) {
            // Values are drawn within the parameter's limits because reading clamps to them, and a
            // value outside would not come back unchanged.
            std::uniform_real_distribution<float> inRange(kParams[i].minValue,
                                                          kParams[i].maxValue);
            state.values[i] = inRange(random);
        }
        state.preset = {"Preset " + std::to_string(round) + "  with blanks", round % 2 == 0};
        // The bits are compared below rather than the values, so that a lost sign of zero would
        // also fail. The fatal check on the result guards the dereferences that follow it.
        const auto parsed = parseStateText(formatStateText(state));
        ASSERT_TRUE(parsed);
        for (int i = 0; i < kParamCount; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(parsed->values[i]),
                      std::bit_cast<std::uint32_t>(state.values[i]))
                << kParams[i].id << " " << state.values[i];
        EXPECT_EQ(parsed->preset.name, state.preset.name);
        EXPECT_EQ(parsed->preset.edited, state.preset.edited);
    }
}

// The first line must begin with the exact word "Korvane", followed by a blank or by the end of
// the line. Other case, a leading blank or line feed, and a letter or digit joined to the word are
// refused.
TEST(StateText, RefusesTextsThatAreNotKorvaneStates) {
    for (const char* text : {"", "\n", "cutoff 500\n", "korvane 0.8.4\ncutoff 500",
                             "\nKorvane 0.8.4\ncutoff 500", " Korvane 0.8.4", "Korvan",
                             "KorvaneX 0.8.4\ncutoff 500", "Korvane1\ncutoff 500"})
        EXPECT_FALSE(parseStateText(text)) << '"' << text << '"';
}

struct ParseCase {
    const char* text;
    // A parameter missing from this map is expected at its default, so a case also fails when its
    // text changes a parameter it should leave alone.
    std::map<std::string, float> values;  // those that differ from their defaults
    std::string presetName;
    bool edited;
};

TEST(StateText, ReadsEachKindOfLine) {
    // A value without a number still sets its parameter ("abc" gives cutoff 40), whereas infinity,
    // NaN or an overflow such as 1e39 leaves the earlier value. Finite values are clamped, text
    // after the number is ignored, and the last usable line for a parameter wins. Unknown ids are
    // skipped.
    const std::vector<ParseCase> cases = {
        {"Korvane", {}, "", false},
        {"Korvane\r\ncutoff 500\r\n", {{"cutoff", 500.0f}}, "", false},
        {"Korvane 0.9.0\ncutoff 500\nbogus 3", {{"cutoff", 500.0f}}, "", false},
        {"Korvane 0.1\npreset Acid  Line\nedited 1\n", {}, "Acid  Line", true},
        {"Korvane\ncutoff 99999", {{"cutoff", 16000.0f}}, "", false},
        {"Korvane\ncutoff abc", {{"cutoff", 40.0f}}, "", false},
        {"Korvane\ncutoff ", {{"cutoff", 40.0f}}, "", false},
        {"Korvane\ncutoff inf\nresonance nan\nattack -inf", {}, "", false},
        {"Korvane\ncutoff 1e39", {}, "", false},
        {"Korvane\ncutoff   750Hz", {{"cutoff", 750.0f}}, "", false},
        {"Korvane\ncutoff 500 600", {{"cutoff", 500.0f}}, "", false},
        {"Korvane\narp_mode 2.6", {{"arp_mode", 2.6f}}, "", false},
        {"Korvane\nsupersaw -4", {{"supersaw", 0.0f}}, "", false},
        {"Korvane\ncutoff 500\ncutoff 600", {{"cutoff", 600.0f}}, "", false},
        {"Korvane\ncutoff 500\ncutoff inf", {{"cutoff", 500.0f}}, "", false},
        {"Korvane\nCutoff 500\n cutoff 500\ncutoff\n\n\n", {}, "", false},
        {"Korvane\npreset", {}, "", false},
        {"Korvane\npreset First\npreset ", {}, "", false},
        {"Korvane\nedited yes", {}, "", false},
        {"Korvane\nedited 10", {}, "", false},
        {"Korvane\nedited 1\nedited", {}, "", true},
        {"Korvane\r\npreset Pad\r\nedited 1\r\ncutoff 500\r\n", {{"cutoff", 500.0f}}, "Pad\r",
         false},
    };
    for (const ParseCase& c : cases) {
        const auto state = parseStateText(c.text);
        ASSERT_TRUE(state) << c.text;
        for (int i = 0; i < kParamCount; ++i) {
            const auto changed = c.values.find(kParams[i].id);
            const float expected =
                changed == c.values.end() ? kParams[i].defaultValue : changed->second;
            EXPECT_EQ(state->values[i], expected) << kParams[i].id << " in " << c.text;
        }
        // The rest of the line is the name, inner blanks and a carriage return included, so
        // "preset Pad\r\n" gives "Pad\r".
        EXPECT_EQ(state->preset.name, c.presetName) << c.text;
        // Of the values tried here only a plain "1" sets the flag: "10", "yes" and "1\r" leave it
        // false, and "edited" without a value keeps what was set before.
        EXPECT_EQ(state->preset.edited, c.edited) << c.text;
    }
}

}  // namespace
}  // namespace korvane
