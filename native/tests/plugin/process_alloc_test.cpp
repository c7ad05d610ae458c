// After activation the audio thread allocates nothing: whatever the block holds, and while
// the main thread saves and loads states and the faceplate queues records.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "clap_fakes.h"
#include "engine/param_table.h"

namespace korvane::testing {
namespace {

// Counts what the plug-in pushes without keeping it, so the list itself allocates nothing.
struct CountingOutput {
    clap_output_events_t list{this, [](const clap_output_events_t* l, const clap_event_header_t*) {
                                  ++static_cast<CountingOutput*>(l->ctx)->pushed;
                                  return true;
                              }};
    std::size_t pushed = 0;
};

// Blocks of every kind, built before the audio thread starts.
std::vector<InputEvents> makeBlocks(std::mt19937& random, int count, std::uint32_t frames) {
    std::vector<InputEvents> blocks(count);
    std::uniform_int_distribution<int> key(0, 127);
    std::uniform_int_distribution<int> param(0, kParamCount - 1);
    std::uniform_real_distribution<double> unit(-0.5, 1.5);
    std::uniform_int_distribution<std::uint32_t> time(0, frames + 10);
    for (int b = 0; b < count; ++b) {
        InputEvents& in = blocks[b];
        for (int e = 0; e < 12; ++e) {
            const ParamInfo& p = kParams[param(random)];
            const double value = p.minValue + unit(random) * (p.maxValue - p.minValue);
            switch (e % 6) {
                case 0: in.add(noteEvent(CLAP_EVENT_NOTE_ON, std::int16_t(key(random)), time(random), 0.8)); break;
                case 1: in.add(noteEvent(CLAP_EVENT_NOTE_OFF, std::int16_t(key(random)), time(random))); break;
                case 2: in.add(paramValueEvent(p.clapId, value, time(random))); break;
                case 3: in.add(midiEvent(0x90, std::uint8_t(key(random)), 100, time(random))); break;
                case 4: in.add(midiEvent(0x80, std::uint8_t(key(random)), 0, time(random))); break;
                case 5: in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, -1, time(random))); break;
            }
        }
    }
    return blocks;
}

TEST(ProcessAllocation, NoneAfterActivation) {
    constexpr std::uint32_t kFrames = 256;
    constexpr int kBlocks = 400;
    std::mt19937 random(7341);
    FakeHost host;
    PluginHandle handle(host);
    ASSERT_TRUE(handle.activate(48000.0));
    const std::vector<InputEvents> blocks = makeBlocks(random, kBlocks, kFrames);
    const clap_event_transport_t transports[] = {transportWithTempo(128.0),
                                                 transportWithTempo(140.0)};
    CountingOutput out;

    std::atomic<bool> audioDone = false;
    std::uint64_t audioAllocations = 0;
    std::thread audio([&] {
        handle.process(kFrames);  // the first block, with every value
        AllocationScope scope;
        for (int b = 0; b < kBlocks; ++b) {
            // Output buffers and the process record are the host's, made once.
            float* channels[2] = {handle.left.data(), handle.right.data()};
            clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
            const clap_process_t process{b, kFrames, &transports[(b / 50) % 2], nullptr,
                                         &output, 0, 1, blocks[b].clap(), &out.list};
            handle.plugin()->process(handle.plugin(), &process);
            if (b % 97 == 0) handle.plugin()->reset(handle.plugin());
        }
        audioAllocations = scope.count();
        audioDone = true;
    });

    // The main thread meanwhile: faceplate records, state saves and loads.
    const clap_plugin_state_t& state = handle.state();
    for (int round = 0; !audioDone; ++round) {
        handle.instance().tryPushNoteRecord({60 + round % 12, round % 2 == 0});
        handle.instance().tryPushParamRecord({ParamRecordKind::Value, round % kParamCount, 0.5f});
        OutputStream saved;
        state.save(handle.plugin(), saved.clap());
        InputStream loaded(saved.bytes);
        state.load(handle.plugin(), loaded.clap());
    }
    audio.join();
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_GT(out.pushed, 0u) << "faceplate records went out during the run";
}

}  // namespace
}  // namespace korvane::testing
