// The preset-load extension: a host's preset browser loads a factory preset by the location
// and load key that the preset-discovery provider gave it. Main thread only, like loading a
// state: the values go into the value slots, and the next process call hands them to the
// engine.

#include <clap/ext/preset-load.h>
#include <clap/factory/preset-discovery.h>

#include <cstdint>
#include <string>

#include "plugin/extensions.h"
#include "plugin/factory_presets.h"
#include "plugin/plugin_instance.h"

namespace korvane {
namespace {

// The host's side of preset loading, under its final id or the draft's, or null.
const clap_host_preset_load_t* hostPresetLoad(const clap_host_t& host) {
    if (host.get_extension == nullptr) return nullptr;
    for (const char* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT})
        if (const void* extension = host.get_extension(&host, id))
            return static_cast<const clap_host_preset_load_t*>(extension);
    return nullptr;
}

// Why a location that names no factory preset cannot be loaded, for the musician.
std::string refusal(std::uint32_t locationKind, const char* loadKey) {
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
        return "Korvane cannot load preset files: its presets are inside the plug-in";
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        return "Korvane does not know preset location kind " + std::to_string(locationKind);
    if (loadKey == nullptr) return "Korvane needs the load key of a factory preset";
    return "Korvane has no factory preset named \"" + std::string(loadKey) + "\"";
}

// The location's path is not looked at: a preset inside the plug-in has none.
bool CLAP_ABI presetLoadFromLocation(const clap_plugin_t* plugin, std::uint32_t locationKind,
                                     const char* location, const char* loadKey) {
    PluginInstance& instance = PluginInstance::from(plugin);
    const clap_host_preset_load_t* host = hostPresetLoad(*instance.host());
    const FactoryPreset* preset = locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN
                                      ? factoryPresetByKey(loadKey)
                                      : nullptr;
    if (preset == nullptr) {
        if (host != nullptr && host->on_error != nullptr)
            host->on_error(instance.host(), locationKind, location, loadKey, 0,
                           refusal(locationKind, loadKey).c_str());
        return false;
    }
    // As the page applies a preset: its name becomes the preset name, not edited.
    instance.restoreSettings({appliedValues(*preset), {preset->name, false}});
    if (host != nullptr && host->loaded != nullptr)
        host->loaded(instance.host(), locationKind, location, loadKey);
    return true;
}

}  // namespace

const clap_plugin_preset_load_t kPresetLoadExtension = {presetLoadFromLocation};

}  // namespace korvane
