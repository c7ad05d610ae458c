/*
 * Finds a preset by its exact name and expands its partial list of values into a full parameter
 * table.
 */
#include "plugin/factory_presets.h"

#include <cstring>

namespace korvane {

const FactoryPreset* factoryPresetByKey(const char* key) {
    if (key == nullptr) return nullptr;
    for (const FactoryPreset& preset : kFactoryPresets)
        if (std::strcmp(preset.name, key) == 0) return &preset;
    return nullptr;
}

std::array<float, kParamCount> appliedValues(const FactoryPreset& preset) {
    std::array<float, kParamCount> values;
    for (int i = 0; i < kParamCount; ++i) values[i] = kParams[i].defaultValue;
    // Runs after the defaults so that named controls override them; a control named twice keeps
    // its last value.
    for (const PresetValue& named : preset.values) values[named.index] = float(named.value);
    for (int i = 0; i < kParamCount; ++i) values[i] = quantizeParamValue(i, values[i]);
    return values;
}

}  // namespace korvane
