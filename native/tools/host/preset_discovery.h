#pragma once

// The host's side of preset discovery, as a preset browser crawls a module: find the
// preset-discovery factory, create a provider with an indexer that records what the provider
// declares, and collect each location's preset metadata through a receiver. Both the indexer
// and the receiver also note every call that breaks CLAP's rules (an indexer call outside the
// provider's init, metadata before the first preset, calls after the host said stop), so that
// tests can demand there are none.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "clap/factory/preset-discovery.h"

namespace korvane::host {

// The factory under its final id, else under the draft's; null when the module has none.
const clap_preset_discovery_factory* presetDiscoveryFactory(const clap_plugin_entry& entry);

struct DeclaredLocation {
    std::uint32_t flags;
    std::string name;
    std::uint32_t kind;
    std::optional<std::string> location;  // nothing for a null pointer
};

struct DiscoveredPreset {
    std::string name;
    std::optional<std::string> loadKey;
    std::vector<std::string> pluginIds;  // "abi:id", as in "clap:co.tessaline.korvane"
    std::optional<std::uint32_t> flags;  // nothing when the preset takes the location's
    std::vector<std::string> features;
};

struct PresetMetadata {
    bool succeeded = false;  // what get_metadata returned
    std::vector<DiscoveredPreset> presets;
    std::vector<std::string> errors;  // what the provider reported through on_error
    std::vector<std::string> misuse;
};

class PresetProvider {
public:
    // Throws HostError when the factory refuses to create the provider.
    PresetProvider(const clap_preset_discovery_factory& factory, const char* providerId);
    ~PresetProvider();
    PresetProvider(const PresetProvider&) = delete;
    PresetProvider& operator=(const PresetProvider&) = delete;

    const clap_preset_discovery_provider& provider() const { return *provider_; }

    bool init();
    const std::vector<DeclaredLocation>& locations() const { return locations_; }
    // Indexer calls made outside init.
    const std::vector<std::string>& misuse() const { return misuse_; }

    // One location's presets. The receiver's begin_preset answers false (stop) once it has
    // begun stopAfter presets.
    PresetMetadata metadata(std::uint32_t locationKind, const char* location,
                            std::size_t stopAfter = std::numeric_limits<std::size_t>::max()) const;

private:
    static PresetProvider& self(const clap_preset_discovery_indexer* indexer);
    static bool declareFiletype(const clap_preset_discovery_indexer* indexer,
                                const clap_preset_discovery_filetype* filetype);
    static bool declareLocation(const clap_preset_discovery_indexer* indexer,
                                const clap_preset_discovery_location* location);
    static bool declareSoundpack(const clap_preset_discovery_indexer* indexer,
                                 const clap_preset_discovery_soundpack* soundpack);
    static const void* getExtension(const clap_preset_discovery_indexer* indexer, const char* id);
    void noteDeclaration(const char* what);

    clap_preset_discovery_indexer indexer_;
    const clap_preset_discovery_provider* provider_ = nullptr;
    bool initialising_ = false;
    std::vector<DeclaredLocation> locations_;
    std::vector<std::string> misuse_;
};

// A preset together with the location it was found in.
struct FoundPreset {
    DeclaredLocation location;
    DiscoveredPreset preset;
};

// Every preset for the plug-in with this CLAP id, from every provider and location of the
// module. Throws HostError when the module offers no preset-discovery factory.
std::vector<FoundPreset> discoverPresets(const clap_plugin_entry& entry, const std::string& pluginId);

}  // namespace korvane::host
