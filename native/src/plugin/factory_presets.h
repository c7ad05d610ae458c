#pragma once

// The factory presets, in menu order, compiled in from the panel description document
// (web/parameters.json) when the plug-in is built. A preset names some controls; applying it
// gives those the preset's values and every other control its default, exactly as the
// faceplate page does when a preset is chosen there.

#include <array>
#include <span>

#include "engine/param_table.h"

namespace korvane {

struct PresetValue {
    int index;     // into kParams
    double value;  // as the document writes it
};

struct FactoryPreset {
    const char* name;                       // unique; also the preset's load key
    std::span<const PresetValue> values;    // the controls it names, in the document's order
    std::span<const char* const> features;  // for preset browsers: "instrument", kind, character
};

extern const std::span<const FactoryPreset> kFactoryPresets;

// The preset whose name equals the key exactly, or null (also for a null key).
const FactoryPreset* factoryPresetByKey(const char* key);

// Every parameter's value once the preset is applied, in table order. Each value is brought
// into range the way the faceplate's values are (narrowed to 32 bits, then quantized), so a
// preset loaded by a host gives the same values as one chosen on the page.
std::array<float, kParamCount> appliedValues(const FactoryPreset& preset);

}  // namespace korvane
