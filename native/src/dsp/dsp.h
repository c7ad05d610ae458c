#pragma once

// The interface shared by the two signal-processing blocks, Voice and Effects.
//
// A block exposes each control as a zone: a float cell inside the block at a fixed address for
// the block's whole life. It announces its zones by label to a UI visitor once; the engine keeps
// the pointers, writes controls between process calls, and the block reads every zone once at
// the start of each process call. Blocks never clamp zones to their declared ranges.

namespace korvane {

class UI;

// The operations defined here are defined out of line, in dsp.cpp, so that their code is always
// the baseline's: the Voice is also compiled for wider instruction sets (voice_factory.h).
class dsp {
public:
    virtual ~dsp();

    virtual int inputCount() const = 0;
    virtual int outputCount() const = 0;

    // Stores the rate unchanged and computes every rate-dependent constant from the working
    // rate fs, the rate limited to [50, 192000] Hz.
    virtual void setRateConstants(int sampleRate) = 0;
    // Every zone to its declared initial value; internal state untouched.
    virtual void resetControls() = 0;
    // Every internal state to zero (phases, counters, filters, envelopes, delay lines); zones
    // untouched.
    virtual void clearState() = 0;
    // Class-level preparation (none unless a block says otherwise), then initializeInstance.
    virtual void initialize(int sampleRate);
    // setRateConstants, resetControls and clearState, in that order.
    virtual void initializeInstance(int sampleRate);
    // The integer rate last given to setRateConstants (not limited).
    virtual int sampleRate() const = 0;

    virtual void declareControls(UI& ui) = 0;

    // Renders count frames from inputCount() input channels into outputCount() output
    // channels, overwriting them. Does nothing for count < 1. Real-time safe: no allocation,
    // lock or system call.
    virtual void process(int count, const float* const* inputs, float* const* outputs) = 0;
};

// The visitor through which a block declares its controls.
class UI {
public:
    virtual ~UI() = default;
    virtual void openGroup(const char* label) = 0;
    virtual void closeGroup() = 0;
    // Momentary: 1 while held, 0 otherwise.
    virtual void addButton(const char* label, float* zone) = 0;
    // On/off: 0 or 1.
    virtual void addToggle(const char* label, float* zone) = 0;
    virtual void addSlider(const char* label, float* zone, float init, float min, float max,
                           float step) = 0;
};

}  // namespace korvane
