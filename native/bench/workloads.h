#pragma once

// The engine benchmark's workloads. The reference renders play them too, so that a change
// meant to make the engine faster is shown to leave their output exactly as it was.

#include <array>
#include <vector>

#include "engine/engine_event.h"
#include "engine/param_table.h"

namespace korvane::workloads {

inline EngineEvent param(const char* id, double value) {
    return {0, EngineEventType::ParamChange, paramIndexByKey(id), value};
}

// The chord of the comparison workload: four octaves of a major seventh chord.
inline constexpr std::array<int, 16> kComparisonChord = {48, 52, 55, 59, 60, 64, 67, 71,
                                                         72, 76, 79, 83, 84, 88, 91, 95};

// The "Supersaw Lead" preset of the comparison workload, every other parameter at its default.
inline std::vector<EngineEvent> supersawLeadPatch() {
    return {param("supersaw", 1.0),   param("detune", 0.4),       param("width", 0.7),
            param("sub", 0.2),        param("cutoff", 5000.0),    param("resonance", 0.1),
            param("env_amount", 0.3), param("filter_decay", 0.4), param("decay", 0.4),
            param("sustain", 0.8),    param("release", 0.35),     param("chorus", 0.3),
            param("delay_mix", 0.2),  param("reverb_mix", 0.2)};
}

// The heaviest settings of the voice benchmark (every source on, the acid filter at high
// resonance, the sample layer playing, both LFOs on several targets), with chorus, delay and
// reverb on.
inline std::vector<EngineEvent> fullyLoadedPatch() {
    return {param("supersaw", 1.0),      param("detune", 1.0),       param("pwm", 1.0),
            param("sub", 1.0),           param("noise", 0.2),        param("hoover", 1.0),
            param("sample", 8.0),        param("sample_level", 1.0), param("acid_filter", 1.0),
            param("resonance", 0.9),     param("drive", 0.3),        param("chorus", 0.5),
            param("delay_mix", 0.4),     param("delay_feedback", 0.5), param("reverb_mix", 0.4),
            param("reverb_size", 0.8),
            // LFO 1: "1/8", on cutoff, pitch, width and pan.
            param("lfo1_rate", 6.0),     param("lfo1_s1_to", 2.0),   param("lfo1_s1_amt", 0.5),
            param("lfo1_s2_to", 1.0),    param("lfo1_s2_amt", 0.05), param("lfo1_s3_to", 5.0),
            param("lfo1_s3_amt", 0.3),   param("lfo1_s4_to", 13.0),  param("lfo1_s4_amt", 0.4),
            // LFO 2: a free triangle at 5 Hz, on detune, volume, supersaw and noise.
            param("lfo2_shape", 1.0),    param("lfo2_rate", 11.0),   param("lfo2_hz", 5.0),
            param("lfo2_s1_to", 4.0),    param("lfo2_s1_amt", 0.3),  param("lfo2_s2_to", 12.0),
            param("lfo2_s2_amt", 0.2),   param("lfo2_s3_to", 6.0),   param("lfo2_s3_amt", 0.2),
            param("lfo2_s4_to", 9.0),    param("lfo2_s4_amt", 0.1)};
}

}  // namespace korvane::workloads
