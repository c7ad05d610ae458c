// The plug-in's life in the orders hosts really use: activation and reactivation at other
// rates, start and stop, reset while notes sound, and process calls where a host should not
// make them.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// Runs a plug-in instance through scripted call sequences, then compares its sound after a reset
// and after a reactivation. Each table row is a list of steps that one parameterised test carries
// out in order, on an instance made for that row. The later helpers activate and start an instance
// before they play it, and hand back a loudness or the recorded samples for the tests to compare.
// Performances are random but come from fixed seeds, so two runs can be compared sample by sample.
enum class Step { Activate48k, Activate96k, Deactivate, Start, Stop, Process, PlayNotes, Reset };

struct LifecycleCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of a dump of its bytes.
void PrintTo(const LifecycleCase& c, std::ostream* out) { *out << c.name; }

// Steps run exactly as listed, and the test checks them against that order. Start must follow an
// activation, and PlayNotes needs both, because it expects the performance to succeed. Process may
// stand anywhere that is inactive, or after Start. The last row stops halfway on purpose and
// leaves the teardown to the instance's destructor.
const LifecycleCase kLifecycles[] = {
    {"plain", {Step::Activate48k, Step::Start, Step::PlayNotes, Step::Stop, Step::Deactivate}},
    {"reactivation at another rate",
     {Step::Activate48k, Step::Start, Step::PlayNotes, Step::Stop, Step::Deactivate,
      Step::Activate96k, Step::Start, Step::PlayNotes, Step::Stop, Step::Deactivate,
      Step::Activate48k, Step::Start, Step::Process, Step::Stop, Step::Deactivate}},
    {"process before activation",
     {Step::Process, Step::Activate48k, Step::Start, Step::PlayNotes, Step::Stop, Step::Deactivate}},
    {"process after deactivation",
     {Step::Activate48k, Step::Start, Step::PlayNotes, Step::Stop, Step::Deactivate, Step::Process}},
    {"reset while notes sound",
     {Step::Activate48k, Step::Start, Step::PlayNotes, Step::Reset, Step::Process, Step::Reset,
      Step::Reset, Step::PlayNotes, Step::Stop, Step::Deactivate}},
    {"reset before activation and before start",
     {Step::Reset, Step::Activate48k, Step::Reset, Step::Start, Step::PlayNotes, Step::Stop,
      Step::Deactivate, Step::Reset}},
    {"start and stop again and again",
     {Step::Activate48k, Step::Start, Step::Stop, Step::Start, Step::PlayNotes, Step::Stop,
      Step::Start, Step::Process, Step::Stop, Step::Start, Step::Stop, Step::Deactivate}},
    {"destroyed while processing", {Step::Activate96k, Step::Start, Step::PlayNotes}},
};

class LifecycleTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleTest, EveryCallAnswersAsItsStateRequires) {
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    constexpr std::uint32_t kBlock = 256;
    // One player serves the whole row, across deactivation and a change of rate.
    Player player(plugin, kBlock);
    // Follows activation only, not start and stop. It decides which answer a Process step must
    // get.
    bool active = false;
    // Goes up with each PlayNotes, so a row that plays twice uses seeds 1 and 2 and plays two
    // different performances.
    std::uint32_t seed = 1;
    for (Step step : GetParam().steps) {
        switch (step) {
            case Step::Activate48k:
            case Step::Activate96k:
                ASSERT_TRUE(plugin.activate(step == Step::Activate48k ? 48000.0 : 96000.0, 1, kBlock));
                active = true;
                break;
            case Step::Deactivate:
                plugin.deactivate();
                active = false;
                break;
            case Step::Start: ASSERT_TRUE(plugin.startProcessing()); break;
            case Step::Stop: plugin.stopProcessing(); break;
            case Step::Reset: plugin.reset(); break;
            case Step::Process:
                if (active) {
                    EXPECT_EQ(player.play(4 * kBlock, {kBlock, 0}), "");
                } else {
                    // Refused without touching the buffers.
                    player.block.in.clear();
                    // The marker goes in before the call, so a refused block that still writes
                    // output shows up below.
                    player.block.output.fill(unwrittenMarker());
                    EXPECT_EQ(player.block.run(plugin, kBlock), CLAP_PROCESS_ERROR);
                    // Bit patterns are compared, not floats: a NaN marker would not equal itself,
                    // and 0.0 would pass for -0.0.
                    const std::uint32_t marker = std::bit_cast<std::uint32_t>(unwrittenMarker());
                    for (std::uint32_t c = 0; c < 2; ++c)
                        for (std::uint32_t i = 0; i < kBlock; ++i)
                            ASSERT_EQ(std::bit_cast<std::uint32_t>(player.block.output.channel(c)[i]), marker);
                }
                break;
            case Step::PlayNotes: {
                // Twenty blocks of 256 frames make 5120 frames, with parameter values kept inside
                // their ranges.
                Timeline notes = randomPerformance({}, seed++, 20 * kBlock, ValueChoice::InRange);
                EXPECT_EQ(player.play(notes, 20 * kBlock, {kBlock, 0}), "");
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Conformance, LifecycleTest, ::testing::ValuesIn(kLifecycles),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "reset while notes sound" becomes
                             // "reset_while_notes_sound". Two rows whose names differ only in
                             // punctuation would clash.
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Holds a chord, optionally resets, and reports the loudest sample of the second after.
float loudnessAfterChord(bool reset) {
    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    EXPECT_TRUE(plugin.activate(48000.0, 1, 512));
    EXPECT_TRUE(plugin.startProcessing());
    Player player(plugin, 512);
    Timeline chord;
    for (std::int16_t key : {48, 55, 60, 64})
        chord.add(0, anyEvent(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, 0.8)));
    // Half a second at 48 kHz. The timeline holds no note-off, so without a reset the keys stay
    // down through everything that follows.
    EXPECT_EQ(player.play(chord, 24000), "");
    if (reset) plugin.reset();
    EXPECT_EQ(player.play(48000), "");  // the release dies away
    // Recording starts only now, so the 4800 frames measured, a tenth of a second, leave out the
    // chord's start and the whole release.
    player.recording = true;
    EXPECT_EQ(player.play(4800), "");
    float loudest = 0.0f;
    for (float s : player.left) loudest = std::max(loudest, std::fabs(s));
    return loudest;
}

TEST(Lifecycle, ResetReleasesEveryHeldNote) {
    // The run without a reset proves that the chord would still be sounding at this point. Without
    // it, the silence below could come from a patch that fades by itself.
    EXPECT_GT(loudnessAfterChord(false), 1e-2f);
    EXPECT_LT(loudnessAfterChord(true), 1e-5f);
}

// What a fresh activation plays for the same performance, recorded.
std::vector<float> playAfterActivation(Instance& instance, std::uint32_t seed) {
    // Leaves the instance stopped and deactivated, so the same instance can be passed in again.
    host::HostedPlugin& plugin = *instance.plugin;
    EXPECT_TRUE(plugin.activate(48000.0, 1, 512));
    EXPECT_TRUE(plugin.startProcessing());
    Player player(plugin, 512);
    player.recording = true;
    Timeline performance = randomPerformance({}, seed, 48000, ValueChoice::InRange);
    EXPECT_EQ(player.play(performance, 48000), "");
    plugin.stopProcessing();
    plugin.deactivate();
    return player.left;
}

TEST(Lifecycle, ReactivationStartsFromSilenceWithTheInstancesValues) {
    // Echo and reverb keep the earlier notes' sound in their buffers unless reactivation
    // really starts from scratch.
    auto patch = [](Instance& instance) {
        // Flushed before the first activation, so the values have to survive each activation that
        // follows.
        host::EventList in;
        host::EventList out;
        for (const auto& [name, value] : {std::pair{"Delay", 0.6}, {"Reverb", 0.5}, {"Cutoff", 5000.0}})
            in.push(host::paramValueEvent(0, paramIdByName(*instance.plugin, name), value));
        instance.plugin->flush(in, out);
    };
    Instance fresh;
    patch(fresh);
    const std::vector<float> expected = playAfterActivation(fresh, 21);

    Instance reused;
    patch(reused);
    // Seed 22 fills the buffers with other notes than seed 21, so any sound left over would alter
    // the next recording.
    playAfterActivation(reused, 22);
    // Compares every sample exactly, with no tolerance. That works because both recordings use the
    // same seed, rate and patch.
    EXPECT_EQ(playAfterActivation(reused, 21), expected);
}

}  // namespace
}  // namespace korvane::conformance
