// The factory-preset provider. Everything it reports is constant data compiled into the
// plug-in, so the factory's functions are safe on any thread and a provider, which a host
// uses from one thread at a time (often an indexing thread of its own), shares nothing with
// other providers or with plug-in instances: it holds only the indexer it was made for.

#include "plugin/preset_discovery.h"

#include <cstring>
#include <new>

#include "plugin/factory_presets.h"
#include "plugin/plugin_descriptor.h"

namespace korvane {
namespace {

const clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    CLAP_VERSION_INIT,
    "co.tessaline.korvane.factory-presets",
    "Korvane Factory Presets",
    "Tessaline",
};

// The presets live inside the plug-in: a location of the plug-in kind has no path.
const clap_preset_discovery_location_t kFactoryLocation = {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
    "Korvane Factory",
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
    nullptr,
};

const clap_universal_plugin_id_t kKorvaneId = {"clap", kPluginId};

struct Provider {
    clap_preset_discovery_provider_t clapProvider;
    const clap_preset_discovery_indexer_t* indexer;
};

const Provider& providerOf(const clap_preset_discovery_provider_t* provider) {
    return *static_cast<const Provider*>(provider->provider_data);
}

bool CLAP_ABI providerInit(const clap_preset_discovery_provider_t* provider) {
    const clap_preset_discovery_indexer_t* indexer = providerOf(provider).indexer;
    if (indexer->declare_location == nullptr) return false;
    return indexer->declare_location(indexer, &kFactoryLocation);
}

void CLAP_ABI providerDestroy(const clap_preset_discovery_provider_t* provider) {
    delete &providerOf(provider);
}

// A receiver the host filled only in part is used as far as it goes.
void describePreset(const clap_preset_discovery_metadata_receiver_t& receiver,
                    const FactoryPreset& preset) {
    if (receiver.add_plugin_id != nullptr) receiver.add_plugin_id(&receiver, &kKorvaneId);
    if (receiver.set_flags != nullptr)
        receiver.set_flags(&receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    if (receiver.add_feature != nullptr)
        for (const char* feature : preset.features) receiver.add_feature(&receiver, feature);
}

bool CLAP_ABI providerGetMetadata(const clap_preset_discovery_provider_t*,
                                  std::uint32_t locationKind, const char*,
                                  const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (receiver == nullptr || receiver->begin_preset == nullptr) return false;
    // The only location declared is the plug-in itself; its path is not looked at.
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        if (receiver->on_error != nullptr)
            receiver->on_error(receiver, 0,
                               "Korvane's presets are inside the plug-in; it has no preset files");
        return false;
    }
    // Each preset is found again by its name.
    for (const FactoryPreset& preset : kFactoryPresets) {
        if (!receiver->begin_preset(receiver, preset.name, preset.name)) break;
        describePreset(*receiver, preset);
    }
    return true;
}

const void* CLAP_ABI providerGetExtension(const clap_preset_discovery_provider_t*, const char*) {
    return nullptr;
}

std::uint32_t CLAP_ABI factoryCount(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* CLAP_ABI factoryDescriptor(
    const clap_preset_discovery_factory_t*, std::uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

// Makes no indexer call: the provider declares its location in init.
const clap_preset_discovery_provider_t* CLAP_ABI factoryCreate(
    const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
    const char* providerId) {
    if (indexer == nullptr || !clap_version_is_compatible(indexer->clap_version)) return nullptr;
    if (providerId == nullptr || std::strcmp(providerId, kProviderDescriptor.id) != 0)
        return nullptr;
    Provider* provider = new (std::nothrow) Provider{
        {&kProviderDescriptor, nullptr, providerInit, providerDestroy, providerGetMetadata,
         providerGetExtension},
        indexer,
    };
    if (provider == nullptr) return nullptr;
    provider->clapProvider.provider_data = provider;
    return &provider->clapProvider;
}

}  // namespace

const clap_preset_discovery_factory_t kPresetDiscoveryFactory = {
    factoryCount,
    factoryDescriptor,
    factoryCreate,
};

}  // namespace korvane
