/*
 * Turns a StateSnapshot into lines of text and back. Writing puts the header first, then the
 * preset, the edited flag and the parameters. Reading checks the header, fills a snapshot with
 * defaults and lets each later line overwrite one entry, so those lines may come in any order and
 * a parameter without a line keeps its default.
 */
#include "plugin/state_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/classic_number.h"
#include "plugin/version.h"

namespace korvane {
namespace {

constexpr std::string_view kHeaderWord = "Korvane";
constexpr std::string_view kPresetKey = "preset";
constexpr std::string_view kEditedKey = "edited";

// The first line must begin with the word Korvane: alone, or followed by a blank (the version
// after it is not examined, so a state of any version loads).
bool beginsWithHeaderWord(std::string_view line) {
    if (!line.starts_with(kHeaderWord)) return false;
    if (line.size() == kHeaderWord.size()) return true;
    const char next = line[kHeaderWord.size()];
    return next == ' ' || next == '\t' || next == '\r';
}

void appendParameterLine(std::string& text, int index, float value) {
    // "%.9g" in the classic locale: to_chars' general format with a precision is exactly
    // that, and never looks at the locale.
    char line[128];
    char* end = line + sizeof line;
    const std::string_view id = kParams[index].id;
    // The copy has no bound of its own: an id must leave room in the 128 bytes for the blank, the
    // number and the line feed.
    char* cursor = std::copy(id.begin(), id.end(), line);
    *cursor++ = ' ';
    // Stopping at end - 1 keeps one byte free for the line feed.
    cursor = std::to_chars(cursor, end - 1, double(value), std::chars_format::general, 9).ptr;
    *cursor++ = '\n';
    text.append(line, cursor);
}

void applyParameterLine(StateSnapshot& state, int index, std::string_view rest) {
    const std::string number(rest);  // the reader wants a terminated string
    const auto read = readLeadingFloat(number.c_str());
    const float value = read ? read->value : 0.0f;
    if (!std::isfinite(value)) return;
    state.values[index] = clampParamValue(index, value);
}

void applyLine(StateSnapshot& state, std::string_view line) {
    // Only the first blank splits the line, so "preset Warm Pad" yields the name "Warm Pad",
    // blanks included.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return;
    const std::string_view key = line.substr(0, blank);
    const std::string_view rest = line.substr(blank + 1);
    if (key == kPresetKey) {
        state.preset.name = rest;
    } else if (key == kEditedKey) {
        state.preset.edited = rest == "1";
    } else if (const int index = paramIndexByKey(key); index >= 0) {
        applyParameterLine(state, index, rest);
    }
}

}  // namespace

StateSnapshot defaultState() {
    StateSnapshot state;
    for (int i = 0; i < kParamCount; ++i) state.values[i] = kParams[i].defaultValue;
    return state;
}

std::string formatStateText(const StateSnapshot& state) {
    std::string text;
    text.reserve(4096);
    text.append(kHeaderWord).append(" ").append(kKorvaneVersion).append("\n");
    text.append(kPresetKey).append(" ").append(state.preset.name).append("\n");
    text.append(kEditedKey).append(state.preset.edited ? " 1\n" : " 0\n");
    for (int i = 0; i < kParamCount; ++i) appendParameterLine(text, i, state.values[i]);
    return text;
}

std::optional<StateSnapshot> parseStateText(std::string_view text) {
    // Without a line feed, find gives npos and min turns it into the text's size. The loop below
    // then starts past the end, and a lone "Korvane" gives the plain defaults.
    const std::size_t headerEnd = std::min(text.find('\n'), text.size());
    if (!beginsWithHeaderWord(text.substr(0, headerEnd))) return std::nullopt;
    StateSnapshot state = defaultState();
    for (std::size_t start = headerEnd + 1; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        applyLine(state, text.substr(start, end - start));
        start = end + 1;
    }
    return state;
}

}  // namespace korvane
