#pragma once

// The arpeggiator: while it is on, held keys do not sound directly; it plays them one at a time
// as a rhythmic pattern in time with the tempo, through the engine's ordinary note calls. Its
// clock is the engine's frame clock; step times are absolute frames held as doubles, so they
// carry fractions of a frame and never drift. Runs on the audio thread and allocates nothing.

#include <array>
#include <cstdint>

#include "engine/held_keys.h"

namespace korvane {

// Where the arpeggiator's notes go.
class ArpNoteTarget {
public:
    virtual void noteOn(int key, double velocity) = 0;
    virtual void noteOff(int key) = 0;

protected:
    ~ArpNoteTarget() = default;
};

enum class ArpMode { Up = 0, Down = 1, UpDown = 2, Random = 3, AsPlayed = 4, Pedal = 5 };
enum class ArpRate { Eighth = 0, Sixteenth = 1, SixteenthTriplet = 2, ThirtySecond = 3 };
enum class ArpFeel { Even = 0, Breathe = 1 };

class Arpeggiator {
public:
    static constexpr int kMaxOctaves = 4;

    Arpeggiator(ArpNoteTarget& target, double sampleRate);

    // Beats per minute; the next step length computed uses it.
    void setTempo(double bpm) { tempo_ = bpm; }
    // Settings as parameter values: choices rounded and limited to their lists, octaves to
    // 1..4, gate (fraction of a step) to 0.05..1.
    void configure(double mode, double rate, double octaves, double gate, double feel);

    // A key pressed at an absolute frame. The first key after all were released restarts the
    // pattern with its first step on that frame.
    void pressKey(int key, double velocity, double frame);
    // A key released. With the last one gone no more steps are taken; the sounding note still
    // ends at its own off time.
    void releaseKey(int key);
    // Back to idle at once: no keys, the sounding note released, the pattern reset.
    void reset();

    // Ends the sounding note if its off time has come, then takes every step that is due.
    void advance(double now);
    // The earlier of the next step and the sounding note's end (absolute frame, may be
    // infinite): the engine renders up to the first whole frame at or after it.
    double nextBoundary() const;

    bool sounding() const { return sounding_; }

private:
    // Ends the sounding note and starts the cycle, the note order and the random sequence over;
    // the first step falls at firstStep (an absolute frame, or never).
    void restartPattern(double firstStep);
    double stepLength() const;
    void takeStep(double time);
    int buildNoteList();

    double tempo_ = 120.0;
    ArpNoteTarget& target_;
    double sampleRate_;
    ArpMode mode_ = ArpMode::Up;
    ArpRate rate_ = ArpRate::Sixteenth;
    int octaves_ = 1;
    double gate_ = 0.5;
    ArpFeel feel_ = ArpFeel::Even;
    HeldKeys held_;
    // Steps and notes since the pattern restarted. 64-bit so that no run overflows them.
    std::int64_t step_ = 0;
    std::int64_t noteIndex_ = 0;
    double nextStep_;
    bool sounding_ = false;
    int currentKey_ = -1;
    double offTime_ = 0.0;
    std::uint32_t random_;
    // Every held key in every octave, plus the way back down of "Up-Down".
    std::array<HeldKey, 2 * HeldKeys::kCapacity * kMaxOctaves> notes_{};
    std::array<HeldKey, HeldKeys::kCapacity> sorted_{};
};

}  // namespace korvane
