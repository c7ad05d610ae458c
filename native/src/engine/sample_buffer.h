#pragma once

// The built-in one-shot samples in playable form, and the reading of one through a voice's
// sample layer.

#include <array>
#include <vector>

#include "dsp/sample_bank.h"

namespace korvane {

struct SampleBuffer {
    std::vector<float> data;  // one value per frame, in [-1, 1)
    int rootKey = 60;         // MIDI key of the recorded pitch
    double sampleRate = 44100.0;  // recorded rate, Hz
};

// Float copies of the bank, in bank order. Allocates: main thread only.
std::array<SampleBuffer, kSampleBankSize> makeSampleBuffers();

// Fills `frames` values of a sample layer reading `sample` from `position` (in sample frames),
// advancing by `increment` per output frame, with linear interpolation between frames. Once the
// read position reaches the last frame the sample is over: the rest is silence and `position`
// becomes -1. A null sample or a negative position gives silence.
void readSample(const SampleBuffer* sample, double& position, double increment, float* out,
                int frames);

}  // namespace korvane
