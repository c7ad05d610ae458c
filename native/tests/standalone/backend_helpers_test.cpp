// What the backends share: the API registry's choice, MIDI port names, the lookup of saved
// names and the MIDI message length by status byte.

#include <gtest/gtest.h>

#include "standalone/audio_api_registry.h"
#include "standalone/midi_message.h"
#include "standalone/midi_port_naming.h"
#include "standalone/named_lookup.h"

namespace korvane::testing {
namespace {

using standalone::AudioApiEntry;

// Checks the small lookups the audio and MIDI backends rely on: picking an audio API, naming MIDI
// ports, finding a saved entry and telling a message's length. This helper makes registry entries
// with a fixed availability and no factory, so the tests never open a device.
AudioApiEntry api(const char* id, bool available) {
    return {id, id, [available] { return available; }, nullptr};
}

TEST(AudioApiRegistry, ListsTheAvailableFirstAndChoosesByIdWithAFallback) {
    const standalone::AudioApiRegistry registry = {api("first", true), api("off", false), api("on", true)};
    std::vector<std::string> listed;
    // Available entries come first and each group keeps its registry order, so "off" moves behind
    // "on".
    for (const AudioApiEntry* entry : standalone::listAudioApis(registry)) listed.push_back(entry->id);
    EXPECT_EQ(listed, (std::vector<std::string>{"first", "on", "off"}));
    EXPECT_EQ(standalone::chooseAudioApi(registry, "on")->id, "on");
    EXPECT_EQ(standalone::chooseAudioApi(registry, "unknown")->id, "first");
    // An API that is known but unavailable is treated like an unknown one: the first available
    // entry takes its place.
    EXPECT_EQ(standalone::chooseAudioApi(registry, "off")->id, "first");
    EXPECT_EQ(standalone::chooseAudioApi({}, "on"), nullptr);
    EXPECT_EQ(standalone::createAudioBackend(registry, "on"), nullptr) << "an entry without factory";
}

// Ids count from 1 within each name, while the legacy name carries the position among all ports.
// The last port is therefore "USB MIDI#3" by that count but "USB MIDI 3" by its index.
TEST(MidiPortNaming, SameProductNamesCountedPerName) {
    const std::vector<standalone::MidiPortInfo> ports =
        standalone::nameMidiPorts({"USB MIDI", "Keys", "USB MIDI", "USB MIDI"});
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].id, "USB MIDI#1");
    EXPECT_EQ(ports[0].name, "USB MIDI");
    EXPECT_EQ(ports[0].legacyName, "USB MIDI 0");
    EXPECT_EQ(ports[1].id, "Keys#1");
    EXPECT_EQ(ports[2].id, "USB MIDI#2");
    EXPECT_EQ(ports[2].name, "USB MIDI (2)");
    EXPECT_EQ(ports[3].name, "USB MIDI (3)");
    EXPECT_EQ(ports[3].legacyName, "USB MIDI 3");
    EXPECT_EQ(ports[3].deviceIndex, 3u);
}

TEST(NamedLookup, IdThenLegacyNameThenName) {
    struct Entry {
        std::string id, name, legacyName;
    };
    // "Shared" is a name, a legacy name and an id, in three different entries. The id wins
    // although it comes last, and without that entry the legacy name at index 1 beats the name at
    // index 0.
    const std::vector<Entry> entries = {{"a", "Shared", "old"}, {"b", "b-name", "Shared"}, {"Shared", "x", "y"}};
    EXPECT_EQ(standalone::findByIdOrName(entries, "Shared"), 2);
    EXPECT_EQ(standalone::findByIdOrName(std::vector<Entry>(entries.begin(), entries.begin() + 2), "Shared"), 1);
    EXPECT_EQ(standalone::findByIdOrName(entries, "old"), 0);
    EXPECT_EQ(standalone::findByIdOrName(entries, "none"), -1);
}

TEST(MidiMessageLength, ByStatusByte) {
    // The values sit at the edges of each range. A length of 0 marks bytes that start no message
    // of fixed length: data bytes and the system exclusive bytes 0xF0 and 0xF7.
    const std::pair<int, std::uint32_t> cases[] = {
        {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xBF, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
        {0xEF, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 1}, {0xF6, 1}, {0xF7, 0},
        {0xF8, 1}, {0xFE, 1}, {0xFF, 1}};
    for (const auto& [status, length] : cases)
        EXPECT_EQ(standalone::midiMessageLength(std::uint8_t(status)), length) << std::hex << status;
}

}  // namespace
}  // namespace korvane::testing
