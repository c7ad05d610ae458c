/*
 * Ties each built-in recording to its name, root key, rate and length in one constant table, with
 * lengths taken from the arrays at compile time.
 */
#include "dsp/sample_bank.h"

#include <cstddef>

#include "dsp/sample_bank_pcm.h"

namespace korvane {
namespace {

// Only a real array binds here, so a pointer fails to compile; N counts elements, which for mono
// are frames.
template <std::size_t N>
constexpr std::int32_t frameCountOf(const std::int16_t (&)[N]) {
    return static_cast<std::int32_t>(N);
}

constexpr std::int32_t kRecordedRate = 44100;  // Hz

}  // namespace

// Fewer than nine rows would still compile, leaving the last entries with null name and pcm.
const SampleBankEntry kSampleBank[kSampleBankSize] = {
    {"Orch Hit", 60, kRecordedRate, kOrchHitPcm, frameCountOf(kOrchHitPcm)},
    {"House Organ", 48, kRecordedRate, kHouseOrganPcm, frameCountOf(kHouseOrganPcm)},
    {"Piano Stab", 60, kRecordedRate, kPianoStabPcm, frameCountOf(kPianoStabPcm)},
    {"Rave Bell", 72, kRecordedRate, kRaveBellPcm, frameCountOf(kRaveBellPcm)},
    {"Vox Ah", 60, kRecordedRate, kVoxAhPcm, frameCountOf(kVoxAhPcm)},
    {"Laser Zap", 60, kRecordedRate, kLaserZapPcm, frameCountOf(kLaserZapPcm)},
    {"Noise Sweep", 60, kRecordedRate, kNoiseSweepPcm, frameCountOf(kNoiseSweepPcm)},
    {"Sub Drop", 36, kRecordedRate, kSubDropPcm, frameCountOf(kSubDropPcm)},
    {"Riser", 60, kRecordedRate, kRiserPcm, frameCountOf(kRiserPcm)},
};

}  // namespace korvane
