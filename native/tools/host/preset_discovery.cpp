/*
 * Plays the host in CLAP's preset discovery, where the provider answers by calling back into
 * tables of static functions. PresetProvider hands its indexer to the factory and records the
 * locations declared through it; metadata then lends the provider a MetadataCollector for one
 * location and returns what it gathered. Each callback finds its object through the data pointer
 * in the table. discoverPresets joins these steps: create, init, crawl each location, keep the
 * presets that name the wanted plug-in. Rule breaches are recorded as text and do not interrupt
 * the crawl.
 */
#include "host/preset_discovery.h"

#include <algorithm>

#include "host/host_error.h"

namespace korvane::host {
namespace {

std::optional<std::string> textOrNothing(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// The receiver of one get_metadata call.
class MetadataCollector {
public:
    // The table's entries are positional, so their order must match the fields of CLAP's receiver
    // struct. The receiver holds this object's address, which means the collector must stay where
    // it is during get_metadata.
    explicit MetadataCollector(std::size_t stopAfter)
        : receiver_{this,          &onError,        &beginPreset,    &addPluginId,
                    &setSoundpack, &setFlags,       &addCreator,     &setDescription,
                    &setTimestamps, &addFeature,    &addExtraInfo},
          stopAfter_(stopAfter) {}

    const clap_preset_discovery_metadata_receiver* receiver() const { return &receiver_; }
    PresetMetadata& result() { return result_; }

private:
    static MetadataCollector& self(const clap_preset_discovery_metadata_receiver* receiver) {
        return *static_cast<MetadataCollector*>(receiver->receiver_data);
    }

    // The preset the metadata is for, or null (and the call noted) when there is none.
    DiscoveredPreset* current(const char* call) {
        // Being stopped is tested first: with stopAfter 0 the list is empty too, and the note
        // should name the refusal rather than a missing begin_preset.
        if (stopped_) {
            result_.misuse.push_back(std::string(call) + " after begin_preset answered stop");
            return nullptr;
        }
        if (result_.presets.empty()) {
            result_.misuse.push_back(std::string(call) + " before any begin_preset");
            return nullptr;
        }
        // The pointer is good only until the next begin_preset, which may move the presets as the
        // vector grows.
        return &result_.presets.back();
    }

    // Null texts are noted, and stand for nothing.
    bool present(const char* text, const char* call) {
        if (text == nullptr) result_.misuse.push_back(std::string(call) + " with a null text");
        return text != nullptr;
    }

    static void onError(const clap_preset_discovery_metadata_receiver* receiver, std::int32_t osError,
                        const char* message) {
        MetadataCollector& c = self(receiver);
        // A null message becomes an empty text, and the system error is appended only when it is
        // not 0: "cannot open" with 2 gives "cannot open (system error 2)".
        c.result_.errors.push_back((message != nullptr ? std::string(message) : std::string()) +
                                   (osError != 0 ? " (system error " + std::to_string(osError) + ")" : ""));
    }

    static bool beginPreset(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                            const char* loadKey) {
        MetadataCollector& c = self(receiver);
        if (c.stopped_) {
            c.result_.misuse.push_back("begin_preset after it answered stop");
            return false;
        }
        // With stopAfter 2, the third begin_preset gets false and sets stopped_ without a note,
        // since asking was legitimate. A fourth call is noted as misuse above.
        if (c.result_.presets.size() >= c.stopAfter_) {
            c.stopped_ = true;
            return false;
        }
        // A null name is noted, yet the preset is still added under an empty name, so that the
        // metadata that follows has a preset to belong to.
        c.present(name, "begin_preset");
        DiscoveredPreset& preset = c.result_.presets.emplace_back();
        preset.name = name != nullptr ? name : "";
        preset.loadKey = textOrNothing(loadKey);
        return true;
    }

    static void addPluginId(const clap_preset_discovery_metadata_receiver* receiver,
                            const clap_universal_plugin_id* id) {
        MetadataCollector& c = self(receiver);
        DiscoveredPreset* preset = c.current("add_plugin_id");
        if (preset == nullptr) return;
        if (id == nullptr) {
            c.result_.misuse.push_back("add_plugin_id with a null id");
            return;
        }
        // The check stops at the first null text, so an id with both parts null is noted once. An
        // id is stored only when both parts are there, in the form that discoverPresets compares.
        if (c.present(id->abi, "add_plugin_id") && c.present(id->id, "add_plugin_id"))
            preset->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    }

    // Texts this host does not keep are still checked.
    static void checkText(const clap_preset_discovery_metadata_receiver* receiver, const char* text,
                          const char* call) {
        // A call with no current preset gets that one note; its text is then not examined.
        MetadataCollector& c = self(receiver);
        if (c.current(call) != nullptr) c.present(text, call);
    }

    static void setSoundpack(const clap_preset_discovery_metadata_receiver* receiver, const char* id) {
        checkText(receiver, id, "set_soundpack_id");
    }

    static void setFlags(const clap_preset_discovery_metadata_receiver* receiver, std::uint32_t flags) {
        // Setting the optional even to 0 differs from not calling set_flags: 0 means the preset
        // has flags of its own, none of them set.
        if (DiscoveredPreset* preset = self(receiver).current("set_flags")) preset->flags = flags;
    }

    static void addCreator(const clap_preset_discovery_metadata_receiver* receiver, const char* creator) {
        checkText(receiver, creator, "add_creator");
    }

    static void setDescription(const clap_preset_discovery_metadata_receiver* receiver, const char* text) {
        checkText(receiver, text, "set_description");
    }

    static void setTimestamps(const clap_preset_discovery_metadata_receiver* receiver, clap_timestamp,
                              clap_timestamp) {
        // The times are not kept; the call is made for the note it leaves when there is no current
        // preset.
        self(receiver).current("set_timestamps");
    }

    static void addFeature(const clap_preset_discovery_metadata_receiver* receiver, const char* feature) {
        MetadataCollector& c = self(receiver);
        if (DiscoveredPreset* preset = c.current("add_feature"); preset && c.present(feature, "add_feature"))
            preset->features.emplace_back(feature);
    }

    static void addExtraInfo(const clap_preset_discovery_metadata_receiver* receiver, const char* key,
                             const char* value) {
        checkText(receiver, key, "add_extra_info");
        self(receiver).present(value, "add_extra_info");
    }

    clap_preset_discovery_metadata_receiver receiver_;
    std::size_t stopAfter_;
    bool stopped_ = false;
    PresetMetadata result_;
};

}  // namespace

const clap_preset_discovery_factory* presetDiscoveryFactory(const clap_plugin_entry& entry) {
    // The final id is asked first, so a module that answers to both ids is used through the final
    // one.
    for (const char* id : {CLAP_PRESET_DISCOVERY_FACTORY_ID, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT})
        if (const void* factory = entry.get_factory(id))
            return static_cast<const clap_preset_discovery_factory*>(factory);
    return nullptr;
}

PresetProvider::PresetProvider(const clap_preset_discovery_factory& factory, const char* providerId)
    : indexer_{CLAP_VERSION_INIT, "korvane host", "Tessaline", "", "1.0", this,
               &declareFiletype, &declareLocation, &declareSoundpack, &getExtension} {
    // The provider receives the address of indexer_, whose data pointer is this object, so neither
    // may move; the deleted copy operations ensure that. initialising_ is still false here, so a
    // declaration made during create counts as misuse.
    provider_ = factory.create(&factory, &indexer_, providerId);
    if (provider_ == nullptr)
        throw HostError(std::string("the preset-discovery factory cannot create the provider ") +
                        (providerId != nullptr ? providerId : "(null)"));
}

PresetProvider::~PresetProvider() { provider_->destroy(provider_); }

bool PresetProvider::init() {
    // The flag is up only while the provider's init runs, which is how noteDeclaration tells a
    // timely declaration from a late one.
    initialising_ = true;
    const bool initialised = provider_->init(provider_);
    initialising_ = false;
    return initialised;
}

PresetMetadata PresetProvider::metadata(std::uint32_t locationKind, const char* location,
                                        std::size_t stopAfter) const {
    MetadataCollector collector(stopAfter);
    const bool succeeded = provider_->get_metadata(provider_, locationKind, location, collector.receiver());
    // The result is moved out after get_metadata has returned, when the receiver is no longer in
    // use. Presets gathered before a failure are kept, with succeeded telling the caller about it.
    PresetMetadata result = std::move(collector.result());
    result.succeeded = succeeded;
    return result;
}

PresetProvider& PresetProvider::self(const clap_preset_discovery_indexer* indexer) {
    return *static_cast<PresetProvider*>(indexer->indexer_data);
}

void PresetProvider::noteDeclaration(const char* what) {
    // The declaration is only noted; the caller still handles it, so a late location is recorded
    // as well.
    if (!initialising_) misuse_.push_back(std::string(what) + " outside the provider's init");
}

bool PresetProvider::declareFiletype(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_filetype* filetype) {
    self(indexer).noteDeclaration("declare_filetype");
    return filetype != nullptr;
}

bool PresetProvider::declareLocation(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_location* location) {
    PresetProvider& p = self(indexer);
    p.noteDeclaration("declare_location");
    // The name is required because it is copied into a std::string, which cannot be built from
    // null. A null location text is accepted and kept as nothing.
    if (location == nullptr || location->name == nullptr) return false;
    p.locations_.push_back({location->flags, location->name, location->kind, textOrNothing(location->location)});
    return true;
}

bool PresetProvider::declareSoundpack(const clap_preset_discovery_indexer* indexer,
                                      const clap_preset_discovery_soundpack* soundpack) {
    self(indexer).noteDeclaration("declare_soundpack");
    return soundpack != nullptr;
}

const void* PresetProvider::getExtension(const clap_preset_discovery_indexer*, const char*) { return nullptr; }

std::vector<FoundPreset> discoverPresets(const clap_plugin_entry& entry, const std::string& pluginId) {
    const clap_preset_discovery_factory* factory = presetDiscoveryFactory(entry);
    if (factory == nullptr) throw HostError("the plug-in offers no preset-discovery factory");
    // Ids are compared as whole strings with the ABI in front, so the same id under another ABI
    // does not match.
    const std::string wanted = "clap:" + pluginId;
    std::vector<FoundPreset> found;
    const std::uint32_t count = factory->count(factory);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_preset_discovery_provider_descriptor* desc = factory->get_descriptor(factory, i);
        // A missing descriptor or a failed init skips that provider alone, and the others are
        // still crawled.
        if (desc == nullptr) continue;
        PresetProvider provider(*factory, desc->id);
        if (!provider.init()) continue;
        for (const DeclaredLocation& location : provider.locations()) {
            // A location declared with a null pointer is handed back as null, not as an empty
            // string.
            const PresetMetadata metadata =
                provider.metadata(location.kind, location.location ? location.location->c_str() : nullptr);
            // A preset that lists the wanted id twice is added once, but one reported from two
            // locations appears twice, each time with its own location.
            for (const DiscoveredPreset& preset : metadata.presets)
                if (std::find(preset.pluginIds.begin(), preset.pluginIds.end(), wanted) != preset.pluginIds.end())
                    found.push_back({location, preset});
        }
    }
    return found;
}

}  // namespace korvane::host
