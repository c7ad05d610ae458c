#pragma once

// The saved state as text: a header line, the preset name, the edited flag and one line per
// parameter, each ended by a line feed. Numbers are written and read in the classic locale,
// whatever the process locale is, with nine significant digits so that every 32-bit float
// comes back exactly.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/param_table.h"

namespace korvane {

struct PresetInfo {
    std::string name;
    bool edited = false;
};

struct StateSnapshot {
    std::array<float, kParamCount> values{};  // in table order
    PresetInfo preset;
};

// Every parameter at its default, no preset name, not edited.
StateSnapshot defaultState();

// "Korvane <version>", "preset <name>", "edited 0|1", then "<id> <value>" per parameter in
// table order: always 100 lines. Values are written as given, even outside their range.
std::string formatStateText(const StateSnapshot& state);

// Nothing when the text is empty or its first line does not begin with "Korvane". Otherwise
// the state the text describes, starting from defaultState(): "preset" takes the rest of its
// line, "edited" is set only by exactly "1", a parameter line stores its leading number
// clamped to the range (a line with no number reads as 0; infinity and not-a-number leave
// the value alone). Lines without a blank and unknown keys are skipped; the last line of a
// key wins. Only the line feed ends a line.
std::optional<StateSnapshot> parseStateText(std::string_view text);

}  // namespace korvane
