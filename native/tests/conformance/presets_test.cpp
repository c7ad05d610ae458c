// The factory presets as a host's preset browser sees them: the preset-discovery factory and
// its provider, crawled without an instance, list every preset of the panel description
// document in menu order with complete metadata; loading each one through the preset-load
// extension leaves the instance exactly as the faceplate page leaves it when the preset is
// chosen there, worked out here from the document itself; locations and keys that name no
// preset change nothing and say why.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "conformance.h"
#include "host/host_error.h"
#include "host/preset_discovery.h"

namespace korvane::conformance {
namespace {

using Json = nlohmann::json;

// Parsed on the first call and kept until the program ends, so references into it, such as the
// preset list below, stay valid. If reading or parsing throws, the static stays unset and the next
// call tries again. The path macro must be a string literal, because it is joined to the message
// at compile time.
const Json& panelDocument() {
    static const Json document = [] {
        std::ifstream file(KORVANE_PANEL_DOCUMENT);
        if (!file) throw host::HostError("cannot read " KORVANE_PANEL_DOCUMENT);
        return Json::parse(file);
    }();
    return document;
}

// The page's control list: every section's switch (when it has one), then its controls.
std::vector<Json> pageControls() {
    std::vector<Json> controls;
    for (const Json& section : panelDocument().at("sections")) {
        // A switch sits under its own key, outside the section's controls. Without this line its
        // parameter would never be compared after a load.
        if (section.contains("switch")) controls.push_back(section.at("switch"));
        for (const Json& control : section.at("controls")) controls.push_back(control);
    }
    return controls;
}

const Json& documentPresets() { return panelDocument().at("presets"); }

// The CLAP id hosts know a parameter by: FNV-1a of its id, bit 31 cleared.
clap_id clapIdOf(const std::string& id) {
    std::uint32_t hash = 0x811C9DC5u;
    // The multiplication is meant to wrap at 32 bits, as unsigned arithmetic does. The cast keeps
    // a byte above 127 from being sign-extended and disturbing the upper bits.
    for (const char c : id) hash = (hash ^ std::uint8_t(c)) * 0x01000193u;
    // With the top bit cleared, 0x811C9DC5 becomes 0x011C9DC5, and no id can equal
    // CLAP_INVALID_ID, which has all bits set.
    return hash & 0x7FFFFFFFu;
}

// What a control holds once the page has chosen the preset: the preset's value where it
// names the control, else the control's default; sent to the plug-in, which keeps it as a
// 32-bit float brought into the control's range, whole for every type but "float".
float pageValue(const Json& control, const Json& preset) {
    const std::string id = control.at("id");
    const Json& values = preset.at("values");
    // Narrowed to float before the range is applied, and the bounds are floats too, so all three
    // are compared at the same precision.
    float value = float((values.contains(id) ? values.at(id) : control.at("default")).get<double>());
    const float low = control.at("min").get<float>();
    const float high = control.at("max").get<float>();
    // NaN has to be caught first: every comparison with it is false, so a clamp would let it
    // through.
    value = std::isnan(value) ? low : std::clamp(value, low, high);
    // Rounding comes after the clamp. On a whole-number control from 0 to 7, 9.4 becomes 7 and 2.6
    // becomes 3.
    return control.at("type") == "float" ? value : std::round(value);
}

bool switchedOn(const Json& preset, const char* id) {
    for (const Json& control : pageControls())
        if (control.at("id") == id) return pageValue(control, preset) >= 0.5f;
    // A misspelt or removed id fails the test here instead of quietly reading as switched off.
    ADD_FAILURE() << "the document has no control " << id;
    return false;
}

const clap_preset_discovery_factory& presetFactory() {
    const clap_preset_discovery_factory* factory = host::presetDiscoveryFactory(module().entry());
    // Throws because the function returns a reference and has no null to give back.
    if (factory == nullptr) throw host::HostError("the module offers no preset-discovery factory");
    return *factory;
}

// Takes the first provider; the first discovery test checks that there is exactly one.
const char* providerId() { return presetFactory().get_descriptor(&presetFactory(), 0)->id; }

// A provider, initialised, as an indexer makes one.
std::unique_ptr<host::PresetProvider> initialisedProvider() {
    auto provider = std::make_unique<host::PresetProvider>(presetFactory(), providerId());
    // EXPECT is used here and in the crawl because GoogleTest's ASSERT macros can only return from
    // functions without a result.
    EXPECT_TRUE(provider->init());
    return provider;
}

std::vector<host::DiscoveredPreset> crawl(const host::PresetProvider& provider) {
    const host::PresetMetadata metadata = provider.metadata(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
    EXPECT_TRUE(metadata.succeeded);
    // The text after << is evaluated only when the check fails, and then the list has an entry, so
    // front() is never called on an empty one.
    EXPECT_TRUE(metadata.errors.empty()) << metadata.errors.front();
    EXPECT_TRUE(metadata.misuse.empty()) << metadata.misuse.front();
    return metadata.presets;
}

std::vector<std::string> namesOf(const std::vector<host::DiscoveredPreset>& presets) {
    std::vector<std::string> names;
    for (const host::DiscoveredPreset& preset : presets) names.push_back(preset.name);
    return names;
}

std::string savedState(const host::HostedPlugin& plugin) { return plugin.save().value_or("(save failed)"); }

TEST(PresetDiscovery, OneProviderDeclaresOneFactoryLocationInsideThePlugin) {
    const clap_preset_discovery_factory& factory = presetFactory();
    // The draft id must lead to the very same factory object, not to a second one.
    EXPECT_EQ(module().entry().get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), &factory);
    ASSERT_EQ(factory.count(&factory), 1u);
    // With a count of 1 the valid index is 0, so 1 is the first past the end and must give null.
    EXPECT_EQ(factory.get_descriptor(&factory, 1), nullptr);
    const clap_preset_discovery_provider_descriptor* desc = factory.get_descriptor(&factory, 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(desc->clap_version));
    for (const char* text : {desc->id, desc->name, desc->vendor}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STRNE(text, "");
    }
    EXPECT_STRNE(desc->id, kPluginId) << "a provider's id is its own, not the plug-in's";
    EXPECT_STREQ(desc->vendor, "Tessaline");

    // These come close to the real id. The second ends in a blank, so matching only the beginning
    // of an id would be caught.
    for (const char* id : {kPluginId, "co.tessaline.korvane.factory-presets ", ""})
        EXPECT_THROW(host::PresetProvider(factory, id), host::HostError) << '"' << id << '"';
    // A provider has nobody to declare its locations to without an indexer, so create must refuse.
    EXPECT_EQ(factory.create(&factory, nullptr, desc->id), nullptr);

    host::PresetProvider provider(factory, desc->id);
    EXPECT_EQ(provider.provider().desc, desc);
    // The order matters: locations are declared during init, so the list is empty here and holds
    // one entry after the call below.
    EXPECT_TRUE(provider.locations().empty()) << "create must not call the indexer";
    ASSERT_TRUE(provider.init());
    EXPECT_TRUE(provider.misuse().empty()) << provider.misuse().front();
    ASSERT_EQ(provider.locations().size(), 1u);
    const host::DeclaredLocation& location = provider.locations().front();
    EXPECT_EQ(location.kind, std::uint32_t(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
    EXPECT_EQ(location.location, std::nullopt) << "a location inside the plug-in has no path";
    EXPECT_EQ(location.flags, std::uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    EXPECT_FALSE(location.name.empty());
    EXPECT_EQ(provider.provider().get_extension(&provider.provider(), "clap.preset-discovery-indexer"), nullptr);
}

TEST(PresetDiscovery, ListsEveryDocumentPresetInMenuOrderWithCompleteMetadata) {
    // The provider is destroyed at the end of this statement; the list is returned by value and
    // outlives it.
    const std::vector<host::DiscoveredPreset> presets = crawl(*initialisedProvider());
    std::vector<std::string> menu;
    for (const Json& preset : documentPresets()) menu.push_back(preset.at("name"));
    // This has to hold before the loop, which pairs the two lists by index.
    ASSERT_EQ(namesOf(presets), menu);
    ASSERT_EQ(presets.size(), 57u);

    std::set<std::string> keys;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const host::DiscoveredPreset& p = presets[i];
        const Json& preset = documentPresets()[i];
        ASSERT_TRUE(p.loadKey.has_value()) << p.name;
        EXPECT_FALSE(p.loadKey->empty()) << p.name;
        EXPECT_TRUE(keys.insert(*p.loadKey).second) << p.name << " shares its load key";
        EXPECT_EQ(p.pluginIds, std::vector<std::string>{"clap:co.tessaline.korvane"}) << p.name;
        EXPECT_EQ(p.flags, std::uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT)) << p.name;

        // A set drops repeats, so a smaller size than the list's gives away a feature named twice.
        const std::set<std::string> features(p.features.begin(), p.features.end());
        EXPECT_EQ(features.size(), p.features.size()) << p.name << " repeats a feature";
        EXPECT_TRUE(features.count("instrument")) << p.name;
        for (const std::string& feature : p.features) {
            EXPECT_FALSE(feature.empty()) << p.name;
            EXPECT_TRUE(std::none_of(feature.begin(), feature.end(), [](char c) { return std::isupper(std::uint8_t(c)); }))
                << p.name << ": " << feature;
        }
        // A browser's tags must not promise what the sound does not do.
        EXPECT_EQ(features.count("arp") == 1, switchedOn(preset, "arp_on")) << p.name;
        // The equality works in both directions: the tag must be there when the switch is on and
        // missing when it is off.
        EXPECT_EQ(features.count("acid") == 1, switchedOn(preset, "acid_filter")) << p.name;
    }
}

TEST(PresetDiscovery, FileLocationsFailAndAHostThatSaysStopIsObeyed) {
    const auto provider = initialisedProvider();
    // CLAP defines only the file and plug-in kinds, so the other two numbers stand for kinds the
    // provider cannot know.
    for (const std::uint32_t kind : {std::uint32_t(CLAP_PRESET_DISCOVERY_LOCATION_FILE), 2u, 0xFFFFFFFFu}) {
        const host::PresetMetadata metadata = provider->metadata(kind, "/home/musician/presets");
        EXPECT_FALSE(metadata.succeeded) << kind;
        EXPECT_TRUE(metadata.presets.empty()) << kind;
        // Exactly one error: a failure without a message and one reported twice are both wrong.
        EXPECT_EQ(metadata.errors.size(), 1u) << kind;
        EXPECT_TRUE(metadata.misuse.empty()) << kind;
    }
    // All three counts lie below the 57 presets listed, so each crawl is cut short: before
    // anything is kept, after the first preset, and in the middle.
    for (const std::size_t stopAfter : {std::size_t(0), std::size_t(1), std::size_t(20)}) {
        const host::PresetMetadata metadata =
            provider->metadata(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, stopAfter);
        EXPECT_EQ(metadata.presets.size(), stopAfter);
        EXPECT_TRUE(metadata.misuse.empty()) << metadata.misuse.front();
    }
    // After all that, a full crawl is whole again.
    EXPECT_EQ(crawl(*provider).size(), documentPresets().size());
}

TEST(PresetDiscovery, ProvidersNeedNoInstanceAndOutliveThem) {
    const auto before = initialisedProvider();  // no instance exists yet
    const std::vector<host::DiscoveredPreset> reference = crawl(*before);
    auto instance = std::make_unique<Instance>();
    const auto during = initialisedProvider();
    // Loading through the instance puts its own use of the presets between the crawls, which must
    // not disturb the providers.
    ASSERT_TRUE(instance->plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                             reference[4].loadKey->c_str()));
    instance.reset();  // the module stays loaded; the instance is gone
    // The three providers were made before the instance, during its life and after its end, and
    // all must still list the same names.
    EXPECT_EQ(namesOf(crawl(*before)), namesOf(reference));
    EXPECT_EQ(namesOf(crawl(*during)), namesOf(reference));
    EXPECT_EQ(namesOf(crawl(*initialisedProvider())), namesOf(reference));
}

// An instance whose every value differs from the defaults, under a preset name of its own,
// edited.
void scramble(const host::HostedPlugin& plugin, std::mt19937& random) {
    // Sets another preset name and the edited mark, so a later check for the loaded name and
    // "edited 0" cannot pass on what was there before. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_TRUE(plugin.load("Korvane 0.8.4\npreset Somewhere Else\nedited 1\n"));
    host::EventList in;
    host::EventList out;
    for (const ParamSummary& p : reportedParams(plugin)) {
        const double value = std::uniform_real_distribution<double>(p.minValue, p.maxValue)(random);
        // Stepped parameters get whole numbers, so the scrambled state is one that a host could
        // really have set.
        in.push(host::paramValueEvent(0, p.id, p.flags & CLAP_PARAM_IS_STEPPED ? std::round(value) : value));
    }
    plugin.flush(in, out);
}

TEST(PresetLoad, EveryPresetLoadsAsThePageAppliesIt) {
    const std::vector<host::DiscoveredPreset> presets = crawl(*initialisedProvider());
    ASSERT_EQ(presets.size(), documentPresets().size());
    const std::vector<Json> controls = pageControls();
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    std::mt19937 random(13);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const host::DiscoveredPreset& listed = presets[i];
        // Done again before each load, so a control that the preset does not name must be put back
        // to its default and cannot keep a value from the preset before.
        scramble(plugin, random);
        // Counted after the scramble, so any rescans it causes are left out and the load must add
        // exactly one.
        const int rescans = instance.host->rescanCalls();
        ASSERT_TRUE(plugin.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, listed.loadKey->c_str()))
            << listed.name;

        for (const Json& control : controls) {
            const std::string id = control.at("id");
            EXPECT_EQ(plugin.value(clapIdOf(id)), double(pageValue(control, documentPresets()[i])))
                << listed.name << ": " << id;
        }
        // The line breaks and the words around the name pin down the whole line, so a preset
        // called "Bass" would not be found in "Bass 2".
        EXPECT_NE(savedState(plugin).find("\npreset " + listed.name + "\nedited 0\n"), std::string::npos)
            << listed.name;
        EXPECT_EQ(instance.host->rescanCalls(), rescans + 1) << listed.name;
        // Reports pile up over the loop, one for each load: after the third preset there must be
        // three. The check stops the test on a mismatch, so back() below has an entry to read.
        ASSERT_EQ(instance.host->presetsLoaded().size(), i + 1);
        const host::PresetLoadReport report = instance.host->presetsLoaded().back();
        EXPECT_EQ(report.locationKind, std::uint32_t(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
        EXPECT_EQ(report.location, std::nullopt);
        EXPECT_EQ(report.loadKey, listed.loadKey);
    }
    EXPECT_TRUE(instance.host->rescanFlags() & CLAP_PARAM_RESCAN_VALUES);
    EXPECT_TRUE(instance.host->presetLoadErrors().empty());
    // Covers the whole run: no call to the host during any of the loads may come from another
    // thread than the main one.
    EXPECT_EQ(instance.host->offMainThreadCalls(), 0);
}

TEST(PresetLoad, HostsWithTheDraftExtensionOrNoneAreServedToo) {
    // The key is copied into a string of its own, because the crawled list is gone after this
    // statement.
    const std::string key = *crawl(*initialisedProvider())[3].loadKey;
    // This host offers its side of the extension under the draft id only, so reports arrive only
    // if the plug-in also asks for that one.
    Instance older({.presetLoadId = CLAP_EXT_PRESET_LOAD_COMPAT});
    EXPECT_TRUE(older.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key.c_str()));
    EXPECT_EQ(older.host->presetsLoaded().size(), 1u);
    EXPECT_FALSE(older.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "No Such Preset"));
    EXPECT_EQ(older.host->presetLoadErrors().size(), 1u);

    // This host has nowhere to send a report. Loading must still work, and a refusal shows in the
    // return value alone.
    Instance bare({.presetLoadId = nullptr});
    EXPECT_TRUE(bare.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key.c_str()));
    EXPECT_FALSE(bare.plugin->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/x", key.c_str()));
    // Both instances loaded the same preset and then had one call refused, so a refusal that
    // changed either of them would show here.
    EXPECT_EQ(savedState(*bare.plugin), savedState(*older.plugin));
}

// A null location or key is passed on as null, so a row can leave either of them out.
struct RefusedPreset {
    const char* name;
    std::uint32_t kind;
    const char* location;
    const char* key;
    const char* saying;  // a part of the message that tells the musician what went wrong
};

TEST(PresetLoad, LocationsAndKeysThatNameNoPresetChangeNothingAndSayWhy) {
    // The keys nearly match a real one, with swapped letters, other case or an added blank,
    // because a key must match exactly. The expected fragments carry quotation marks around the
    // key, so the message has to repeat it as the host sent it, blanks included.
    const RefusedPreset cases[] = {
        {"file location", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/home/musician/Acid Line.fxp", "Acid Line", "file"},
        {"file location, no key", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/home/musician/Acid Line.fxp", nullptr, "file"},
        {"unknown location kind", 2, nullptr, "Acid Line", "kind 2"},
        {"unknown key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Acid Lien", "\"Acid Lien\""},
        {"key in other letter case", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "acid line", "\"acid line\""},
        {"key with a trailing blank", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Acid Line ", "\"Acid Line \""},
        {"empty key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "", "\"\""},
        {"no key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr, "load key"},
    };
    Instance instance;
    std::mt19937 random(5);
    // Starts from values far from a fresh instance's, so a refused load that reset or half applied
    // anything would change the saved state.
    scramble(*instance.plugin, random);
    const std::string before = savedState(*instance.plugin);
    const int rescans = instance.host->rescanCalls();
    for (const RefusedPreset& c : cases) {
        // Taken anew for each case, so every refusal must add exactly one error report.
        const std::size_t errors = instance.host->presetLoadErrors().size();
        EXPECT_FALSE(instance.plugin->loadPreset(c.kind, c.location, c.key)) << c.name;
        EXPECT_EQ(savedState(*instance.plugin), before) << c.name;
        ASSERT_EQ(instance.host->presetLoadErrors().size(), errors + 1) << c.name;
        const host::PresetLoadReport report = instance.host->presetLoadErrors().back();
        EXPECT_EQ(report.locationKind, c.kind) << c.name;
        // A null in the table is expected back as no value at all, which is not the same as an
        // empty text.
        EXPECT_EQ(report.location, c.location ? std::optional<std::string>(c.location) : std::nullopt) << c.name;
        EXPECT_EQ(report.loadKey, c.key ? std::optional<std::string>(c.key) : std::nullopt) << c.name;
        EXPECT_NE(report.message.find(c.saying), std::string::npos) << c.name << ": " << report.message;
    }
    // Nothing changed in any of the cases, so the host must not have been asked to read the values
    // again.
    EXPECT_EQ(instance.host->rescanCalls(), rescans);
    EXPECT_TRUE(instance.host->presetsLoaded().empty());
}

}  // namespace
}  // namespace korvane::conformance
