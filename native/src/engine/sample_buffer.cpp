#include "engine/sample_buffer.h"

#include <cstddef>
#include <cstdint>

namespace korvane {

std::array<SampleBuffer, kSampleBankSize> makeSampleBuffers() {
    std::array<SampleBuffer, kSampleBankSize> buffers;
    for (int i = 0; i < kSampleBankSize; ++i) {
        const SampleBankEntry& entry = kSampleBank[i];
        SampleBuffer& buffer = buffers[i];
        buffer.data.resize(static_cast<std::size_t>(entry.frameCount));
        for (int f = 0; f < entry.frameCount; ++f)
            buffer.data[static_cast<std::size_t>(f)] = entry.pcm[f] / 32768.0f;
        buffer.rootKey = entry.rootKey;
        buffer.sampleRate = entry.sampleRate;
    }
    return buffers;
}

void readSample(const SampleBuffer* sample, double& position, double increment, float* out,
                int frames) {
    int f = 0;
    if (sample != nullptr && position >= 0.0) {
        const float* s = sample->data.data();
        // Interpolating needs frame i + 1, so reading ends where the integer part of the
        // position reaches the last frame. Compared as doubles so no huge position is ever
        // converted to an integer.
        const double end = static_cast<double>(sample->data.size()) - 1.0;
        for (; f < frames; ++f) {
            if (!(position < end)) {
                position = -1.0;
                break;
            }
            // A signed conversion: one instruction, where an unsigned one is not.
            const auto i = static_cast<std::int64_t>(position);
            const double fraction = position - static_cast<double>(i);
            out[f] = static_cast<float>(s[i] + (static_cast<double>(s[i + 1]) - s[i]) * fraction);
            position += increment;
        }
    }
    for (; f < frames; ++f) out[f] = 0.0f;
}

}  // namespace korvane
