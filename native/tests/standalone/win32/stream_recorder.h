#pragma once

// What the tests of an audio backend watch: a callback that records the blocks it is given
// and writes a known signal, and a handler that collects the backend's events.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "standalone/audio_backend.h"

namespace korvane::standalone::testing {

// Records on the audio thread without allocating or locking: counters, and the first
// kLoggedFrames input frames of up to two channels.
class RecordingCallback final : public AudioStreamCallback {
public:
    static constexpr std::size_t kLoggedFrames = 1 << 16;

    RecordingCallback() {
        for (auto& channel : inputLog) channel.assign(kLoggedFrames, 0.0f);
    }

    // The signal written to output channel j at the callback's frame n.
    static float outputSample(std::uint64_t frame, std::uint32_t channel) {
        return float(int(frame % 50) - 25) / 32.0f * (channel == 0 ? 1.0f : -0.5f);
    }

    void processAudio(const float* const* inputs, std::uint32_t inputCount,
                      float* const* outputs, std::uint32_t outputCount,
                      std::uint32_t frames) override {
        const std::uint64_t first = frames_.load(std::memory_order_relaxed);
        if (inputs == nullptr) nullInputs.store(true);
        if (outputs == nullptr) nullOutputs.store(true);
        inputChannels.store(inputCount);
        outputChannels.store(outputCount);
        lastBlock.store(frames);
        for (std::uint32_t j = 0; inputs != nullptr && j < inputCount && j < 2; ++j)
            for (std::uint32_t i = 0; i < frames && first + i < kLoggedFrames; ++i)
                inputLog[j][first + i] = inputs[j][i];
        for (std::uint32_t j = 0; outputs != nullptr && j < outputCount; ++j)
            for (std::uint32_t i = 0; i < frames; ++i) outputs[j][i] = outputSample(first + i, j);
        frames_.store(first + frames, std::memory_order_release);
        calls.fetch_add(1, std::memory_order_release);
    }

    std::uint64_t frames() const { return frames_.load(std::memory_order_acquire); }

    // Waits until at least `count` blocks have been processed, up to `limit`.
    bool waitForCalls(std::uint64_t count, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (calls.load() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::atomic<std::uint64_t> calls{0};
    std::atomic<bool> nullInputs{false};
    std::atomic<bool> nullOutputs{false};
    std::atomic<std::uint32_t> inputChannels{0};
    std::atomic<std::uint32_t> outputChannels{0};
    std::atomic<std::uint32_t> lastBlock{0};
    std::vector<float> inputLog[2];

private:
    std::atomic<std::uint64_t> frames_{0};
};

class EventRecorder {
public:
    AudioBackendEventHandler handler() {
        return [this](AudioBackendEvent event, const std::string& message) {
            const std::lock_guard guard(lock_);
            events_.emplace_back(event, message);
            changed_.notify_all();
        };
    }

    std::vector<std::pair<AudioBackendEvent, std::string>> events() {
        const std::lock_guard guard(lock_);
        return events_;
    }

    // Waits for the first event, up to `limit`.
    bool waitForEvent(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return !events_.empty(); });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<AudioBackendEvent, std::string>> events_;
};

}  // namespace korvane::standalone::testing
