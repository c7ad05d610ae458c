#pragma once

// The Voice block's constants that depend only on the working rate fs.

#include "dsp/voice_isa.h"

namespace korvane {
inline namespace KORVANE_VOICE_ISA {

struct VoiceRateConstants {
    float rate = 0.0f;  // fs, Hz
    float inverseRate = 0.0f;
    float piOverRate = 0.0f;
    float lfoPole = 0.0f;  // one-pole of 1 ms
    float lfoPoleComplement = 0.0f;
    float hooverAttackLength = 0.0f;  // samples, 0.5 ms
    float inverseHooverAttackLength = 0.0f;
    float hooverDecayPerSample = 0.0f;  // falls over 180 ms
    float widthSineCoefficient = 0.0f;  // 2 sin(0.7 pi / fs): a 0.7 Hz sine
    float subScale = 0.0f;              // (pi / 2) / fs: half the pitch, as a sine recursion angle
    float filterAttackLength = 0.0f;    // samples, 2 ms
    float inverseFilterAttackLength = 0.0f;
    float velocityPole = 0.0f;  // one-pole of 2 ms
    float velocityPoleComplement = 0.0f;
};

VoiceRateConstants voiceRateConstants(int sampleRate);

}  // namespace KORVANE_VOICE_ISA
}  // namespace korvane
