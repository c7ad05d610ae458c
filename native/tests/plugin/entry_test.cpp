// The entry, the factory and its descriptor, the lifecycle callbacks, the extension lookup and
// the two port extensions, all through the records a host sees.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"

namespace korvane::testing {
namespace {

const clap_plugin_factory_t& factory() {
    return *static_cast<const clap_plugin_factory_t*>(
        clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

TEST(Entry, AnswersThePluginAndPresetDiscoveryFactories) {
    EXPECT_EQ(clap_entry.clap_version.major, 1u);
    EXPECT_EQ(clap_entry.clap_version.minor, 2u);
    EXPECT_EQ(clap_entry.clap_version.revision, 10u);
    EXPECT_TRUE(clap_entry.init("/any/path/Korvane.clap"));
    // The ids are spelled out, so the test pins the text a host sends and not whatever the
    // header's macros expand to.
    const void* plugins = clap_entry.get_factory("clap.plugin-factory");
    const void* presets = clap_entry.get_factory("clap.preset-discovery-factory/2");
    EXPECT_NE(plugins, nullptr);
    EXPECT_NE(presets, nullptr);
    EXPECT_NE(presets, plugins);
    // Hosts from before the final interface ask under the draft's id.
    EXPECT_EQ(clap_entry.get_factory("clap.preset-discovery-factory/draft-2"), presets);
    // Among these are near misses: a trailing space, other case, a missing version suffix and
    // another draft number. A lookup that compares prefixes or ignores case would fail here.
    for (const char* id : {"clap.plugin-factory ", "CLAP.PLUGIN-FACTORY", "clap.preset-discovery-factory",
                           "clap.preset-discovery-factory/draft-1", "clap.preset-discovery-factory/2 ", ""})
        EXPECT_EQ(clap_entry.get_factory(id), nullptr) << id;
    EXPECT_EQ(clap_entry.get_factory(nullptr), nullptr);
    clap_entry.deinit();
}

TEST(Factory, ListsOneDescriptor) {
    EXPECT_EQ(factory().get_plugin_count(&factory()), 1u);
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 1), nullptr);
    const clap_plugin_descriptor_t* desc = factory().get_plugin_descriptor(&factory(), 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->id, "co.tessaline.korvane");
    EXPECT_STREQ(desc->name, "Korvane");
    EXPECT_STREQ(desc->vendor, "Tessaline");
    EXPECT_STREQ(desc->version, "0.8.4");
    EXPECT_STREQ(desc->description,
                 "A free 90s rave synth: supersaw, hoover, acid, an arpeggiator that breathes, "
                 "a sample layer and effects.");
    EXPECT_NE(std::string(desc->url), "");
    EXPECT_STREQ(desc->manual_url, desc->url);
    EXPECT_STREQ(desc->support_url, desc->url);
    EXPECT_TRUE(clap_version_is_compatible(desc->clap_version));
    std::vector<std::string> features;
    // The feature list ends with a null pointer. Comparing it as a vector checks the order and the
    // number of entries as well as their text.
    for (const char* const* f = desc->features; *f != nullptr; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST(Factory, CreatesOnlyKorvaneForCompatibleHosts) {
    host::Host host("korvane plug-in tests");
    // A copy of the host record with another CLAP version; it still leads to the same host.
    clap_host_t record = *host.clapHost();
    struct Case {
        const char* id;
        std::uint32_t hostMajor;
        bool created;
    };
    // Host major 0 is refused while 1 and 2 are accepted, so a newer major does not stop creation.
    // The ids must match exactly: other case fails, and so do one letter more and one letter less,
    // which would slip past a prefix comparison in one direction or the other.
    for (const Case& c : {Case{"co.tessaline.korvane", 1, true},
                          Case{"co.tessaline.korvane", 2, true},
                          Case{"co.tessaline.korvane", 0, false},
                          Case{"co.tessaline.Korvane", 1, false},
                          Case{"CO.TESSALINE.KORVANE", 1, false},
                          Case{"co.tessaline.korvanex", 1, false},
                          Case{"co.tessaline.korvan", 1, false},
                          Case{"", 1, false}}) {
        record.clap_version.major = c.hostMajor;
        const clap_plugin_t* plugin = factory().create_plugin(&factory(), &record, c.id);
        EXPECT_EQ(plugin != nullptr, c.created) << c.id << " major " << c.hostMajor;
        if (plugin == nullptr) continue;
        // Pointer equality: the instance carries the factory's own descriptor, not a copy.
        EXPECT_EQ(plugin->desc, factory().get_plugin_descriptor(&factory(), 0));
        // init has not run here, so destroy must also cope with a plug-in that was only created.
        plugin->destroy(plugin);
    }
    EXPECT_TRUE(host.extensionQueries().empty()) << "creation must not call the host";
}

TEST(Instance, InitLooksUpTheHostExtensionsItUses) {
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    // Checks the order and that each id is asked for once; a further lookup added to init breaks
    // this line.
    EXPECT_EQ(host.extensionQueries(), (std::vector<std::string>{"clap.params", "clap.state"}));
    EXPECT_NE(handle.instance().hostParams(), nullptr);

    // This host offers neither extension. The InProcessPlugin constructor throws when init fails,
    // so getting past it shows that both are optional.
    host::Host bare("bare host", {.params = false, .state = false});
    InProcessPlugin tolerated(bare);
    EXPECT_EQ(tolerated.instance().hostParams(), nullptr);
}

// Several ids in the second list differ from real ones only by a trailing space, case or a missing
// version. "clap.timer-support " has the trailing space, so it is refused even where the extension
// itself is offered.
TEST(Instance, AnswersItsExtensionsAndNothingElse) {
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    const clap_plugin_t* plugin = &handle.plugin();
    for (const char* id : {"clap.audio-ports", "clap.note-ports", "clap.params", "clap.state",
                           "clap.preset-load/2"})
        EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
    EXPECT_EQ(plugin->get_extension(plugin, "clap.preset-load.draft/2"),
              plugin->get_extension(plugin, "clap.preset-load/2"));
    // "clap.gui" is answered everywhere, and "clap.timer-support" and "clap.posix-fd-support"
    // where the faceplate runs on the host's loop; the faceplate's tests look at them.
    for (const char* id : {"clap.latency", "clap.tail", "clap.render", "clap.timer-support ",
                           "clap.note-name", "clap.params ", "CLAP.STATE",
                           "clap.audio-ports-config", "clap.preset-load", ""})
        EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << id;
}

TEST(Instance, PortsAreOneStereoOutputAndOneNoteInput) {
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    const clap_plugin_t* plugin = &handle.plugin();
    const auto& audio = *static_cast<const clap_plugin_audio_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    EXPECT_EQ(audio.count(plugin, true), 0u);
    EXPECT_EQ(audio.count(plugin, false), 1u);
    clap_audio_port_info_t audioInfo{};
    // The third argument is true for the input side. The two refusals cover the side with no ports
    // and the first index past the single output.
    EXPECT_FALSE(audio.get(plugin, 0, true, &audioInfo));
    EXPECT_FALSE(audio.get(plugin, 1, false, &audioInfo));
    ASSERT_TRUE(audio.get(plugin, 0, false, &audioInfo));
    EXPECT_EQ(audioInfo.id, 0u);
    EXPECT_STREQ(audioInfo.name, "Output");
    EXPECT_EQ(audioInfo.flags, std::uint32_t(CLAP_AUDIO_PORT_IS_MAIN));
    EXPECT_EQ(audioInfo.channel_count, 2u);
    EXPECT_STREQ(audioInfo.port_type, "stereo");
    // Without an input port there is no buffer to share for in-place processing.
    EXPECT_EQ(audioInfo.in_place_pair, CLAP_INVALID_ID);

    const auto& notes = *static_cast<const clap_plugin_note_ports_t*>(
        plugin->get_extension(plugin, CLAP_EXT_NOTE_PORTS));
    EXPECT_EQ(notes.count(plugin, true), 1u);
    EXPECT_EQ(notes.count(plugin, false), 0u);
    clap_note_port_info_t noteInfo{};
    // For notes the sides are reversed: index 0 exists on the input side only.
    EXPECT_FALSE(notes.get(plugin, 0, false, &noteInfo));
    EXPECT_FALSE(notes.get(plugin, 1, true, &noteInfo));
    ASSERT_TRUE(notes.get(plugin, 0, true, &noteInfo));
    EXPECT_EQ(noteInfo.id, 0u);
    EXPECT_EQ(noteInfo.supported_dialects,
              std::uint32_t(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(noteInfo.preferred_dialect, std::uint32_t(CLAP_NOTE_DIALECT_CLAP));
    EXPECT_STREQ(noteInfo.name, "Notes");
}

// Follows the call order CLAP prescribes: activate, start_processing, process, stop_processing,
// deactivate. The engine pointer is null before and after activation, and process then has to
// answer with an error.
TEST(Instance, LifecycleBuildsTheEngineOnlyWhileActive) {
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    const clap_plugin_t* plugin = &handle.plugin();
    host::ProcessBlock block(2, kMaxFrames);
    EXPECT_EQ(block.run(handle, 64), CLAP_PROCESS_ERROR) << "process before activation";
    EXPECT_EQ(handle.instance().engine(), nullptr);

    // The fractional rate shows that sample rates need not be whole numbers. ASSERT ends the test
    // on failure, since the later steps need an active plug-in.
    ASSERT_TRUE(handle.activate(44100.5, 1, kMaxFrames));
    ASSERT_NE(handle.instance().engine(), nullptr);
    EXPECT_TRUE(plugin->start_processing(plugin));
    EXPECT_EQ(block.run(handle, 64), CLAP_PROCESS_CONTINUE);
    plugin->stop_processing(plugin);
    plugin->on_main_thread(plugin);
    handle.deactivate();
    EXPECT_EQ(handle.instance().engine(), nullptr);
    EXPECT_EQ(block.run(handle, 64), CLAP_PROCESS_ERROR) << "process after deactivation";
}

TEST(Instance, RefusesSampleRatesThatCannotMakeSound) {
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    host::ProcessBlock block(2, kMaxFrames);
    // 0.4 is positive but less than one sample per second, and NaN makes ordered comparisons
    // false, so a plain rate <= 0 test would let both through. The same handle is tried again
    // after each refusal, so a failed activation must leave it inactive and usable.
    for (double rate : {0.0, 0.4, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(handle.activate(rate, 1, kMaxFrames)) << rate;
        EXPECT_EQ(block.run(handle, 64), CLAP_PROCESS_ERROR) << rate;
    }
}

}  // namespace
}  // namespace korvane::testing
