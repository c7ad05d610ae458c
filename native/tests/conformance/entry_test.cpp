// What a host checks when it scans the module: the entry, the factory and its descriptor,
// the extensions and the ports.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

TEST(Entry, OffersOneInstrumentThroughThePluginFactory) {
    const clap_plugin_entry& entry = module().entry();
    EXPECT_TRUE(clap_version_is_compatible(entry.clap_version));
    // The id extends a plausible factory name, so a comparison of the prefix alone would fail
    // here.
    EXPECT_EQ(entry.get_factory("clap.plugin-factory.draft"), nullptr);
    EXPECT_EQ(entry.get_factory(""), nullptr);

    const clap_plugin_factory& factory = module().factory();
    // Fatal, because the checks below rely on index 0 being the only valid one; index 1 is the
    // first beyond the end.
    ASSERT_EQ(factory.get_plugin_count(&factory), 1u);
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, 1), nullptr);
    const clap_plugin_descriptor* desc = factory.get_plugin_descriptor(&factory, 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(desc->clap_version));
    EXPECT_STREQ(desc->id, kPluginId);
    EXPECT_STREQ(desc->name, "Korvane");
    EXPECT_STREQ(desc->vendor, "Tessaline");
    EXPECT_STREQ(desc->version, "0.8.4");
    // These texts need only be present; their content is left open.
    for (const char* text : {desc->url, desc->manual_url, desc->support_url, desc->description})
        EXPECT_NE(text, nullptr);
    std::vector<std::string> features;
    // The list ends with a null pointer. A null list gives an empty vector, so the comparison
    // below fails instead of the loop crashing. The order of the features counts as well.
    for (const char* const* f = desc->features; f != nullptr && *f != nullptr; ++f) features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST(Entry, FactoryCreatesOnlyTheExactIdForACompatibleHost) {
    const clap_plugin_factory& factory = module().factory();
    host::Host host("entry test");
    // The ids vary the letter case, add a trailing space or stop early, so matching must be exact
    // over the whole string.
    for (const char* id : {"co.tessaline.Korvane", "co.tessaline.korvane ", "co.tessaline", ""})
        EXPECT_EQ(factory.create_plugin(&factory, host.clapHost(), id), nullptr) << '"' << id << '"';

    // Only the copy's version changes. With the right id passed below, the version is the sole
    // reason for refusal: CLAP treats versions before 1.0 as incompatible.
    clap_host oldHost = *host.clapHost();
    oldHost.clap_version = {0, 19, 0};
    EXPECT_EQ(factory.create_plugin(&factory, &oldHost, kPluginId), nullptr);

    // Instances side by side share nothing: a value set on one stays off the other.
    Instance a;
    Instance b;
    const clap_id cutoff = paramIdByName(*a.plugin, "Cutoff");
    // The value is read before the change, so the test does not depend on what the default is.
    const std::optional<double> before = b.plugin->value(cutoff);
    host::EventList in;
    host::EventList out;
    in.push(host::paramValueEvent(0, cutoff, 321.0));
    // Neither instance is activated; flush delivers the parameter event without any audio
    // processing.
    a.plugin->flush(in, out);
    EXPECT_EQ(a.plugin->value(cutoff), 321.0);
    EXPECT_EQ(b.plugin->value(cutoff), before);
}

TEST(Entry, ExtensionsAndPortsDescribeAStereoInstrument) {
    Instance instance;
    const host::HostedPlugin& plugin = *instance.plugin;
    const clap_plugin& p = plugin.plugin();
    // These are fatal because the port checks below dereference the pointers.
    ASSERT_NE(plugin.params(), nullptr);
    ASSERT_NE(plugin.state(), nullptr);
    ASSERT_NE(plugin.audioPorts(), nullptr);
    ASSERT_NE(plugin.notePorts(), nullptr);
    // Ids of extensions it does not implement, and near misses, give null. (The GUI has its
    // own test.)
    for (const char* id : {"clap.gui ", "CLAP.GUI", "clap.latency", "clap.tail", "clap.render", "clap.params ",
                           "clap.PARAMS", ""})
        EXPECT_EQ(p.get_extension(&p, id), nullptr) << '"' << id << '"';

    const clap_plugin_audio_ports& audio = *plugin.audioPorts();
    // The flag selects the input side: no audio inputs and one output. The note ports further down
    // are the reverse.
    EXPECT_EQ(audio.count(&p, true), 0u);
    ASSERT_EQ(audio.count(&p, false), 1u);
    clap_audio_port_info audioInfo{};
    // Both out-of-range queries must fail: index 0 on the empty input side, and index 1 just past
    // the only output.
    EXPECT_FALSE(audio.get(&p, 0, true, &audioInfo));
    EXPECT_FALSE(audio.get(&p, 1, false, &audioInfo));
    ASSERT_TRUE(audio.get(&p, 0, false, &audioInfo));
    EXPECT_EQ(audioInfo.channel_count, 2u);
    EXPECT_TRUE(audioInfo.flags & CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_STREQ(audioInfo.port_type, CLAP_PORT_STEREO);
    // In-place processing pairs an output with an input, and there is no input to name.
    EXPECT_EQ(audioInfo.in_place_pair, CLAP_INVALID_ID);
    EXPECT_NE(std::strlen(audioInfo.name), 0u);

    const clap_plugin_note_ports& notes = *plugin.notePorts();
    EXPECT_EQ(notes.count(&p, false), 0u);
    ASSERT_EQ(notes.count(&p, true), 1u);
    clap_note_port_info noteInfo{};
    EXPECT_FALSE(notes.get(&p, 0, false, &noteInfo));
    EXPECT_FALSE(notes.get(&p, 1, true, &noteInfo));
    ASSERT_TRUE(notes.get(&p, 0, true, &noteInfo));
    // Compared for equality rather than by bit, so announcing a further dialect fails as well.
    EXPECT_EQ(noteInfo.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(noteInfo.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
}

}  // namespace
}  // namespace korvane::conformance
