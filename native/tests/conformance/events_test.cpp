// Host events as hosts really send them: consistent and inconsistent note streams, MIDI,
// parameter events at exact frames, events of other event spaces, and transports with and
// without a tempo.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// At this rate a block of 480 frames lasts 10 ms.
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 480;

// What should be heard a second after the events, with the default patch (no echo or reverb,
// a 0.3 s release).
enum class Afterwards { Sounding, Silent, Anything };

struct NoteCase {
    const char* name;
    std::vector<AnyEvent> events;  // sent in this order, 10 ms apart
    Afterwards afterwards;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of raw
// bytes.
void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.name; }

// The event time stays 0 in these helpers, because Timeline::pushBlock sets it when the event is
// sent.
AnyEvent on(std::int16_t key, std::int16_t channel = 0, double velocity = 0.8) {
    return anyEvent(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, velocity, channel));
}
AnyEvent off(std::int16_t key, std::int16_t channel = 0) {
    return anyEvent(host::noteEvent(CLAP_EVENT_NOTE_OFF, 0, key, 0.0, channel));
}
AnyEvent choke(std::int16_t key, std::int16_t channel = 0) {
    return anyEvent(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, key, 0.0, channel));
}
AnyEvent midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    return anyEvent(host::midiEvent(0, status, data1, data2));
}
// Only the type changes; the body stays that of the event passed in. The table uses this to send a
// note off's contents under another type.
AnyEvent typed(AnyEvent event, std::uint16_t type) {
    event.header.type = type;
    return event;
}

// The table fixes the matching rules. An off or choke must match the key but not the channel, and
// key -1 matches every key. A repeated note on needs as many offs: two ons and one off still
// sound. All notes off on one MIDI channel also ends notes on another. The seventeen held keys are
// one more than the 16 voices. Names must stay distinct after caseName has replaced their
// punctuation.
const NoteCase kNoteCases[] = {
    {"held note", {on(60)}, Afterwards::Sounding},
    {"note on and off", {on(60), off(60)}, Afterwards::Silent},
    {"lowest and highest keys", {on(0), on(127)}, Afterwards::Sounding},
    {"off for a key never played", {off(64)}, Afterwards::Silent},
    {"off for another key leaves the held one", {on(60), off(64)}, Afterwards::Sounding},
    {"choke releases", {on(60), choke(60)}, Afterwards::Silent},
    {"choke for a key never played", {on(60), choke(61)}, Afterwards::Sounding},
    {"choke with wildcard key on one channel", {on(60, 1), choke(-1, 3)}, Afterwards::Silent},
    {"repeated note on, one off", {on(60), on(60), off(60)}, Afterwards::Sounding},
    {"repeated note on, two offs", {on(60), on(60), off(60), off(60)}, Afterwards::Silent},
    {"off with wildcard key", {on(60), on(64), on(67), off(-1)}, Afterwards::Silent},
    {"off with wildcard key and channel", {on(60, 2), on(64, 9), off(-1, -1)}, Afterwards::Silent},
    {"choke with wildcard key", {on(48), on(72), choke(-1)}, Afterwards::Silent},
    {"off on another channel", {on(60, 0), off(60, 5)}, Afterwards::Silent},
    {"off with wildcard channel", {on(60, 4), off(60, -1)}, Afterwards::Silent},
    {"note on with wildcard key", {on(-1)}, Afterwards::Silent},
    {"notes beyond the keyboard", {on(128), on(1000), on(32767), midi(0x90, 200, 100)}, Afterwards::Silent},
    {"note on with velocity 0", {on(60), on(60, 0, 0.0)}, Afterwards::Silent},
    {"seventeen held keys", {on(40), on(41), on(42), on(43), on(44), on(45), on(46), on(47),
                             on(48), on(49), on(50), on(51), on(52), on(53), on(54), on(55), on(56)},
     Afterwards::Sounding},
    {"note end and expression from a confused host",
     {on(60), typed(off(60), CLAP_EVENT_NOTE_END), typed(off(60), CLAP_EVENT_NOTE_EXPRESSION)},
     Afterwards::Sounding},
    {"MIDI note on", {midi(0x90, 60, 100)}, Afterwards::Sounding},
    {"MIDI note on and off", {midi(0x93, 60, 100), midi(0x83, 60, 0)}, Afterwards::Silent},
    {"MIDI note on with velocity 0 releases", {midi(0x90, 60, 100), midi(0x90, 60, 0)}, Afterwards::Silent},
    {"MIDI off on another channel", {midi(0x90, 60, 100), midi(0x8F, 60, 40)}, Afterwards::Silent},
    {"MIDI all notes off", {midi(0x90, 60, 100), midi(0x91, 64, 100), midi(0xB0, 123, 0)}, Afterwards::Silent},
    {"MIDI all sound off", {midi(0x90, 60, 100), midi(0xB5, 120, 0)}, Afterwards::Silent},
    {"sustain pedal does not hold notes", {midi(0xB0, 64, 127), midi(0x90, 60, 100), midi(0x80, 60, 0)},
     Afterwards::Silent},
    {"bend, pressure and program change leave notes alone",
     {midi(0x90, 60, 100), midi(0xE0, 0, 127), midi(0xD0, 90, 0), midi(0xC0, 5, 0), midi(0xA0, 60, 80)},
     Afterwards::Sounding},
    {"MIDI with out-of-range data bytes", {midi(0x90, 255, 255), midi(0x80, 200, 0), midi(0xF0, 1, 2)},
     Afterwards::Anything},
    {"mixed dialects", {on(60), midi(0x80, 60, 0), midi(0x90, 62, 90), off(62)}, Afterwards::Silent},
};

class NoteEventsTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteEventsTest, NotesSoundAndStopAsTheEventsSay) {
    const NoteCase& c = GetParam();
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    // Activation must come before processing starts, and its largest block must cover what the
    // Player sends, here kBlock for both.
    ASSERT_TRUE(plugin.activate(kRate, 1, kBlock));
    ASSERT_TRUE(plugin.startProcessing());
    Player player(plugin, kBlock);
    Timeline timeline;
    // Events land at frames 7, 487, 967 and so on: one per block, and off the block boundary. Even
    // the seventeenth, at 7687, leaves over 40000 frames before the second is up.
    for (std::size_t i = 0; i < c.events.size(); ++i) timeline.add(std::int64_t(i) * 480 + 7, c.events[i]);
    ASSERT_EQ(player.play(timeline, std::int64_t(kRate)), "");
    // Recording starts only now, after the release has had time to end, so the level is measured
    // over the next 4800 frames, or 100 ms.
    player.recording = true;
    ASSERT_EQ(player.play(4800), "");
    float loudest = 0.0f;
    for (const std::vector<float>* channel : {&player.left, &player.right})
        for (float s : *channel) loudest = std::max(loudest, std::fabs(s));
    // The two thresholds lie far apart, so a level between them, such as 1e-3, fails in both the
    // sounding and the silent case.
    switch (c.afterwards) {
        case Afterwards::Sounding: EXPECT_GT(loudest, 1e-2f); break;
        case Afterwards::Silent: EXPECT_LT(loudest, 1e-5f); break;
        case Afterwards::Anything: break;
    }
}

// Test names may hold only letters, digits and underscores, so "held note" becomes "held_note".
// The cast matters because isalnum is undefined for negative char values.
std::string caseName(const char* text) {
    std::string name;
    for (const char* p = text; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Conformance, NoteEventsTest, ::testing::ValuesIn(kNoteCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Two instances play the same chord; in the second block one gets an event at frame k and
// the other at a later frame (or none). The outputs must agree exactly before k and differ
// from k on.
struct TimingCase {
    const char* name;
    const char* param;  // the parameter changed, or null for a note
    // Unused when param is null.
    double value;
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

// A value here must change the sound of the default patch within 200 frames, or the test finds no
// effect.
const TimingCase kTimingCases[] = {
    {"note on", nullptr, 0.0},
    {"cutoff", "Cutoff", 60.0},
    {"supersaw level", "Supersaw", 0.0},
    {"acid filter", "Acid Filter", 1.0},
    {"mono switch", "Mono", 1.0},
};

AnyEvent timingEvent(const host::HostedPlugin& plugin, const TimingCase& c) {
    // Key 79 is not in the held chord, so this adds a note instead of repeating one.
    if (c.param == nullptr) return on(79, 0, 1.0);
    return anyEvent(host::paramValueEvent(0, paramIdByName(plugin, c.param), c.value));
}

class SampleAccuracyTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SampleAccuracyTest, EventsTakeEffectAtTheirFrameInsideTheBlock) {
    constexpr std::uint32_t kLong = 1024;
    // The frames cover the start, the middle and a late part of the block. The last, moved by 200,
    // is 977 and still fits in 1024.
    for (std::uint32_t frame : {1u, 200u, 777u}) {
        std::vector<float> outputs[2];
        for (int variant = 0; variant < 2; ++variant) {
            // A fresh instance per variant gives both the same starting state, without which exact
            // comparison would mean nothing.
            Instance instance;
            host::HostedPlugin& plugin = *instance.plugin;
            ASSERT_TRUE(plugin.activate(kRate, 1, kLong));
            ASSERT_TRUE(plugin.startProcessing());
            Player player(plugin, kLong);
            Timeline timeline;
            for (std::int16_t key : {48, 52, 55})
                timeline.add(0, on(key));
            // The other variant gets the event 200 frames later, in the same block.
            timeline.add(kLong + frame + (variant == 1 ? 200 : 0), timingEvent(plugin, GetParam()));
            // The first block only gets the chord going. The event falls in the second, so index i
            // of the recording is frame i inside that block.
            ASSERT_EQ(player.play(timeline, kLong, {kLong, 0}), "");
            player.recording = true;
            ASSERT_EQ(player.play(timeline, kLong, {kLong, 0}), "");
            outputs[variant] = player.left;
        }
        const std::vector<float>& early = outputs[0];
        const std::vector<float>& late = outputs[1];
        // Samples must be exactly equal up to the event; a change applied at the start of the
        // block would show here.
        for (std::uint32_t i = 0; i < frame; ++i)
            ASSERT_EQ(early[i], late[i]) << "changed at frame " << i << " before the event at " << frame;
        bool differs = false;
        // The window ends where the other variant gets its event, so in it only the early one has
        // changed. One differing sample is enough.
        for (std::uint32_t i = frame; i < std::min(frame + 200, kLong); ++i) differs |= early[i] != late[i];
        EXPECT_TRUE(differs) << "no effect within 200 frames of the event at " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Conformance, SampleAccuracyTest, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Plays a held chord with echo and arpeggiator on, giving every block the transport the
// callback makes, and returns the output.
template <typename MakeTransport>
std::vector<float> playWithTransport(MakeTransport transportFor, std::vector<AnyEvent> extra = {}) {
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    host::EventList in;
    host::EventList out;
    // Both parameters are flushed before activation, so they are in place from the first frame.
    // Echo and arpeggiator are what make the tempo audible.
    for (const auto& [name, value] : {std::pair{"Arp", 1.0}, {"Delay", 0.5}})
        in.push(host::paramValueEvent(0, paramIdByName(plugin, name), value));
    plugin.flush(in, out);
    // EXPECT is used because the fatal ASSERT macros cannot return from a function that yields a
    // value.
    EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
    EXPECT_TRUE(plugin.startProcessing());
    Player player(plugin, kBlock);
    Timeline timeline;
    for (std::int16_t key : {57, 60, 64}) timeline.add(0, on(key));
    for (const AnyEvent& e : extra) timeline.add(100, e);
    player.recording = true;
    // One hundred blocks of 480 frames make one second. Playing them one by one lets the transport
    // change at each block.
    for (int block = 0; block < 100; ++block) {
        const std::optional<clap_event_transport> transport = transportFor(block);
        // Set for every block, since the player's block object is reused and would otherwise keep
        // the previous transport.
        player.block.hasTransport = transport.has_value();
        if (transport) player.block.transport = *transport;
        EXPECT_EQ(player.play(timeline, kBlock, {kBlock, 0}), "");
    }
    return player.left;
}

clap_event_transport garbageTransport(std::uint32_t flags, double tempo) {
    clap_event_transport t;
    std::memset(&t, 0xA5, sizeof t);  // every field holds garbage...
    // The header is restored from a proper transport, so the plug-in still recognises the event
    // and only the payload is garbage.
    t.header = host::tempoTransport(0).header;
    t.flags = flags;  // ...except the flags
    // The tempo field holds the given tempo when the flags say it is there, and otherwise a
    // believable one that must not be used.
    t.tempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) ? tempo : 97.0;
    return t;
}

TEST(Transport, OnlyTheFlaggedTempoIsRead) {
    const auto none = [](int) { return std::optional<clap_event_transport>(); };
    const std::vector<float> withoutTransport = playWithTransport(none);
    // No transport and a transport without a tempo both leave the engine at 120.
    EXPECT_EQ(playWithTransport([](int) { return std::optional(garbageTransport(0, 0)); }), withoutTransport);
    // A flagged tempo of 120 must match the run without a transport sample for sample.
    EXPECT_EQ(playWithTransport([](int) { return std::optional(host::tempoTransport(120)); }), withoutTransport);
    // A flagged tempo changes the sound, and nothing else in the transport does.
    const std::vector<float> at140 = playWithTransport([](int) { return std::optional(host::tempoTransport(140)); });
    // The comparisons with at140 prove something only if 140 sounds different from the default.
    EXPECT_NE(at140, withoutTransport);
    EXPECT_EQ(playWithTransport([](int) {
                  return std::optional(garbageTransport(CLAP_TRANSPORT_HAS_TEMPO, 140));
              }),
              at140);
    // A transport given only now and then keeps the last tempo in between.
    EXPECT_EQ(playWithTransport([](int block) {
                  // Block 0 carries the tempo, so 140 applies from the start; blocks 1 and 2 then
                  // go without, block 3 has it again, and so on.
                  return block % 3 == 0 ? std::optional(host::tempoTransport(140)) : std::nullopt;
              }),
              at140);
}

TEST(Transport, ChangingAndAbsurdTemposStayClean) {
    // Every block a new tempo, from a crawl to a blur, then values no host should send.
    const double absurd[] = {0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1e-9, 1e9, 1e300};
    // The returned audio is not needed, because playWithTransport already expects a faultless
    // result from every block.
    playWithTransport([&](int block) {
        // Tempos rise from 20 to 415 over blocks 0 to 79. The last 20 blocks cycle through the
        // seven absurd values, so each occurs at least twice.
        const double tempo = block < 80 ? 20.0 + 5.0 * block : absurd[block % std::size(absurd)];
        return std::optional(host::tempoTransport(tempo));
    });
}

TEST(EventSpaces, EventsOfAnotherSpaceAreIgnored) {
    auto play = [](bool foreign) {
        Instance instance;
        host::HostedPlugin& plugin = *instance.plugin;
        EXPECT_TRUE(plugin.activate(kRate, 1, kBlock));
        EXPECT_TRUE(plugin.startProcessing());
        const clap_id cutoff = paramIdByName(plugin, "Cutoff");
        Player player(plugin, kBlock);
        Timeline timeline;
        timeline.add(0, on(60));
        if (foreign) {
            // If honoured, these would move the cutoff, add a note and end the held one, so
            // obeying them should show in the value or the audio.
            std::vector<AnyEvent> events = {anyEvent(host::paramValueEvent(0, cutoff, 100.0)), on(72), off(60),
                                            midi(0xB0, 123, 0)};
            for (AnyEvent& e : events) {
                // CLAP's own events use space 0; with any other id, the familiar type numbers must
                // not be read as core events.
                e.header.space_id = 0x4B56;
                timeline.add(300, e);
            }
        }
        // Read before playing, so the check afterwards catches a parameter change even if it were
        // inaudible.
        const std::optional<double> before = plugin.value(cutoff);
        player.recording = true;
        EXPECT_EQ(player.play(timeline, 10 * kBlock), "");
        EXPECT_EQ(plugin.value(cutoff), before);
        return player.left;
    };
    // Both runs start from a new instance and play the same note, so the recordings must match
    // exactly.
    EXPECT_EQ(play(true), play(false));
}

}  // namespace
}  // namespace korvane::conformance
