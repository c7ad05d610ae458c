// The Voice block at its edges: every working rate from 8 kHz with the filters at full
// resonance and moving fast, pitches far beyond the keyboard, a new note every few
// milliseconds, and input that is not a number. The output stays finite and every source
// within its usual size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "voice_rig.h"

namespace korvane {
namespace {

// The largest magnitude of frames [from, to) of either channel of an interleaved render.
float peakOf(const std::vector<float>& out, int from = 0, int to = -1) {
    const std::size_t end = to < 0 ? out.size() : std::size_t(2 * to);
    float loudest = 0.0f;
    for (std::size_t i = std::size_t(2 * from); i < end; ++i) loudest = std::max(loudest, std::fabs(out[i]));
    return loudest;
}

bool allFinite(const std::vector<float>& out) {
    return std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); });
}

// A voice's output is 0.35 x envelope x velocity x the filtered mix. With every source at full
// level (a mix of up to about 5) it stays below 2 while the filter holds still; a ladder whose
// cutoff and resonance are thrown across their ranges by square LFOs swings up to about 16
// for a moment, as its states from the low cutoff meet the gains of the high one.
constexpr float kVoiceBound = 24.0f;

struct Movement {
    const char* name;
    // Called before each block of 16 frames with the block's number.
    void (*move)(VoiceRig& rig, std::mt19937& random, int block);
};

const Movement kMovements[] = {
    {"held at the top of the range with retriggers",
     [](VoiceRig& rig, std::mt19937&, int block) {
         if (block == 0) rig.set({{"cutoff", 16000}, {"env_amount", 1}, {"key_track", 1}});
         rig["gate"] = block % 40 == 39 ? 0.0f : 1.0f;  // a new note every 640 frames
     }},
    {"square LFOs on cutoff and resonance",
     [](VoiceRig& rig, std::mt19937&, int block) {
         if (block == 0)
             rig.set({{"cutoff", 1500}, {"mod-lfo1-shape", 4}, {"mod-lfo1-hz", 40}, {"mod-l1-t1", 1},
                      {"mod-lfo2-shape", 4}, {"mod-lfo2-hz", 27}, {"mod-l2-t2", 1}});
     }},
    {"saw LFO sweeping the cutoff",
     [](VoiceRig& rig, std::mt19937&, int block) {
         if (block == 0)
             rig.set({{"cutoff", 1000}, {"mod-lfo1-shape", 3}, {"mod-lfo1-hz", 40}, {"mod-l1-t1", 1}});
     }},
    {"cutoff and resonance jumping every 16 frames",
     [](VoiceRig& rig, std::mt19937& random, int) {
         rig["cutoff"] = std::uniform_real_distribution<float>(40.0f, 16000.0f)(random);
         rig["resonance"] = std::uniform_real_distribution<float>(0.0f, 0.98f)(random);
     }},
};

TEST(VoiceLimits, BothFiltersStayStableAtEveryRateForEveryResonanceAndMovement) {
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 96000, 192000}) {
        for (const float acid : {0.0f, 1.0f}) {
            for (const float resonance : {0.5f, 0.9f, 0.98f}) {
                for (const Movement& movement : kMovements) {
                    VoiceRig rig(rate);
                    rig.set({{"gate", 1}, {"freq", 110}, {"supersaw", 1}, {"pwm", 1}, {"sub", 1},
                             {"noise", 0.3f}, {"acid_filter", acid}, {"resonance", resonance},
                             {"sustain", 1}, {"gain", 1}});
                    std::mt19937 random(5);
                    std::vector<float> out;
                    for (int block = 0; block < rate / 16; ++block) {
                        movement.move(rig, random, block);
                        const std::vector<float> part = rig.render(16);
                        out.insert(out.end(), part.begin(), part.end());
                    }
                    const std::string what = std::to_string(rate) + " Hz, " + (acid > 0 ? "acid" : "ladder") +
                                             ", resonance " + std::to_string(resonance) + ", " + movement.name;
                    ASSERT_TRUE(allFinite(out)) << what;
                    EXPECT_LE(peakOf(out), kVoiceBound) << what;
                }
            }
        }
    }
}

// Only the named source, at full level, through a wide-open ladder without resonance (whose
// four real poles never overshoot): the output is 0.35 x the source.
void soloSource(VoiceRig& rig, const char* source) {
    rig.set({{"supersaw", 0}, {"pwm", 0}, {"sub", 0}, {"cutoff", 16000}, {"resonance", 0},
             {"env_amount", 0}, {"attack", 0.001f}, {"sustain", 1}, {"gain", 1}, {"gate", 1},
             {"width", 0}, {"detune", 0}});
    rig[source] = 1.0f;
}

TEST(VoiceLimits, EverySourceKeepsItsUsualSizeAtEveryPitch) {
    // The usual sizes: seven saws in phase (0.25 x 7 x 0.71), a pulse (the difference of two
    // saws) and the sub sine, each with a little room.
    struct Source {
        const char* label;
        float size;
    };
    const Source sources[] = {{"supersaw", 1.4f}, {"pwm", 2.3f}, {"sub", 1.5f}};
    for (const int rate : {8000, 48000}) {
        for (const Source& source : sources) {
            for (const float depth : {0.0f, 1.0f}) {
                VoiceRig rig(rate);
                soloSource(rig, source.label);
                // With depth, both LFOs push the pitch up to two octaves further.
                rig.set({{"mod-lfo1-shape", 1}, {"mod-lfo1-hz", 13}, {"mod-l1-t0", depth},
                         {"mod-lfo2-shape", 4}, {"mod-lfo2-hz", 3}, {"mod-l2-t0", depth}});
                float loudest = 0.0f;
                float loudestAt = 0.0f;
                for (float freq = 20.0f; freq < 2e6f; freq *= 1.25f) {
                    rig["freq"] = freq;
                    const std::vector<float> out = rig.render(rate / 40);
                    ASSERT_TRUE(allFinite(out)) << source.label << " at " << freq << " Hz";
                    if (peakOf(out) > loudest) {
                        loudest = peakOf(out);
                        loudestAt = freq;
                    }
                }
                EXPECT_LE(loudest, 0.35f * source.size)
                    << source.label << " at " << rate << " Hz, pitch depth " << depth << ": loudest at "
                    << loudestAt << " Hz";
            }
        }
    }
}

TEST(VoiceLimits, TheSubKeepsItsAmplitudeThroughFastPitchJumps) {
    struct Case {
        int rate;
        int lowKey, highKey;
        double noteSeconds;
    };
    const Case cases[] = {
        {48000, 36, 96, 0.010},  // a mono line, a new key every 10 ms
        {48000, 48, 84, 0.005},
        {8000, 0, 127, 0.005},   // a burst over every key at the lowest rate
    };
    for (const Case& c : cases) {
        VoiceRig rig(c.rate);
        soloSource(rig, "sub");
        std::mt19937 random(3);
        std::uniform_int_distribution<int> key(c.lowKey, c.highKey);
        const int noteFrames = int(c.noteSeconds * c.rate);
        // The first note, middle C, sets the amplitude (the sub's first sample kicks it to 1).
        rig["freq"] = 261.63f;
        std::vector<float> out = rig.render(noteFrames);
        for (int note = 0; note < int(20 / c.noteSeconds); ++note) {
            rig["freq"] = float(440 * std::pow(2.0, (key(random) - 69) / 12.0));
            const std::vector<float> part = rig.render(noteFrames);
            out.insert(out.end(), part.begin(), part.end());
        }
        ASSERT_TRUE(allFinite(out)) << c.rate;
        // A sine of amplitude 1 all through: neither pumped up nor worn down. (The ladder
        // passes the sub unchanged, save for its highest notes at 8 kHz.)
        const int frames = int(out.size() / 2);
        EXPECT_LE(peakOf(out), 0.35f * 1.05f) << c.rate << " Hz, notes of " << c.noteSeconds << " s";
        EXPECT_GE(peakOf(out, frames - c.rate), 0.35f * 0.9f) << c.rate << " Hz, notes of " << c.noteSeconds << " s";
    }
}

TEST(VoiceLimits, InputThatIsNotANumberLeavesNoTrace) {
    for (const float acid : {0.0f, 1.0f}) {
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()}) {
            VoiceRig rig;
            rig.set({{"gate", 1}, {"sample_level", 1}, {"acid_filter", acid}, {"resonance", 0.9f}});
            rig.input = 0.2f;
            rig.render(1000);
            rig.input = bad;
            rig.render(300);
            rig.input = 0.2f;
            const std::vector<float> after = rig.render(4000);
            EXPECT_TRUE(allFinite(after)) << acid << " " << bad;
            EXPECT_GT(peakOf(after, 2000), 0.01f) << acid << " " << bad;  // and it still sounds
        }
    }
}

// The frequency of a mono signal between two frames, from its rising zero crossings
// (interpolated between samples).
double frequencyOf(const std::vector<float>& out, int rate, int from, int to) {
    double first = -1, last = -1;
    int cycles = -1;
    for (int i = from + 1; i < to; ++i) {
        const float a = out[2 * (i - 1)], b = out[2 * i];
        if (a < 0 && b >= 0) {
            const double at = i - 1 + a / double(a - b);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

TEST(VoiceLimits, TheFirstNoteStartsAtItsPitchAndLaterNotesGlideFromThePrevious) {
    VoiceRig rig;
    soloSource(rig, "sub");
    rig.set({{"glide", 0.5f}, {"freq", 880}});  // a glide of about 0.13 s
    // The sub runs an octave below the note: 440 Hz from the first sample.
    std::vector<float> first = rig.render(2400);
    EXPECT_NEAR(frequencyOf(first, 48000, 0, 2400), 440.0, 4.0);
    rig.render(48000);
    // The next note, an octave up, starts from the pitch before and glides.
    rig.set({{"gate", 0}});
    rig.render(1);
    rig.set({{"gate", 1}, {"freq", 1760}});
    const std::vector<float> second = rig.render(48000);
    EXPECT_LT(frequencyOf(second, 48000, 0, 480), 500.0);
    EXPECT_NEAR(frequencyOf(second, 48000, 24000, 48000), 880.0, 4.0);
}

}  // namespace
}  // namespace korvane
