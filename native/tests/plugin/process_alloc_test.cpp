// After activation the audio thread allocates nothing: whatever the block holds, and while
// the main thread saves and loads states and the faceplate queues records.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "engine/param_table.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"

namespace korvane::testing {
namespace {

constexpr int kEventsPerBlock = 12;

// Blocks of every kind, built before the audio thread starts.
std::vector<std::unique_ptr<host::EventList>> makeBlocks(std::mt19937& random, int count,
                                                         std::uint32_t frames) {
    std::vector<std::unique_ptr<host::EventList>> blocks;
    std::uniform_int_distribution<int> key(0, 127);
    std::uniform_int_distribution<int> param(0, kParamCount - 1);
    std::uniform_real_distribution<double> unit(-0.5, 1.5);
    std::uniform_int_distribution<std::uint32_t> time(0, frames + 10);
    for (int b = 0; b < count; ++b) {
        host::EventList& in =
            *blocks.emplace_back(std::make_unique<host::EventList>(kEventsPerBlock));
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const ParamInfo& p = kParams[param(random)];
            const double value = p.minValue + unit(random) * (p.maxValue - p.minValue);
            // The time is drawn before the call: the order in which a call's arguments are
            // evaluated is up to the compiler, and the blocks must not be.
            const std::uint32_t at = time(random);
            switch (e % 6) {
                case 0: in.push(host::noteEvent(CLAP_EVENT_NOTE_ON, at, std::int16_t(key(random)), 0.8)); break;
                case 1: in.push(host::noteEvent(CLAP_EVENT_NOTE_OFF, at, std::int16_t(key(random)), 1.0)); break;
                case 2: in.push(host::paramValueEvent(at, p.clapId, value)); break;
                case 3: in.push(host::midiEvent(at, 0x90, std::uint8_t(key(random)), 100)); break;
                case 4: in.push(host::midiEvent(at, 0x80, std::uint8_t(key(random)), 0)); break;
                case 5: in.push(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, at, -1, 1.0)); break;
            }
        }
    }
    return blocks;
}

TEST(ProcessAllocation, NoneAfterActivation) {
    constexpr std::uint32_t kFrames = 256;
    constexpr int kBlocks = 400;
    std::mt19937 random(7341);
    host::Host host("korvane plug-in tests");
    InProcessPlugin handle(host);
    ASSERT_TRUE(handle.activate(48000.0, 1, kMaxFrames));
    const std::vector<std::unique_ptr<host::EventList>> blocks =
        makeBlocks(random, kBlocks, kFrames);
    const clap_event_transport_t transports[] = {host::tempoTransport(128.0),
                                                 host::tempoTransport(140.0)};
    // Output buffers and the output list are the host's, made once; clearing the list
    // allocates nothing.
    host::ProcessBlock block(2, kFrames);
    std::size_t pushed = 0;

    std::atomic<bool> audioDone = false;
    std::uint64_t audioAllocations = 0;
    std::thread audio([&] {
        block.run(handle, kFrames);  // the first block, with every value
        AllocationScope scope;
        for (int b = 0; b < kBlocks; ++b) {
            block.out.clear();
            const clap_process_t process{b, kFrames, &transports[(b / 50) % 2], nullptr,
                                         block.output.buffer(), 0, 1, blocks[b]->input(),
                                         block.out.output()};
            handle.process(process);
            pushed += block.out.size();
            if (b % 97 == 0) handle.reset();
        }
        audioAllocations = scope.count();
        audioDone = true;
    });

    // The main thread meanwhile: faceplate records, state saves and loads.
    for (int round = 0; !audioDone; ++round) {
        handle.instance().tryPushNoteRecord({60 + round % 12, round % 2 == 0});
        handle.instance().tryPushParamRecord({ParamRecordKind::Value, round % kParamCount, 0.5f});
        if (const auto saved = handle.save()) handle.load(*saved);
    }
    audio.join();
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_GT(pushed, 0u) << "faceplate records went out during the run";
}

}  // namespace
}  // namespace korvane::testing
