// The Voice block on its own against stored digests: the situations its behaviour tests set up,
// every LFO shape on every target, depths and the pulse level raised from 0 while a note holds
// (at steady and moving pitch, after short and long silences), every zone at absurd values,
// and the rates at the ends of the working range.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dsp/voice_factory.h"
#include "dsp/zones.h"
#include "reference_renders.h"

namespace korvane::reference {
namespace {

using Settings = std::vector<std::pair<std::string, float>>;

// Zone values to set, then frames to render.
struct Step {
    // Settings are applied in order, so a later entry for the same label wins. They stay in force
    // through the following steps until another step changes them.
    Settings set;
    int frames;
};

// The name is the key of the stored digest, so it must be unique within the file, and renaming a
// scenario separates it from its reference. Rate is in Hz and block in frames.
struct Scenario {
    std::string name;
    std::vector<Step> steps;
    int rate = 48000;
    int block = 128;
};

// A sample-layer signal made of integer arithmetic only, the same on every platform: a
// decaying triangle with a little noise.
const std::vector<float>& sampleSignal() {
    // Built once, on the first call, and then shared by the renders. It holds 65536 frames.
    static const std::vector<float> signal = [] {
        std::vector<float> s(1 << 16);
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
            noise = noise * 1664525u + 1013904223u;
            const int phase = static_cast<int>(i % 200);
            // One triangle takes 200 frames and runs from -1 at phase 0 through 0 at phase 50 to 1
            // at phase 100, then back down.
            const float triangle = (phase < 100 ? phase : 200 - phase) / 50.0f - 1.0f;
            // The decay falls from 1 towards 0 over 24000 frames and then jumps back to 1, so a
            // long render meets fresh onsets.
            const float decay = 1.0f - static_cast<float>(i % 24000) / 24000.0f;
            // Shifting leaves 24 bits, which a float holds exactly. The largest, 16777215, scales
            // to about 0.1, so the noise lies between 0 and 0.1.
            s[i] = 0.5f * triangle * decay + static_cast<float>(noise >> 8) * 5.9604645e-9f;
        }
        return s;
    }();
    return signal;
}

// Renders the steps on a new voice of the path into the digest.
void render(const Scenario& scenario, InstructionSet path, Digest& digest) {
    // A new voice for each call keeps the state of one scenario out of the next.
    const std::unique_ptr<dsp> voice = makeVoice(path);
    voice->initialize(scenario.rate);
    Zones zones;
    // This fills the zones with the voice's controls, through which the steps below set values
    // directly in the voice.
    voice->declareControls(zones);
    const std::vector<float>& signal = sampleSignal();
    std::vector<float> left(scenario.block), right(scenario.block);
    float* outputs[] = {left.data(), right.data()};
    std::size_t position = 0;
    for (const Step& step : scenario.steps) {
        // The pointer is used unchecked, so a label in a scenario must be one the voice declared.
        for (const auto& [label, value] : step.set) *zones.findZone(label) = value;
        // A step begins with a new block, and its last block may be shorter: 240 frames in blocks
        // of 100 are rendered as 100, 100 and 40. New values therefore take effect exactly at the
        // step's first frame.
        for (int done = 0; done < step.frames; done += scenario.block) {
            const int frames = std::min(scenario.block, step.frames - done);
            // The signal restarts as soon as a block would run past its end, leaving the rest
            // unread. In blocks of 100 that happens at position 65500. A block must not be longer
            // than the signal.
            if (position + frames > signal.size()) position = 0;
            const float* inputs[] = {signal.data() + position};
            voice->process(frames, inputs, outputs);
            position += frames;
            // Left and right are added block by block, so the digest depends on the block size
            // even where the samples are the same. Changing a scenario's block or the length of a
            // step calls for a new reference.
            digest.add(left.data(), frames);
            digest.add(right.data(), frames);
        }
    }
}

// Asks a throwaway voice for its labels and copies them out, so the list outlives the voice. The
// order of the labels matters to addAbsurdValueDigests, which picks from them by index.
std::vector<std::string> zoneLabels() {
    const std::unique_ptr<dsp> voice = makeVoice(InstructionSet::X86_64);
    Zones zones;
    voice->declareControls(zones);
    std::vector<std::string> labels;
    for (const ZoneEntry& entry : zones.entries) labels.push_back(entry.label);
    return labels;
}

// LFOs count from 0 here and from 1 in the labels, while targets keep their number: depthLabel(0,
// 11) is "mod-l1-t11".
std::string depthLabel(int lfo, int target) {
    return "mod-l" + std::to_string(lfo + 1) + "-t" + std::to_string(target);
}
// lfoLabel(1, "hz") is "mod-lfo2-hz".
std::string lfoLabel(int lfo, const char* control) {
    return "mod-lfo" + std::to_string(lfo + 1) + "-" + control;
}

// With supersaw and sub at 0 and the sample level at 1, the known input signal can be followed
// through the voice. The gate isn't set here, so a scenario has to open it itself.
const Settings kProbe = {{"supersaw", 0},   {"sub", 0},       {"sample_level", 1},
                         {"cutoff", 16000}, {"resonance", 0}, {"env_amount", 0},
                         {"freq", 220}};

// The additions go behind the base, so where both name a label the addition wins. The base is
// taken by value and the caller's settings stay as they were.
Settings with(Settings base, const Settings& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Most of these pass a block of 100 frames, so the lengths of many steps are whole numbers of
// blocks.
std::vector<Scenario> behaviourScenarios() {
    std::vector<Scenario> s;
    // Three source levels are raised but the gate is left untouched, so a source leaking past a
    // closed gate would change this digest.
    s.push_back({"silent until the gate opens",
                 {{{{"noise", 1}, {"pwm", 1}, {"sample_level", 1}}, 5000}},
                 48000,
                 100});
    s.push_back({"attack and release",
                 {{with(kProbe, {{"attack", 0.001f},
                                 {"decay", 1},
                                 {"sustain", 1},
                                 {"release", 0.01f},
                                 {"gain", 1},
                                 {"gate", 1}}),
                   3000},
                  {{{"gate", 0}}, 2000}},
                 48000,
                 100});
    // The gate closes after 240 frames, 5 ms, and opens again 4800 frames later while the release
    // is set long. The last step sets nothing and simply renders on.
    s.push_back(
        {"retrigger from the current level",
         {{with(kProbe,
                {{"attack", 0.01f}, {"sustain", 1}, {"release", 1}, {"gain", 1}, {"gate", 1}}),
           240},
          {{{"gate", 0}}, 4800},
          {{{"gate", 1}}, 100},
          {{}, 1000}},
         48000,
         100});
    // The gain changes after 200 frames while the gate stays open, so the new velocity meets a
    // note that is already sounding.
    s.push_back(
        {"velocity while sounding",
         {{with(kProbe, {{"attack", 1e-9f}, {"sustain", 1}, {"gain", 0.25f}, {"gate", 1}}), 200},
          {{{"gain", 1}}, 400}},
         48000,
         100});
    // The columns are the phase of LFO 1 and its depths on targets 11 and 12.
    const float volumeAndPan[][3] = {
        {0.75f, 1, 0}, {0.25f, 1, 0}, {0.75f, -0.5f, 0}, {0.25f, 0, 0.5f}, {0.75f, 0, 0.5f}};
    // At 0.01 Hz the LFO covers only 0.000625 of a cycle in 3000 frames, so it stands almost still
    // at the given phase and works as a near-constant offset.
    for (const auto& c : volumeAndPan) {
        s.push_back({"volume " + std::to_string(c[1]) + " and pan " + std::to_string(c[2]) +
                         " at phase " + std::to_string(c[0]),
                     {{with(kProbe, {{"attack", 1e-9f},
                                     {"sustain", 1},
                                     {"gain", 1},
                                     {"gate", 1},
                                     {"mod-lfo1-shape", 4},
                                     {"mod-lfo1-hz", 0.01f},
                                     {"mod-lfo1-phase", c[0]},
                                     {"mod-l1-t11", c[1]},
                                     {"mod-l1-t12", c[2]}}),
                       3000}},
                     48000,
                     100});
    }
    // Neighbouring values such as 30 and 31, or 15000 and 16000, get digests of their own, and 1
    // and 100000 lie far outside them.
    for (const float cutoff : {1.0f, 30.0f, 31.0f, 15000.0f, 16000.0f, 100000.0f})
        s.push_back({"saw at cutoff " + std::to_string(cutoff),
                     {{{{"gate", 1}, {"env_amount", 0}, {"cutoff", cutoff}}, 3000}},
                     48000,
                     100});
    s.push_back({"saw at cutoff 16000 with the envelope",
                 {{{{"gate", 1}, {"env_amount", 1}, {"cutoff", 16000}}, 3000}},
                 48000,
                 100});
    // The values cover both ends, the middle of the blend and one setting beyond 1.
    for (const float acid : {0.0f, 0.5f, 1.0f, 1.7f})
        s.push_back({"saw through acid_filter " + std::to_string(acid),
                     {{{{"gate", 1}, {"env_amount", 0}, {"acid_filter", acid}}, 3000}},
                     48000,
                     100});
    // Both extremes of the width run for 96000 frames, two seconds, so slow drift has time to
    // show.
    for (const float width : {0.0f, 1.0f})
        s.push_back({"pulses at width " + std::to_string(width),
                     {{{{"supersaw", 0},
                        {"sub", 0},
                        {"pwm", 1},
                        {"width", width},
                        {"freq", 1000},
                        {"cutoff", 16000},
                        {"resonance", 0},
                        {"env_amount", 0},
                        {"sustain", 1},
                        {"gate", 1}},
                       96000}},
                     48000,
                     100});
    s.push_back({"supersaw at width 0 without detune",
                 {{{{"gate", 1},
                    {"env_amount", 0},
                    {"width", 0},
                    {"sub", 0},
                    {"detune", 0},
                    {"supersaw", 1}},
                   3000}},
                 48000,
                 100});
    for (const float acid : {0.0f, 1.0f}) {
        // The same patch runs one frame at a time, in odd blocks and in large ones. With 37 frames
        // the 3000 divide into 81 full blocks and a last one of 3. Each size has a digest of its
        // own.
        for (const int block : {1, 37, 256}) {
            s.push_back({"everything moving through acid_filter " + std::to_string(acid) +
                             " in blocks of " + std::to_string(block),
                         {{{{"gate", 1},
                            {"freq", 180},
                            {"glide", 0.1f},
                            {"key_track", 0.7f},
                            {"pwm", 1},
                            {"noise", 0.2f},
                            {"hoover", 1},
                            {"sample_level", 0.5f},
                            {"acid_filter", acid},
                            {"resonance", 0.8f},
                            {"mod-lfo1-hz", 6},
                            {"mod-lfo1-shape", 1},
                            {"mod-lfo2-hz", 1.3f},
                            {"mod-lfo2-shape", 5},
                            {"mod-l1-t0", 0.1f},
                            {"mod-l1-t1", 0.5f},
                            {"mod-l2-t2", 0.2f},
                            {"mod-l1-t4", 0.5f},
                            {"mod-l2-t12", 0.5f},
                            {"mod-l2-t3", 0.3f}},
                           3000}},
                         48000,
                         block});
        }
    }
    // The frame counts stay the same at each rate, so the durations differ widely: 4000 frames
    // last about 133 seconds at 30 Hz and 10 ms at 400000 Hz.
    for (const int rate : {30, 8000, 22050, 44100, 192000, 400000})
        s.push_back({"a note at " + std::to_string(rate) + " Hz",
                     {{{{"gate", 1},
                        {"freq", 330},
                        {"pwm", 0.5f},
                        {"noise", 0.1f},
                        {"hoover", 0.5f},
                        {"resonance", 0.7f}},
                       4000},
                      {{{"acid_filter", 1}, {"cutoff", 16000}}, 4000},
                      {{{"gate", 0}}, 3000}},
                     rate,
                     128});
    // The pitch leaps up three octaves, down four and up six. Steps of 3001 and 2999 frames end in
    // short blocks, so the leaps don't fall on multiples of 128. Rate and block are left at the
    // defaults of Scenario.
    s.push_back({"the sub through jumps of pitch",
                 {{{{"gate", 1}, {"freq", 110}, {"sub", 1}, {"supersaw", 0}}, 3001},
                  {{{"freq", 880}}, 2999},
                  {{{"freq", 55}}, 3000},
                  {{{"freq", 3520}}, 3000},
                  {{{"mod-l1-t0", 1}, {"mod-lfo1-shape", 4}, {"mod-lfo1-hz", 7}}, 9000}}});
    // Two thirds of 44100 is 29400, just below the 30000 Hz used here.
    s.push_back({"the sub above two thirds of the rate",
                 {{{{"gate", 1}, {"freq", 30000}, {"sub", 1}, {"hoover", 1}}, 6000}},
                 44100,
                 128});
    // Key tracking changes in the same step as the drop to 55 Hz, so the glide and the new
    // tracking amount act together.
    s.push_back(
        {"glide and key tracking",
         {{{{"gate", 1}, {"freq", 110}, {"glide", 0.4f}, {"key_track", 1}, {"cutoff", 900}}, 6000},
          {{{"freq", 880}}, 12000},
          {{{"freq", 55}, {"key_track", 0.35f}}, 12000},
          {{{"gate", 0}}, 5000}},
         48000,
         128});
    return s;
}

// Every shape on every target, in each mode, through note starts and releases.
std::vector<Scenario> lfoScenarios() {
    std::vector<Scenario> s;
    // Seven shapes in two modes give fourteen scenarios. LFO 2 runs three shapes ahead, modulo 7,
    // so shape 5 comes up on LFO 1 in round 5 and on LFO 2 in round 2. Both filter settings appear
    // in turn through shape % 2.
    for (int shape = 0; shape < 7; ++shape) {
        for (const float once : {0.0f, 1.0f}) {
            Settings settings = {{"gate", 1},
                                 {"freq", 150},
                                 {"pwm", 0.2f},
                                 {"noise", 0.1f},
                                 {"sample_level", 0.3f},
                                 {"hoover", 0.2f},
                                 {"acid_filter", static_cast<float>(shape % 2)},
                                 {"mod-lfo1-shape", static_cast<float>(shape)},
                                 {"mod-lfo1-hz", 3.7f},
                                 {"mod-lfo1-phase", 0.3f},
                                 {"mod-lfo1-once", once},
                                 {"mod-lfo2-shape", static_cast<float>((shape + 3) % 7)},
                                 {"mod-lfo2-hz", 11.0f},
                                 {"mod-lfo2-once", once}};
            // One depth for each target, 0 to 12, in the order of the target numbers.
            const float depths[13] = {0.1f, 0.5f, 0.2f, 0.3f, 0.5f, 0.3f, 0.5f,
                                      0.4f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f};
            // Even targets go to LFO 1 and odd ones to LFO 2: target 3 becomes "mod-l2-t3" at 0.3.
            // Because the shapes of both LFOs go round the full set, each shape still reaches the
            // even and the odd targets.
            for (int t = 0; t < 13; ++t) settings.push_back({depthLabel(t % 2, t), depths[t]});
            s.push_back({"LFO shape " + std::to_string(shape) + (once > 0 ? " once" : " running"),
                         {{settings, 10000}, {{{"gate", 0}}, 3000}, {{{"gate", 1}}, 8000}},
                         48000,
                         128});
        }
    }
    // A depth raised from 0 in the middle of a note, removed and raised again, on each target
    // of each LFO; the LFO ran unheard before.
    for (int lfo = 0; lfo < 2; ++lfo) {
        // Two LFOs and thirteen targets give 26 scenarios, each with a single depth in play.
        for (int t = 0; t < 13; ++t) {
            const std::string depth = depthLabel(lfo, t);
            // The shape follows the target, so target 9 gets shape 2. The other LFO is given a
            // different rate but no depth.
            const Settings note = {{"gate", 1},
                                   {"freq", 200},
                                   {"pwm", 0.3f},
                                   {"noise", 0.1f},
                                   {"sample_level", 0.4f},
                                   {lfoLabel(lfo, "shape"), static_cast<float>(t % 7)},
                                   {lfoLabel(lfo, "hz"), 5.3f},
                                   {lfoLabel(lfo, "phase"), 0.6f},
                                   {lfoLabel(1 - lfo, "hz"), 0.7f}};
            // The first step is 7001 frames long, 54 blocks of 128 and one of 89, so the depth
            // rises away from a multiple of the block size. The later steps take it to 0 and then
            // to a negative value.
            s.push_back({"depth " + depth + " raised while a note holds",
                         {{note, 7001},
                          {{{depth, 0.4f}}, 5000},
                          {{{depth, 0}}, 6000},
                          {{{depth, -0.3f}}, 4000},
                          {{{"gate", 0}}, 3000}},
                         48000,
                         128});
        }
        // In once mode, with a new note started while the LFO goes unheard.
        const std::string depth = depthLabel(lfo, 1);
        // The gate opens at frame 0 and again at frame 4000, and the depth rises at frame 6000.
        // What is heard then depends on how the voice accounted for the LFO during the unheard
        // frames, the second note start among them.
        s.push_back({"once-mode " + depth + " raised after a retrigger",
                     {{{{"gate", 1},
                        {lfoLabel(lfo, "once"), 1},
                        {lfoLabel(lfo, "hz"), 9},
                        {lfoLabel(lfo, "shape"), 5}},
                       3000},
                      {{{"gate", 0}}, 1000},
                      {{{"gate", 1}}, 2000},
                      {{{depth, 0.6f}}, 6000}},
                     48000,
                     128});
        // A rate and a shape changed while the LFO goes unheard.
        s.push_back({"LFO " + std::to_string(lfo + 1) + " changed while unheard, then heard",
                     {{{{"gate", 1}, {lfoLabel(lfo, "hz"), 2}, {lfoLabel(lfo, "shape"), 0}}, 5000},
                      {{{lfoLabel(lfo, "hz"), 40}, {lfoLabel(lfo, "shape"), 6}}, 3000},
                      {{{lfoLabel(lfo, "hz"), 0.01f}}, 3000},
                      {{{depthLabel(lfo, 0), 0.2f}, {depthLabel(lfo, 11), 0.7f}}, 6000}},
                     48000,
                     100});
    }
    return s;
}

// The pulse level raised from 0 while a note holds.
std::vector<Scenario> pulseScenarios() {
    // The common starting point has the pulse level at 0 with an open gate. The scenarios add to
    // it through with(), where a later "pwm" or "freq" replaces the one given here.
    const Settings note = {{"gate", 1}, {"freq", 220}, {"pwm", 0}, {"sustain", 1}};
    std::vector<Scenario> s;
    s.push_back(
        {"pulses raised after a long silence at a steady pitch",
         {{note, 20000}, {{{"pwm", 0.7f}}, 10000}, {{{"pwm", 0}}, 9000}, {{{"pwm", 0.2f}}, 3000}}});
    // The silences last 500 frames and then a single frame, which is rendered as a block of one.
    s.push_back({"pulses raised after short silences",
                 {{with(note, {{"pwm", 0.7f}}), 2000},
                  {{{"pwm", 0}}, 500},
                  {{{"pwm", 0.7f}}, 2000},
                  {{{"pwm", 0}}, 1},
                  {{{"pwm", 0.5f}}, 3000}},
                 48000,
                 100});
    // In blocks of 64, the 100 silent frames are rendered as 64 and 36 before the level rises.
    s.push_back({"pulses raised at the start", {{note, 100}, {{{"pwm", 1}}, 5000}}, 48000, 64});
    // The pulses come in 3000 frames, 62.5 ms, after the pitch target moved. Later the level drops
    // in the same step as the pitch changes again, and returns 4000 frames after that.
    s.push_back({"pulses raised while gliding",
                 {{with(note, {{"glide", 0.3f}}), 5000},
                  {{{"freq", 440}}, 3000},
                  {{{"pwm", 0.7f}}, 8000},
                  {{{"pwm", 0}, {"freq", 110}}, 4000},
                  {{{"pwm", 0.7f}}, 4000}}});
    // The gate closes for 300 frames and opens again, and the pulses rise 300 frames after that
    // new start.
    s.push_back({"pulses raised during the hoover dip",
                 {{with(note, {{"hoover", 1}}), 5000},
                  {{{"gate", 0}}, 300},
                  {{{"gate", 1}}, 300},
                  {{{"pwm", 0.8f}}, 9000}},
                 48000,
                 100});
    s.push_back({"pulses raised after a new note",
                 {{note, 9000}, {{{"freq", 97.5f}}, 3000}, {{{"pwm", 0.6f}}, 6000}}});
    // A period at 20 Hz lasts 2400 frames, so the silence covers 12.5 of them before the pulses
    // are raised.
    s.push_back({"pulses raised below their floor frequency",
                 {{with(note, {{"freq", 20}}), 30000}, {{{"pwm", 1}}, 20000}}});
    // 30000 Hz lies above half of the 48000 Hz rate, and -500 covers a negative frequency.
    for (const float freq : {8000.0f, 30000.0f, -500.0f})
        s.push_back({"pulses raised at " + std::to_string(freq) + " Hz",
                     {{with(note, {{"freq", freq}}), 12000}, {{{"pwm", 1}}, 6000}}});
    // At this rate one period of 30 Hz takes 6400 frames, hence the long steps.
    s.push_back({"pulses raised at 192000 Hz",
                 {{with(note, {{"freq", 30}}), 40000}, {{{"pwm", 1}}, 20000}},
                 192000,
                 128});
    s.push_back({"pulses raised under pitch modulation",
                 {{with(note, {{"mod-l1-t0", 0.2f}, {"mod-lfo1-hz", 3}}), 10000},
                  {{{"pwm", 0.5f}}, 5000}}});
    // The "pwm" zone stays at 0 throughout, and only the depth on target 6 changes. Each step of
    // 8000 frames covers two thirds of a cycle at 4 Hz, and the last one turns the depth negative.
    s.push_back({"pulses heard through an LFO alone",
                 {{with(note, {{"mod-l2-t6", 0.6f}, {"mod-lfo2-hz", 4}}), 8000},
                  {{{"mod-l2-t6", 0}}, 8000},
                  {{{"mod-l2-t6", -0.6f}}, 8000}}});
    return s;
}

// Recursions driven to the smallest floats, where their states are flushed to 0.
std::vector<Scenario> flushScenarios() {
    std::vector<Scenario> s;
    // The long middle step gives the glide 40000 frames to approach 0, and the last one checks
    // that the pitch recovers from there.
    s.push_back({"a note falling to 0 Hz through the glide",
                 {{{{"gate", 1}, {"freq", 220}, {"glide", 0.1f}, {"key_track", 0.5f}}, 4000},
                  {{{"freq", 0}}, 40000},
                  {{{"freq", 330}}, 4000}}});
    // The gate stays open, so it is the gain alone that falls to 0 and has to come back.
    s.push_back({"a velocity falling to 0 while the voice sounds",
                 {{{{"gate", 1}, {"gain", 0.5f}, {"sustain", 1}}, 3000},
                  {{{"gain", 0}}, 20000},
                  {{{"gain", 0.7f}}, 3000}}});
    // 1e-35 Hz divided by 48000 is about 2e-40, below the smallest normal float of about 1.2e-38.
    // The second step then returns to an ordinary pitch.
    s.push_back({"a sub too low to turn",
                 {{{{"gate", 1}, {"freq", 1e-35f}, {"sub", 1}}, 10000}, {{{"freq", 220}}, 5000}}});
    // Increments below the smallest normal float and just above it.
    s.push_back({"LFOs too slow to move",
                 {{{{"gate", 1},
                    {"mod-lfo1-hz", 1e-36f},
                    {"mod-lfo2-hz", 1e-33f},
                    {"mod-lfo2-shape", 3},
                    {"mod-l1-t0", 0.1f},
                    {"mod-l2-t1", 0.5f}},
                   6000}}});
    // A cycle at 40 Hz takes 1200 frames, so 12000 frames leave a once-mode LFO far more time than
    // its single run needs.
    s.push_back({"an LFO smoothing falling to 0",
                 {{{{"gate", 1},
                    {"mod-lfo1-shape", 1},
                    {"mod-lfo1-once", 1},
                    {"mod-lfo1-hz", 40},
                    {"mod-l1-t1", 0.5f},
                    {"mod-l1-t12", 0.5f}},
                   12000}}});
    return s;
}

// Each zone at each absurd value, one digest per zone; then many zones at once.
void addAbsurdValueDigests(InstructionSet path, std::vector<NamedDigest>& digests) {
    // The order is part of the reference: the renders of one zone share a digest, and the random
    // trials pick from this array by index.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    const std::vector<std::string> labels = zoneLabels();
    for (const std::string& label : labels) {
        // Then both LFOs are heard, unless the zone is one of their depths.
        Settings heard;
        // A depth that is itself under test is left out, because setting it to 0.3 in the second
        // step would overwrite the absurd value being tried.
        for (const std::string depth : {"mod-l1-t1", "mod-l1-t12", "mod-l2-t5", "mod-l2-t0"})
            if (depth != label) heard.push_back({depth, 0.3f});
        // One digest runs through the renders for the different values, so a mismatch names the
        // zone but not the value behind it.
        Digest digest;
        // The tested label comes after gate and freq, so the absurd value also wins when the zone
        // is one of those two. Each value starts on a new voice.
        for (const float value : bad)
            render({label,
                    {{{{"gate", 1}, {"freq", 220}, {label, value}}, 3000},
                     {heard, 2000},
                     {{{"gate", 0}}, 2000}},
                    48000,
                    100},
                   path, digest);
        digests.push_back({"zone " + label + " at absurd values", digest.value()});
    }
    // The C++ standard fixes the sequence of mt19937, and taking remainders instead of using a
    // distribution keeps the picks the same with each standard library.
    std::mt19937 random(42);
    Digest digest;
    for (int trial = 0; trial < 60; ++trial) {
        Settings settings = {
            {"gate", 1}, {"freq", 220}, {"pwm", 1}, {"noise", 0.3f}, {"hoover", 1}};
        // Eight picks may name a zone twice, and then the later value holds. They may also hit the
        // five settings above and replace them. Adding or reordering zones changes the picks and
        // with them this digest.
        for (int k = 0; k < 8; ++k) {
            const std::string& label = labels[random() % labels.size()];
            settings.push_back({label, bad[random() % std::size(bad)]});
        }
        // The name stays empty because render() doesn't read it. The 60 trials feed one common
        // digest.
        render({"", {{settings, 2000}}, 48000, 100}, path, digest);
    }
    digests.push_back({"many zones at absurd values at once", digest.value()});
}

TEST_P(ReferenceRenders, VoiceScenariosMatchTheirDigests) {
    std::vector<NamedDigest> digests;
    // The groups are rendered one after another, but the order has no effect on the check, which
    // looks digests up by name.
    for (const auto& group :
         {behaviourScenarios(), lfoScenarios(), pulseScenarios(), flushScenarios()}) {
        for (const Scenario& scenario : group) {
            Digest digest;
            render(scenario, GetParam(), digest);
            digests.push_back({scenario.name, digest.value()});
        }
    }
    addAbsurdValueDigests(GetParam(), digests);
    // The file name doesn't depend on the instruction-set path, so each path has to reproduce the
    // same bits.
    expectStoredDigests(digests, referenceFile("voice"));
}

}  // namespace
}  // namespace korvane::reference
