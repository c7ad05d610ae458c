/*
 * Runs a block's start-up through virtual calls, so the derived block supplies each step.
 */
#include "dsp/dsp.h"

namespace korvane {

dsp::~dsp() = default;

void dsp::initialize(int sampleRate) { initializeInstance(sampleRate); }

void dsp::initializeInstance(int sampleRate) {
    setRateConstants(sampleRate);
    resetControls();
    clearState();
}

}  // namespace korvane
