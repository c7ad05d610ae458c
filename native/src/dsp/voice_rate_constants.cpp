/*
 * Turns the host's sample rate into per-sample poles, ramp lengths and oscillator coefficients,
 * storing reciprocals beside the lengths.
 */
#include "dsp/voice_rate_constants.h"

#include <algorithm>
#include <cmath>

#include "dsp/working_rate.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

VoiceRateConstants voiceRateConstants(int sampleRate) {
    // At least 50 Hz even for a zero or negative rate, so the divisions below stay finite.
    const float fs = workingRate(sampleRate);
    VoiceRateConstants c;
    c.rate = fs;
    c.inverseRate = 1.0f / fs;
    c.piOverRate = 3.1415927f / fs;
    c.lfoPole = std::exp(-1000.0f / fs);
    c.lfoPoleComplement = 1.0f - c.lfoPole;
    // At least one sample, which keeps the reciprocal at most 1: 48000 Hz gives 24, 50 Hz would
    // give 0.025.
    c.hooverAttackLength = std::max(0.0005f * fs, 1.0f);
    c.inverseHooverAttackLength = 1.0f / c.hooverAttackLength;
    c.hooverDecayPerSample = 1.0f / std::max(0.18f * fs, 1.0f);
    c.widthSineCoefficient = 2.0f * std::sin(2.1991148f / fs);
    c.subScale = 1.5707964f / fs;
    c.filterAttackLength = std::max(0.002f * fs, 1.0f);
    c.inverseFilterAttackLength = 1.0f / c.filterAttackLength;
    c.velocityPole = std::exp(-500.0f / fs);
    c.velocityPoleComplement = 1.0f - c.velocityPole;
    return c;
}

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
