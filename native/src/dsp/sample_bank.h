#pragma once

// The nine built-in one-shot samples, compiled into the binary as 16-bit mono PCM.

#include <cstdint>

namespace korvane {

struct SampleBankEntry {
    const char* name;  // equals the sample parameter's choice label at the same index
    std::int32_t rootKey;     // MIDI key at which the sample sounds at its recorded pitch
    std::int32_t sampleRate;  // Hz
    const std::int16_t* pcm;
    std::int32_t frameCount;
};

inline constexpr int kSampleBankSize = 9;
extern const SampleBankEntry kSampleBank[kSampleBankSize];

}  // namespace korvane
