/*
 * Loads a factory preset by name. The presets are discovered afresh from the module on each call,
 * the name is matched against that list, and the location and load key of the match are passed to
 * the plug-in. If the load fails, the host's collected error reports supply the reason.
 */
#include "render/presets.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/preset_discovery.h"

namespace korvane::render {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads as many characters of b as a has. The
    // casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const host::FoundPreset* findPreset(const std::vector<host::FoundPreset>& presets, std::string_view name) {
    for (const host::FoundPreset& found : presets)
        if (found.preset.name == name) return &found;
    // A second pass, so that an exact match later in the list beats an earlier one differing in
    // case: with BASS, Bass listed, Bass finds the second.
    for (const host::FoundPreset& found : presets)
        if (sameIgnoringCase(found.preset.name, name)) return &found;
    return nullptr;
}

}  // namespace

void loadFactoryPreset(const host::PluginModule& module, const host::Host& host,
                       const host::HostedPlugin& plugin, std::string_view name) {
    const std::vector<host::FoundPreset> presets = host::discoverPresets(module.entry(), plugin.plugin().desc->id);
    // Points into presets, which must therefore stay alive and unchanged until the load is done.
    const host::FoundPreset* found = findPreset(presets, name);
    if (found == nullptr) {
        std::string names;
        for (const host::FoundPreset& p : presets) names += (names.empty() ? "" : ", ") + p.preset.name;
        throw host::HostError("unknown preset '" + std::string(name) + "'; the presets are: " + names);
    }
    const std::optional<std::string>& location = found->location.location;
    const std::optional<std::string>& key = found->preset.loadKey;
    if (!plugin.loadPreset(found->location.kind, location ? location->c_str() : nullptr, key ? key->c_str() : nullptr)) {
        const std::vector<host::PresetLoadReport> errors = host.presetLoadErrors();
        throw host::HostError("the plug-in cannot load the preset '" + found->preset.name + "'" +
                              (errors.empty() ? "" : ": " + errors.back().message));
    }
}

}  // namespace korvane::render
