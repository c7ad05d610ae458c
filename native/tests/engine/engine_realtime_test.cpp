// The audio path under load and under abuse: no allocation whatever the host sends, and
// finite output for any input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/synth_engine.h"
#include "engine_test_support.h"
#include "alloc_counter.h"

namespace korvane {
namespace {

using testing::EngineHarness;
using testing::noteOffEvent;
using testing::noteOnEvent;
using testing::paramEvent;
using testing::tempoEvent;

// The extremes of int serve as keys and as event indexes. Arithmetic on them before a range check,
// such as kIntMax + 12, would overflow.
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Dense playing: all 128 keys and keys no keyboard has, more distinct keys than any held list
// keeps, parameter and tempo changes, mono and arpeggiator switched on and off.
std::vector<EngineEvent> denseBlock(int block, std::mt19937& rng) {
    std::vector<EngineEvent> events;
    std::uniform_int_distribution<int> time(0, 511);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Three blocks press and the fourth releases, so keys are often pressed again with no off in
    // between.
    const bool pressing = block % 4 != 3;
    for (int key = 0; key < 128; ++key)
        events.push_back(pressing ? noteOnEvent(key, unit(rng), time(rng))
                                  : noteOffEvent(key, time(rng)));
    for (int key : {-1, 128, 1000, kIntMin, kIntMax})
        events.push_back(pressing ? noteOnEvent(key, 0.9, time(rng)) : noteOffEvent(key));
    // Block 5, 15 and so on add 300 distinct keys at once. No block sends offs for them, so they
    // remain pressed from the host's side.
    if (block % 10 == 5)
        for (int key = 10000; key < 10300; ++key) events.push_back(noteOnEvent(key, 0.5));
    // Picks any parameter and a value spread evenly over its own range.
    for (int i = 0; i < 8; ++i) {
        const int index = std::uniform_int_distribution<int>(0, kParamCount - 1)(rng);
        const ParamInfo& p = kParams[index];
        events.push_back({time(rng), EngineEventType::ParamChange, index,
                          p.minValue + unit(rng) * (p.maxValue - p.minValue)});
    }
    events.push_back(paramEvent("macro1", unit(rng)));
    events.push_back(paramEvent("macro3", unit(rng)));
    // Mono flips every 20 blocks and the arpeggiator every 10, so these events go through all four
    // combinations in 40 blocks, ten times in the 400-block run.
    events.push_back(paramEvent("mono", (block / 20) % 2));
    events.push_back(paramEvent("arp_on", (block / 10) % 2));
    events.push_back(paramEvent("arp_rate", 3.0));
    events.push_back(tempoEvent(60.0 + 120.0 * unit(rng), time(rng)));
    return events;
}

TEST(EngineRealtime, RenderingAllocatesNothingWhateverTheHostSends) {
    EngineHarness h;
    std::mt19937 rng(20240611);
    std::vector<float> left(512);
    std::vector<float> right(512);
    std::uint64_t allocations = 0;
    int soundingBlocks = 0;
    for (int block = 0; block < 400; ++block) {
        // Built before the scope opens, since the vector's own allocations would otherwise be
        // counted against the render.
        const std::vector<EngineEvent> events = denseBlock(block, rng);
        {
            const korvane::testing::AllocationScope scope;
            h.engine.render(left.data(), right.data(), 512, events.data(),
                            static_cast<int>(events.size()));
            allocations += scope.count();
        }
        soundingBlocks += h.soundingVoices() > 0;
    }
    EXPECT_EQ(allocations, 0u);
    // Guards against passing with a silent engine. Only 300 of the 400 blocks press keys, so more
    // than 300 sounding blocks means that voices also last through at least one release block.
    EXPECT_GT(soundingBlocks, 300);
}

double badValue(std::mt19937& rng) {
    static constexpr double kValues[] = {
        std::numeric_limits<double>::quiet_NaN(),   std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),   1e30,
        -1e30,                                      1e300,
        std::numeric_limits<double>::denorm_min(),  -0.0};
    // Two draws in three give a plain value from -2 to 2, and the third takes one from the table.
    // There 1e300 is too large for a float, while 1e30 fits in one but its square does not.
    if (rng() % 3 != 0) return std::uniform_real_distribution<double>(-2.0, 2.0)(rng);
    return kValues[rng() % std::size(kValues)];
}

int badIndex(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return kIntMin;
        case 1: return kIntMax;
        // Reinterprets 32 random bits as an int, so about half of these are negative.
        case 2: return static_cast<int>(rng());
        // Straddles both ends of the 0 to 127 key range.
        default: return std::uniform_int_distribution<int>(-5, 140)(rng);
    }
}

TEST(EngineRealtime, BadInputGivesFiniteOutput) {
    // One engine lives through all the blocks, so a NaN left in its state by one block can surface
    // in a later one.
    EngineHarness h;
    std::mt19937 rng(4242);
    for (int block = 0; block < 300; ++block) {
        int frames = std::uniform_int_distribution<int>(0, 1024)(rng);
        if (block % 60 == 30) frames = 65536;
        // Comes last, so it wins where both rules apply: block 150 is empty rather than 65536
        // frames long. An empty block still delivers its events, though it has no samples to
        // check.
        if (block % 25 == 0) frames = 0;
        std::vector<EngineEvent> events;
        const int count = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int i = 0; i < count; ++i) {
            // Times out of order and outside the block, and one type the engine does not know.
            const int time = std::uniform_int_distribution<int>(-50, frames + 50)(rng);
            const auto type = static_cast<EngineEventType>(rng() % 6);
            events.push_back({time, type, badIndex(rng), badValue(rng)});
        }
        // Some plain notes, so that voices really play through the abused settings.
        events.push_back(noteOnEvent(std::uniform_int_distribution<int>(30, 90)(rng), 0.8));
        h.render(frames, events);
        for (int f = 0; f < frames; ++f) {
            // Stops at the first bad sample, so the message names the block and frame where the
            // output first went wrong.
            ASSERT_TRUE(std::isfinite(h.left[f])) << "block " << block << " frame " << f;
            ASSERT_TRUE(std::isfinite(h.right[f])) << "block " << block << " frame " << f;
        }
    }
}

}  // namespace
}  // namespace korvane
