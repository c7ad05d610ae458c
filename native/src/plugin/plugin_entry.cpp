// The exported entry, the plug-in factory with its single plug-in, and the preset-discovery
// factory.

#include <clap/entry.h>
#include <clap/factory/plugin-factory.h>

#include <cstring>
#include <new>

#include "plugin/plugin_descriptor.h"
#include "plugin/plugin_instance.h"
#include "plugin/preset_discovery.h"

namespace korvane {
namespace {

std::uint32_t CLAP_ABI factoryPluginCount(const clap_plugin_factory_t*) { return 1; }

// Index 0 is the one valid index, matching the count of 1.
const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor(const clap_plugin_factory_t*,
                                                           std::uint32_t index) {
    return index == 0 ? &kPluginDescriptor : nullptr;
}

// Makes no host call: the host is consulted in init.
const clap_plugin_t* CLAP_ABI factoryCreatePlugin(const clap_plugin_factory_t*,
                                                  const clap_host_t* host,
                                                  const char* pluginId) {
    if (host == nullptr || !clap_version_is_compatible(host->clap_version)) return nullptr;
    // Compared by content, since the host may pass its own copy of the id.
    if (pluginId == nullptr || std::strcmp(pluginId, kPluginId) != 0) return nullptr;
    // The host calls through a C interface, which cannot take a C++ exception, so running out of
    // memory becomes a null result.
    try {
        // Nothing here keeps the instance: the host holds it through the returned record and ends
        // it with the record's destroy callback, which deletes it.
        return (new PluginInstance(host))->clapPlugin();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const clap_plugin_factory_t kPluginFactory = {
    factoryPluginCount,
    factoryDescriptor,
    factoryCreatePlugin,
};

bool CLAP_ABI entryInit(const char*) { return true; }

void CLAP_ABI entryDeinit() {}

// The result is untyped, and the host casts it by the id it asked for, so each id must stay paired
// with its own factory struct.
const void* CLAP_ABI entryGetFactory(const char* factoryId) {
    if (factoryId == nullptr) return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &kPluginFactory;
    // Older hosts still ask for the draft's id.
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &kPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace
}  // namespace korvane

// C linkage keeps the name unmangled, so a host can look up clap_entry in the loaded library.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    korvane::entryInit,
    korvane::entryDeinit,
    korvane::entryGetFactory,
};
