#include "engine/arpeggiator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/param_table.h"

namespace korvane {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr std::uint32_t kRandomSeed = 0x9E3779B9u;

// Quarter-note beats per step, by rate.
constexpr double kStepBeats[] = {0.5, 0.25, 1.0 / 6.0, 0.125};

// The "Breathe" feel laid over the steps: x plays a new note, . rests, - holds the previous
// note through the step.
constexpr char kBreathePattern[] = "xx.x-x.xx-.";
constexpr std::int64_t kBreatheLength = sizeof(kBreathePattern) - 1;

int limitedChoice(double value, int lo, int hi) { return std::clamp(roundToInt(value), lo, hi); }

// A key moved up by whole octaves, saturating instead of overflowing for absurd keys.
int octaveUp(int key, int octave) {
    const std::int64_t raised = static_cast<std::int64_t>(key) + 12 * octave;
    return static_cast<int>(std::min<std::int64_t>(raised, std::numeric_limits<int>::max()));
}

}  // namespace

Arpeggiator::Arpeggiator(ArpNoteTarget& target, double sampleRate)
    : target_(target), sampleRate_(sampleRate), nextStep_(kNever), random_(kRandomSeed) {}

void Arpeggiator::configure(double mode, double rate, double octaves, double gate, double feel) {
    mode_ = static_cast<ArpMode>(limitedChoice(mode, 0, static_cast<int>(ArpMode::Pedal)));
    rate_ = static_cast<ArpRate>(limitedChoice(rate, 0, static_cast<int>(ArpRate::ThirtySecond)));
    octaves_ = limitedChoice(octaves, 1, kMaxOctaves);
    gate_ = std::isnan(gate) ? 0.05 : std::clamp(gate, 0.05, 1.0);
    feel_ = static_cast<ArpFeel>(limitedChoice(feel, 0, static_cast<int>(ArpFeel::Breathe)));
}

void Arpeggiator::pressKey(int key, double velocity, double frame) {
    // The first key after all were released starts the pattern afresh, on the press itself.
    if (held_.empty()) restartPattern(frame);
    held_.append(key, velocity);
}

void Arpeggiator::releaseKey(int key) {
    held_.remove(key);
    if (held_.empty()) nextStep_ = kNever;
}

void Arpeggiator::reset() {
    held_.clear();
    restartPattern(kNever);
}

void Arpeggiator::restartPattern(double firstStep) {
    if (sounding_) target_.noteOff(currentKey_);
    sounding_ = false;
    step_ = 0;
    noteIndex_ = 0;
    random_ = kRandomSeed;
    nextStep_ = firstStep;
}

void Arpeggiator::advance(double now) {
    if (sounding_ && now >= offTime_) {
        target_.noteOff(currentKey_);
        sounding_ = false;
    }
    while (std::isfinite(nextStep_) && now >= nextStep_) {
        takeStep(nextStep_);
        nextStep_ += stepLength();
    }
}

double Arpeggiator::nextBoundary() const {
    return sounding_ ? std::min(nextStep_, offTime_) : nextStep_;
}

double Arpeggiator::stepLength() const {
    const double frames = 60.0 / tempo_ * kStepBeats[static_cast<int>(rate_)] * sampleRate_;
    // Only a tempo of hundreds of thousands of beats per minute comes near one frame; keeping a
    // step at least that long lets advance always make progress.
    return std::max(frames, 1.0);
}

int Arpeggiator::buildNoteList() {
    const int heldCount = static_cast<int>(held_.size());
    std::copy(held_.begin(), held_.end(), sorted_.begin());
    // Keys are distinct, so an unstable sort gives the stable order (and never allocates).
    if (mode_ != ArpMode::AsPlayed)
        std::sort(sorted_.begin(), sorted_.begin() + heldCount,
                  [](const HeldKey& a, const HeldKey& b) { return a.key < b.key; });

    int count = 0;
    for (int octave = 0; octave < octaves_; ++octave)
        for (int i = 0; i < heldCount; ++i)
            notes_[count++] = {octaveUp(sorted_[i].key, octave), sorted_[i].velocity};

    if (mode_ == ArpMode::Down) {
        std::reverse(notes_.begin(), notes_.begin() + count);
    } else if (mode_ == ArpMode::UpDown && count > 2) {
        // Climb, then fall back without repeating the top and bottom notes.
        const int top = count;
        for (int i = top - 2; i >= 1; --i) notes_[count++] = notes_[i];
    }
    return count;
}

void Arpeggiator::takeStep(double time) {
    const std::int64_t old = step_;
    ++step_;
    if (feel_ == ArpFeel::Breathe && kBreathePattern[old % kBreatheLength] != 'x') return;

    const int count = buildNoteList();
    if (count == 0) return;

    int chosen = 0;
    switch (mode_) {
        case ArpMode::Random:
            random_ = random_ * 1664525u + 1013904223u;
            chosen = static_cast<int>(random_ % static_cast<std::uint32_t>(count));
            ++noteIndex_;
            break;
        case ArpMode::Pedal: {
            // The lowest note returns on the first step of every beat; the others cycle between.
            const auto stepsPerBeat = std::max<std::int64_t>(
                1, std::llround(1.0 / kStepBeats[static_cast<int>(rate_)]));
            if (old % stepsPerBeat != 0 && count >= 2) {
                chosen = 1 + static_cast<int>(noteIndex_ % (count - 1));
                ++noteIndex_;
            }
            break;
        }
        case ArpMode::Up:
        case ArpMode::Down:
        case ArpMode::UpDown:
        case ArpMode::AsPlayed:
            chosen = static_cast<int>(noteIndex_ % count);
            ++noteIndex_;
            break;
    }

    int ties = 0;
    if (feel_ == ArpFeel::Breathe)
        while (kBreathePattern[(step_ + ties) % kBreatheLength] == '-') ++ties;

    if (sounding_) target_.noteOff(currentKey_);
    const HeldKey& note = notes_[chosen];
    target_.noteOn(note.key, note.velocity);
    sounding_ = true;
    currentKey_ = note.key;
    offTime_ = time + stepLength() * (ties + gate_);
}

}  // namespace korvane
