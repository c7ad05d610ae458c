// The WASAPI backend on Wine's own Core Audio, whose ALSA default device is the null device:
// it lists Wine's endpoints and runs real event-driven shared-mode streams, answering every
// period the endpoint signals without allocating on the audio thread.
//
// Wine signals the null device's period in real time, but the null device takes whatever is
// written at once, so Wine drains more than a period of render buffer per period (and
// captures more): a stream here runs at least at the device's rate, not exactly at it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "standalone/win32/wasapi_backend.h"
#include "stream_recorder.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;
using testing::RecordingCallback;
using win32::WasapiBackend;

// Also counts the audio thread's allocations between its first and its latest block.
class CountingCallback final : public AudioStreamCallback {
public:
    void processAudio(const float* const* inputs, std::uint32_t inputCount,
                      float* const* outputs, std::uint32_t outputCount,
                      std::uint32_t frames) override {
        const std::uint64_t now = korvane::testing::allocationCount();
        if (recorder.calls.load() == 0) firstCount_ = now;
        allocationsSinceFirstBlock.store(now - firstCount_);
        recorder.processAudio(inputs, inputCount, outputs, outputCount, frames);
    }

    RecordingCallback recorder;
    std::atomic<std::uint64_t> allocationsSinceFirstBlock{0};

private:
    std::uint64_t firstCount_ = 0;
};

const AudioDeviceInfo* findDevice(const std::vector<AudioDeviceInfo>& devices,
                                  const std::string& id) {
    for (const AudioDeviceInfo& device : devices)
        if (device.id == id) return &device;
    return nullptr;
}

TEST(WasapiOnWine, ListsWinesRenderAndCaptureEndpoints) {
    WasapiBackend backend;
    const std::vector<AudioDeviceInfo> devices = backend.devices();
    const AudioDeviceInfo* output = findDevice(devices, backend.defaultOutputId());
    const AudioDeviceInfo* input = findDevice(devices, backend.defaultInputId());
    ASSERT_NE(output, nullptr) << "a default render endpoint";
    ASSERT_NE(input, nullptr) << "a default capture endpoint";
    EXPECT_FALSE(output->name.empty());
    EXPECT_GE(output->outputChannels, 1u);
    EXPECT_EQ(output->inputChannels, 0u);
    EXPECT_TRUE(output->isDefaultOutput);
    EXPECT_GE(input->inputChannels, 1u);
    EXPECT_TRUE(input->isDefaultInput);
    for (const AudioDeviceInfo* device : {output, input}) {
        EXPECT_GT(device->currentRate, 0u);
        EXPECT_TRUE(std::find(device->sampleRates.begin(), device->sampleRates.end(),
                              device->currentRate) != device->sampleRates.end());
    }
}

TEST(WasapiOnWine, AnOutputStreamCallsBackAtTheDeviceRateWithoutAllocating) {
    WasapiBackend backend;
    AudioStreamConfig config;
    config.outputDeviceId = backend.defaultOutputId();
    config.outputChannelCount = 2;
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend.openStream(config, result, error)) << error;
    EXPECT_GT(result.sampleRate, 0u);
    EXPECT_GT(result.bufferFrames, 0u);
    EXPECT_EQ(result.outputChannels, 2u);

    CountingCallback callback;
    ASSERT_TRUE(backend.startStream(callback, error)) << error;
    ASSERT_TRUE(callback.recorder.waitForCalls(10, 5s)) << "the endpoint signals";
    const std::uint64_t startFrames = callback.recorder.frames();
    const std::uint64_t startCalls = callback.recorder.calls;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const std::uint64_t frames = callback.recorder.frames() - startFrames;
    const std::uint64_t calls = callback.recorder.calls - startCalls;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(backend.isStreamRunning());
    backend.stopStream();

    EXPECT_TRUE(callback.recorder.nullInputs);
    EXPECT_EQ(callback.recorder.inputChannels, 0u);
    EXPECT_EQ(callback.recorder.outputChannels, 2u);
    EXPECT_EQ(callback.recorder.lastBlock, result.bufferFrames);
    const double blocksPerSecond = double(result.sampleRate) / result.bufferFrames;
    EXPECT_GE(double(calls) / seconds, 0.9 * blocksPerSecond) << "a block every period";
    EXPECT_GE(double(frames) / seconds, 0.9 * result.sampleRate) << "keeps up with the device";
    EXPECT_EQ(callback.allocationsSinceFirstBlock, 0u);
}

TEST(WasapiOnWine, ADuplexStreamAtAShortBlockDeliversInputAndOutput) {
    WasapiBackend backend;
    AudioStreamConfig config;
    config.outputDeviceId = backend.defaultOutputId();
    config.outputChannelCount = 2;
    config.inputDeviceId = backend.defaultInputId();
    config.inputChannelCount = 1;
    config.bufferFrames = 128;  // below Wine's period: Wine has no low-latency engine
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend.openStream(config, result, error)) << error;
    EXPECT_EQ(result.bufferFrames, 128u);
    EXPECT_EQ(result.inputChannels, 1u);
    EXPECT_GT(result.inputLatencyFrames, 0u);

    RecordingCallback callback;
    ASSERT_TRUE(backend.startStream(callback, error)) << error;
    EXPECT_TRUE(callback.waitForCalls(200, 5s));
    backend.stopStream();
    EXPECT_FALSE(callback.nullInputs);
    EXPECT_FALSE(callback.nullOutputs);
    EXPECT_EQ(callback.inputChannels, 1u);
    EXPECT_EQ(callback.outputChannels, 2u);
    EXPECT_EQ(callback.lastBlock, 128u);
}

}  // namespace
}  // namespace korvane::standalone
