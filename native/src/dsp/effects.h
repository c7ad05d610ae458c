#pragma once

// The global stereo effects chain behind the voice bus: drive, chorus, a ping-pong delay with a
// tone filter, and a plate reverb fed with the mono sum of everything before it.
//
// Inputs: 0 bus left, 1 bus right. Outputs: 0 left, 1 right, 2 tail level (the largest
// magnitude inside the delay and the reverb, which the engine uses to tell when the effects
// have fallen silent). About 560 000 floats of delay memory live inside the instance: create
// it on the heap.

#include <cmath>
#include <cstdint>

#include "dsp/chorus_lfo.h"
#include "dsp/delay_line.h"
#include "dsp/dsp.h"
#include "dsp/phase_accumulator.h"
#include "dsp/plate_reverb.h"
#include "dsp/tone_filter.h"

namespace korvane {

class Effects final : public dsp {
public:
    Effects();
    Effects(const Effects&) = delete;  // over 2 MB: never copied by accident
    Effects& operator=(const Effects&) = delete;

    int inputCount() const override { return 2; }
    int outputCount() const override { return 3; }

    void setRateConstants(int sampleRate) override;
    void resetControls() override;
    void clearState() override;
    int sampleRate() const override { return sampleRate_; }

    void declareControls(UI& ui) override;

    void process(int count, const float* const* inputs, float* const* outputs) override;

private:
    struct Control;
    static const Control kControls[];

    // Zones, in declaration order.
    float chorus_ = 0.0f;
    float delayFeedback_ = 0.0f;
    float delayMix_ = 0.0f;
    float delaySeconds_ = 0.0f;
    float delayTone_ = 0.0f;  // Hz
    float drive_ = 0.0f;
    float reverbDamp_ = 0.0f;
    float reverbMix_ = 0.0f;
    float reverbSize_ = 0.0f;

    // Rate constants.
    int sampleRate_ = 0;
    float fs_ = 0.0f;  // working rate, Hz
    float piOverFs_ = 0.0f;
    float delayGlide_ = 0.0f;      // 44.1/fs, a 1/44.1 s time constant
    float delayGlidePole_ = 0.0f;  // 1 - 44.1/fs
    PhaseStep chorusLfoStep_;      // 0.55 Hz

    // Everything clearState sets to zero. Plain data, so clearing is one memset.
    struct State {
        std::uint32_t writeIndex = 0;  // shared by every line
        bool started = false;          // the first-sample marker
        ChorusLfo chorusLfo;
        DelayLine<2048> chorusLeft;
        DelayLine<2048> chorusRight;
        DelayLine<262144> delayLeft;
        DelayLine<262144> delayRight;
        float delayTime = 0.0f;  // seconds, gliding towards "delay_seconds"
        ToneFilter toneLeft;
        ToneFilter toneRight;
        float delayOutLeft = 0.0f;  // previous sample's delay outputs, for the cross feedback
        float delayOutRight = 0.0f;
        PlateReverb reverb;

        // Every value the chain feeds back from sample to sample outside the lines is finite.
        // (A value beyond float range written into a line shows here once it is read.)
        bool finite() const {
            return std::isfinite(delayOutLeft) && std::isfinite(delayOutRight) &&
                   std::isfinite(toneLeft.state) && std::isfinite(toneRight.state) &&
                   reverb.finite();
        }
    };
    State state_;
};

}  // namespace korvane
