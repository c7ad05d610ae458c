#pragma once

// The frames of the built-in samples. They are synthesised at build time by
// native/tools/sample-bank/generate.mjs; the lengths declared here must match its output,
// which the compiler checks where the arrays are defined.

#include <cstdint>

namespace korvane {

extern const std::int16_t kOrchHitPcm[48510];
extern const std::int16_t kHouseOrganPcm[44100];
extern const std::int16_t kPianoStabPcm[52920];
extern const std::int16_t kRaveBellPcm[70560];
extern const std::int16_t kVoxAhPcm[44100];
extern const std::int16_t kLaserZapPcm[19845];
extern const std::int16_t kNoiseSweepPcm[61740];
extern const std::int16_t kSubDropPcm[44100];
extern const std::int16_t kRiserPcm[176400];

}  // namespace korvane
