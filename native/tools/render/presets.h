#pragma once

// Factory presets from the panel description document (web/parameters.json), applied as the
// faceplate page applies them: every control gets the preset's value where the preset names
// it and the control's default otherwise.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::render {

struct ParamValue {
    std::string id;  // the parameter id, as in state files
    double value;
};

// The values of all controls, in the document's control order, for the preset with this
// name (matched exactly, else ignoring letter case). Throws host::HostError when the document
// cannot be read or has no such preset; the message then lists the preset names.
std::vector<ParamValue> presetValues(const std::string& documentPath, std::string_view name);

}  // namespace korvane::render
