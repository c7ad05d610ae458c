#include "render/demo_phrase.h"

#include <algorithm>
#include <cstdint>

namespace korvane::render {
namespace {

constexpr double kTempo = 136.0;
constexpr double kSecondsPerBeat = 60.0 / kTempo;

struct Chord {
    int bass;
    int pad[3];
    int arp[4];  // the chord's tones an octave above the pad, low to high
};

// MIDI keys: A minor, F major, C major (over G), G major.
constexpr Chord kAm{45, {57, 60, 64}, {69, 72, 76, 81}};
constexpr Chord kF{41, {53, 57, 60}, {65, 69, 72, 77}};
constexpr Chord kC{48, {55, 60, 64}, {67, 72, 76, 79}};
constexpr Chord kG{43, {55, 59, 62}, {67, 71, 74, 79}};
constexpr const Chord* kBars[] = {&kAm, &kF, &kC, &kG, &kAm, &kF, &kC, &kG};
constexpr int kArpFromBar = 2;  // counted from 0

// Which chord tone each sixteenth of a bar plays: up, a turn, up again, down.
constexpr int kArpPattern[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 2, 1};

class PhraseWriter {
public:
    void note(double beat, double beats, int key, double velocity) {
        const auto v = std::uint8_t(std::clamp(int(velocity * 127.0 + 0.5), 1, 127));
        score_.events.push_back({beat * kSecondsPerBeat, {0x90, std::uint8_t(key), v}});
        score_.events.push_back({(beat + beats) * kSecondsPerBeat, {0x80, std::uint8_t(key), 0}});
    }

    Score finish(double lengthBeats) {
        // Note-offs before note-ons at the same time, so a repeated key restarts cleanly.
        std::stable_sort(score_.events.begin(), score_.events.end(),
                         [](const ScoreEvent& a, const ScoreEvent& b) {
                             if (a.seconds != b.seconds) return a.seconds < b.seconds;
                             return a.midi[0] == 0x80 && b.midi[0] == 0x90;
                         });
        score_.tempos = {{0.0, kTempo}};
        score_.lengthSeconds = lengthBeats * kSecondsPerBeat;
        return std::move(score_);
    }

private:
    Score score_;
};

}  // namespace

Score demoPhrase() {
    PhraseWriter writer;
    const int bars = int(std::size(kBars));
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& chord = *kBars[bar];
        const double start = bar * 4.0;
        // A short gap before the next chord lets the release breathe.
        writer.note(start, 3.9, chord.bass, 0.85);
        for (int key : chord.pad) writer.note(start, 3.9, key, 0.65);
        if (bar < kArpFromBar) continue;
        for (int step = 0; step < 16; ++step) {
            const double accent = step % 4 == 0 ? 0.7 : 0.55;
            writer.note(start + step * 0.25, 0.125, chord.arp[kArpPattern[step]], accent);
        }
    }
    const double last = bars * 4.0;
    writer.note(last, 4.0, kAm.bass, 0.85);
    for (int key : kAm.pad) writer.note(last, 4.0, key, 0.65);
    writer.note(last, 4.0, kAm.arp[3], 0.55);
    return writer.finish(last + 4.0);
}

std::span<const ParamSetting> demoPatch() {
    static const ParamSetting kPatch[] = {
        {"detune", "0.35"},      {"sub", "0.35"},          {"cutoff", "2600"},
        {"resonance", "0.25"},   {"env_amount", "0.4"},    {"filter_decay", "0.35"},
        {"attack", "0.008"},     {"sustain", "0.75"},      {"release", "0.35"},
        {"chorus", "0.35"},      {"delay_mix", "0.18"},    {"delay_feedback", "0.3"},
        {"reverb_mix", "0.22"},  {"reverb_size", "0.75"},
    };
    return kPatch;
}

}  // namespace korvane::render
