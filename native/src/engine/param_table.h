/*
 * Holds the parameter table and declares the functions that work on it. The choice lists come
 * first because the rows of kParams point to them; a choice's value is its position in its list. A
 * caller turns an id or CLAP id into an index, then passes that index to the functions that clamp,
 * round, print or parse a value. The run-time lookups answer -1 for an unknown key, while
 * paramIndex refuses to compile. The table is constant, so it needs no setup call and no locking.
 * Its rules are checked at compile time in param_table.cpp.
 */
#pragma once

// The instrument's parameter vocabulary: one constant table that every other part of the
// system derives from (host info, text conversion, state lines, engine targets, the panel
// document's agreement test). Indices into kParams are the internal keys; the string id and
// the 32-bit CLAP id are the persistent keys that hosts and saved states use.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace korvane {

// What a value measures, and with it three behaviours: the display text, the suffixes
// parseParamText scales by, and how a macro moves the value. Hertz prints as Hz or kHz and moves
// by octaves under a macro; Seconds prints as ms or s and moves linearly. Plain prints as a
// percentage or a two-decimal number when the kind is Continuous. The % suffix works with every
// unit.
enum class ParamUnit : std::uint32_t { Plain = 0, Hertz = 1, Seconds = 2 };
// How a value steps. quantizeParamValue leaves Continuous alone after the limit and rounds the
// other kinds, so 2.5 on a Choice becomes 3. A Toggle is 0 or 1 and shows "On" from 0.5 upward.
// Choice and Toggle accept their labels as typed text, and also a plain number.
enum class ParamKind : std::uint32_t { Continuous = 0, Integer = 1, Toggle = 2, Choice = 3 };
// Where the engine applies a value: the voice block control of the same name, the effects
// block control of the same name, or the engine itself.
enum class ParamTarget : std::uint32_t { VoiceZone = 0, EffectsZone = 1, Engine = 2 };

// One row of the table. The rows are written as positional lists, so the order of the fields here
// is the order of the values in each row, and moving a field means rewriting them all. The
// pointers lead to string literals and constant arrays that live as long as the program, so
// nothing has to be freed and copies of a row may share them. The compile-time check compares ids
// and CLAP ids for duplicates, but not labels or names.
struct ParamInfo {
    // Found by exact comparison in paramIndexByKey and paramIndex, so it must be unique. Renaming
    // one touches more than its row: an entry for it in kMacroTargetChoices has to change too,
    // code that calls paramIndex with the old id no longer compiles, and states saved under the
    // old id no longer find the parameter.
    const char* id;
    // The shorter of the two texts where they differ: arp_mode has "Mode" here and "Arp Mode" as
    // its name, so the label leans on the module for context. The macro and LFO rows use the same
    // text for both.
    const char* label;
    const char* name;
    // The group the parameter belongs to. Rows of one module stand next to each other in the
    // table, and each macro and each LFO is a module of its own, with nine and twelve rows.
    const char* module;
    ParamUnit unit;
    // Either 0 or 1. The compile-time check wants 1 for Hertz and Seconds and 0 for Plain. A
    // logarithmic scale cannot reach zero, so a row with 1 needs a minimum above zero, as with
    // attack's 0.001; the check does not test that.
    std::uint32_t logTaper;
    ParamKind kind;
    // Independent of the module: delay_mix goes to the effects block, while delay_note, in the
    // same group, goes to the engine. The macro, LFO and arpeggiator rows are all Engine rows, as
    // are sample_track, sample and mono.
    ParamTarget target;
    // The lowest allowed value, itself included, and also what clamping gives for not-a-number.
    // For Hertz it must be above zero, because the macro code divides by it and takes a logarithm:
    // cutoff starts at 40 and the LFO speeds at 0.05.
    float minValue;
    // The highest allowed value, itself included. For a Choice it is written by hand and must be
    // the label count minus 1, so the nine samples give 8. In a Continuous Plain row it also
    // decides the display: with a minimum of 0 or more and a maximum of at most 1 the value prints
    // as a percentage, otherwise with two decimals.
    float maxValue;
    // Has to lie within the range, which the build checks. In a Choice row it is a position, so
    // its meaning depends on the list's order: arp_rate's 1 stands for "1/16" and m1_s1_to's 9 for
    // "cutoff".
    float defaultValue;
    // Null except in Choice rows, where it points to the first of choiceCount labels.
    // formatParamValue and parseParamText read it only after testing kind and do not test the
    // pointer itself.
    const char* const* choices;
    // Zero outside Choice rows. The rows take it from the list with std::size, so a new label
    // raises it by itself; maxValue does not follow, and the build stops until it is raised too.
    std::uint32_t choiceCount;
    // FNV-1a of id with bit 31 cleared. Written out as literals: hosts store these in their
    // projects and automation, so they must never change by accident.
    std::uint32_t clapId;
};

// 37 single parameters, four macros of nine rows and two LFOs of twelve: 37 + 36 + 24 = 97. More
// rows than this do not compile. A missing row would be filled with zeros and a null id, which the
// compile-time check cannot evaluate, so that fails as well. The number also sizes the engine's
// working array, where the LFO phases start at index 97.
inline constexpr int kParamCount = 97;

// The position in the list is the parameter's value, so "Riser" is 8. A new sample belongs at the
// end, with the row's maximum raised to 9; inserting it earlier would give existing values another
// meaning.
inline constexpr const char* kSampleChoices[] = {
    "Orch Hit", "House Organ", "Piano Stab", "Rave Bell", "Vox Ah",
    "Laser Zap", "Noise Sweep", "Sub Drop", "Riser"};
// In the order of ArpMode, where "Up-Down" is 2 and "Pedal" is 5. The enum and the list are not
// tied together by the compiler, so a change to one needs the same change to the other.
inline constexpr const char* kArpModeChoices[] = {
    "Up", "Down", "Up-Down", "Random", "As Played", "Pedal"};
// In the order of ArpRate: 2 is the sixteenth triplet. The row's default of 1 is "1/16", the same
// as the arpeggiator's own starting rate.
inline constexpr const char* kArpRateChoices[] = {"1/8", "1/16", "1/16T", "1/32"};
// In the order of ArpFeel. The table's default is 1, "Breathe", whereas an Arpeggiator begins as
// Even until it is configured.
inline constexpr const char* kArpFeelChoices[] = {"Even", "Breathe"};
// Sorted from short to long, in fractions of a whole note; the default of 2 is "3/16".
inline constexpr const char* kDelayNoteChoices[] = {"1/16", "1/8", "3/16", "1/4", "3/8", "1/2"};
// Seven shapes, so the rows' maximum is 6. resolveLfos passes the position on to the voices as a
// float control, so the order is part of what a voice receives and not just a display matter.
inline constexpr const char* kLfoShapeChoices[] = {
    "Sine", "Triangle", "Saw Down", "Saw Up", "Square", "Random", "Pump"};
// Runs in step with kLfoRateBeats in modulation.cpp, entry by entry: "1/4T" is entry 5 and lasts
// 2/3 of a beat, which is 3 Hz at 120 beats per minute. A static_assert there compares the lengths
// only, so swapping two labels would still compile and give wrong speeds.
inline constexpr const char* kLfoRateChoices[] = {
    "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/4T",
    "1/8", "1/8T", "1/16", "1/16T", "1/32", "Free"};
// In the order of LfoMode. "Free" here concerns the phase, which then keeps running across
// segments, and has nothing to do with the rate choice "Free"; an LFO can be tempo-synced and
// free-running at once. In the other two modes resolveLfos sets the phase back to 0.
inline constexpr const char* kLfoModeChoices[] = {"Note", "Free", "Once"};
// Choice c of an LFO slot feeds the voice's depth control for target c - 1.
inline constexpr const char* kLfoTargetChoices[] = {
    "Off", "Pitch", "Cutoff", "Resonance", "Detune", "Width", "Supersaw",
    "Pulse", "Sub", "Noise", "Sample", "Hoover", "Volume", "Pan"};
// Choice c of a macro slot names the parameter whose id equals label c.
inline constexpr const char* kMacroTargetChoices[] = {
    "Off",
    "supersaw", "detune", "width", "pwm", "sub", "noise", "hoover", "sample_level",
    "cutoff", "resonance", "env_amount", "filter_decay", "key_track",
    "attack", "decay", "sustain", "release", "glide",
    "drive", "chorus", "delay_mix", "delay_feedback", "delay_tone",
    "reverb_mix", "reverb_size", "reverb_damp", "arp_gate", "lfo1_hz", "lfo2_hz",
    "lfo1_s1_amt", "lfo1_s2_amt", "lfo1_s3_amt", "lfo1_s4_amt",
    "lfo2_s1_amt", "lfo2_s2_amt", "lfo2_s3_amt", "lfo2_s4_amt"};

// clang-format off
inline constexpr ParamInfo kParams[kParamCount] = {
    {"supersaw", "Supersaw", "Supersaw", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.8f, nullptr, 0, 0x132BC461},
    {"detune", "Detune", "Detune", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.3f, nullptr, 0, 0x3B5FDD2C},
    {"width", "Width", "Width", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.5f, nullptr, 0, 0x15876E1F},
    {"pwm", "Pulse", "Pulse", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x4E6DF23F},
    {"sub", "Sub", "Sub", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.3f, nullptr, 0, 0x5C4E3915},
    {"noise", "Noise", "Noise", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x104416D1},
    {"hoover", "Hoover", "Hoover", "Oscillators", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x3601AB82},
    {"sample_track", "Keys", "Sample Keys", "Sample", ParamUnit::Plain, 0, ParamKind::Toggle, ParamTarget::Engine, 0.0f, 1.0f, 1.0f, nullptr, 0, 0x2ADCA16F},
    {"sample", "Sample", "Sample", "Sample", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 8.0f, 0.0f, kSampleChoices, std::size(kSampleChoices), 0x16E382A7},
    {"sample_level", "Level", "Sample Level", "Sample", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x3BFBC75E},
    {"acid_filter", "Acid", "Acid Filter", "Filter", ParamUnit::Plain, 0, ParamKind::Toggle, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x57C1C887},
    {"cutoff", "Cutoff", "Cutoff", "Filter", ParamUnit::Hertz, 1, ParamKind::Continuous, ParamTarget::VoiceZone, 40.0f, 16000.0f, 1800.0f, nullptr, 0, 0x6B62F120},
    {"resonance", "Reso", "Resonance", "Filter", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 0.98f, 0.2f, nullptr, 0, 0x3925029F},
    {"env_amount", "Env Amt", "Filter Env Amount", "Filter", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.5f, nullptr, 0, 0x31079E1D},
    {"filter_decay", "Env Decay", "Filter Env Decay", "Filter", ParamUnit::Seconds, 1, ParamKind::Continuous, ParamTarget::VoiceZone, 0.005f, 4.0f, 0.25f, nullptr, 0, 0x41B335FE},
    {"key_track", "Key Track", "Key Track", "Filter", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x1E121F20},
    {"mono", "Mono", "Mono", "Amp", ParamUnit::Plain, 0, ParamKind::Toggle, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x7286EE6A},
    {"attack", "Attack", "Attack", "Amp", ParamUnit::Seconds, 1, ParamKind::Continuous, ParamTarget::VoiceZone, 0.001f, 4.0f, 0.005f, nullptr, 0, 0x4595B8FD},
    {"decay", "Decay", "Decay", "Amp", ParamUnit::Seconds, 1, ParamKind::Continuous, ParamTarget::VoiceZone, 0.001f, 4.0f, 0.3f, nullptr, 0, 0x5315E55D},
    {"sustain", "Sustain", "Sustain", "Amp", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.7f, nullptr, 0, 0x41CD888A},
    {"release", "Release", "Release", "Amp", ParamUnit::Seconds, 1, ParamKind::Continuous, ParamTarget::VoiceZone, 0.001f, 6.0f, 0.3f, nullptr, 0, 0x1036AE7E},
    {"glide", "Glide", "Glide", "Amp", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::VoiceZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x7138BDF2},
    {"arp_on", "Arp", "Arp", "Arp", ParamUnit::Plain, 0, ParamKind::Toggle, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x47A2F24E},
    {"arp_mode", "Mode", "Arp Mode", "Arp", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 5.0f, 0.0f, kArpModeChoices, std::size(kArpModeChoices), 0x008FF07C},
    {"arp_rate", "Rate", "Arp Rate", "Arp", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 3.0f, 1.0f, kArpRateChoices, std::size(kArpRateChoices), 0x3A0E2139},
    {"arp_octaves", "Octaves", "Arp Octaves", "Arp", ParamUnit::Plain, 0, ParamKind::Integer, ParamTarget::Engine, 1.0f, 4.0f, 1.0f, nullptr, 0, 0x5B433A84},
    {"arp_gate", "Gate", "Arp Gate", "Arp", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, 0.05f, 1.0f, 0.5f, nullptr, 0, 0x29E32AE4},
    {"arp_feel", "Feel", "Arp Feel", "Arp", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 1.0f, 1.0f, kArpFeelChoices, std::size(kArpFeelChoices), 0x17B1DDB7},
    {"drive", "Drive", "Drive", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x1FAEE677},
    {"chorus", "Chorus", "Chorus", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x58AB0533},
    {"delay_mix", "Delay", "Delay", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x1B0B4A21},
    {"delay_note", "Time", "Delay Time", "Effects", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 5.0f, 2.0f, kDelayNoteChoices, std::size(kDelayNoteChoices), 0x26FECFFD},
    {"delay_feedback", "Repeats", "Delay Repeats", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 0.9f, 0.35f, nullptr, 0, 0x19679EC2},
    {"delay_tone", "Tone", "Delay Tone", "Effects", ParamUnit::Hertz, 1, ParamKind::Continuous, ParamTarget::EffectsZone, 500.0f, 12000.0f, 3500.0f, nullptr, 0, 0x6F5D3C41},
    {"reverb_mix", "Reverb", "Reverb", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x5CDF2E98},
    {"reverb_size", "Size", "Reverb Size", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 0.95f, 0.6f, nullptr, 0, 0x5801E0AF},
    {"reverb_damp", "Damp", "Reverb Damp", "Effects", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::EffectsZone, 0.0f, 1.0f, 0.4f, nullptr, 0, 0x655EC9F0},
    {"macro1", "Macro 1", "Macro 1", "Macro 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x65D861C6},
    {"m1_s1_to", "Macro 1 Target 1", "Macro 1 Target 1", "Macro 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 9.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x5BBD2460},
    {"m1_s1_amt", "Macro 1 Depth 1", "Macro 1 Depth 1", "Macro 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.3f, nullptr, 0, 0x16189F99},
    {"m1_s2_to", "Macro 1 Target 2", "Macro 1 Target 2", "Macro 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 10.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x71C649FB},
    {"m1_s2_amt", "Macro 1 Depth 2", "Macro 1 Depth 2", "Macro 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.15f, nullptr, 0, 0x74FEE364},
    {"m1_s3_to", "Macro 1 Target 3", "Macro 1 Target 3", "Macro 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x4276ED4A},
    {"m1_s3_amt", "Macro 1 Depth 3", "Macro 1 Depth 3", "Macro 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x4558AAA3},
    {"m1_s4_to", "Macro 1 Target 4", "Macro 1 Target 4", "Macro 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x643EEA35},
    {"m1_s4_amt", "Macro 1 Depth 4", "Macro 1 Depth 4", "Macro 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x12DCCD1E},
    {"macro2", "Macro 2", "Macro 2", "Macro 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x64D86033},
    {"m2_s1_to", "Macro 2 Target 1", "Macro 2 Target 1", "Macro 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 19.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x25ECACFD},
    {"m2_s1_amt", "Macro 2 Depth 1", "Macro 2 Depth 1", "Macro 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.6f, nullptr, 0, 0x1D3C4DF6},
    {"m2_s2_to", "Macro 2 Target 2", "Macro 2 Target 2", "Macro 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 2.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x359F10E6},
    {"m2_s2_amt", "Macro 2 Depth 2", "Macro 2 Depth 2", "Macro 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.25f, nullptr, 0, 0x1B1A35C7},
    {"m2_s3_to", "Macro 2 Target 3", "Macro 2 Target 3", "Macro 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x0C7DD377},
    {"m2_s3_amt", "Macro 2 Depth 3", "Macro 2 Depth 3", "Macro 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x21CC3898},
    {"m2_s4_to", "Macro 2 Target 4", "Macro 2 Target 4", "Macro 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x3C1CE208},
    {"m2_s4_amt", "Macro 2 Depth 4", "Macro 2 Depth 4", "Macro 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x51F580D1},
    {"macro3", "Macro 3", "Macro 3", "Macro 3", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x63D85EA0},
    {"m3_s1_to", "Macro 3 Target 1", "Macro 3 Target 1", "Macro 3", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 24.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x627C7B9E},
    {"m3_s1_amt", "Macro 3 Depth 1", "Macro 3 Depth 1", "Macro 3", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.45f, nullptr, 0, 0x111DD44F},
    {"m3_s2_to", "Macro 3 Target 2", "Macro 3 Target 2", "Macro 3", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 21.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x7319FBF5},
    {"m3_s2_amt", "Macro 3 Depth 2", "Macro 3 Depth 2", "Macro 3", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.35f, nullptr, 0, 0x33401EDE},
    {"m3_s3_to", "Macro 3 Target 3", "Macro 3 Target 3", "Macro 3", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 20.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x0891AFA4},
    {"m3_s3_amt", "Macro 3 Depth 3", "Macro 3 Depth 3", "Macro 3", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.3f, nullptr, 0, 0x4B6E8EE5},
    {"m3_s4_to", "Macro 3 Target 4", "Macro 3 Target 4", "Macro 3", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x7E255FBB},
    {"m3_s4_amt", "Macro 3 Depth 4", "Macro 3 Depth 4", "Macro 3", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x31295324},
    {"macro4", "Macro 4", "Macro 4", "Macro 4", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, 0.0f, 1.0f, 0.0f, nullptr, 0, 0x6AD869A5},
    {"m4_s1_to", "Macro 4 Target 1", "Macro 4 Target 1", "Macro 4", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 30.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x6D67ECF3},
    {"m4_s1_amt", "Macro 4 Depth 1", "Macro 4 Depth 1", "Macro 4", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.25f, nullptr, 0, 0x0D11D38C},
    {"m4_s2_to", "Macro 4 Target 2", "Macro 4 Target 2", "Macro 4", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x3EF024F8},
    {"m4_s2_amt", "Macro 4 Depth 2", "Macro 4 Depth 2", "Macro 4", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x37B20E61},
    {"m4_s3_to", "Macro 4 Target 3", "Macro 4 Target 3", "Macro 4", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x6E3F81A9},
    {"m4_s3_amt", "Macro 4 Depth 3", "Macro 4 Depth 3", "Macro 4", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x576D48AA},
    {"m4_s4_to", "Macro 4 Target 4", "Macro 4 Target 4", "Macro 4", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 37.0f, 0.0f, kMacroTargetChoices, std::size(kMacroTargetChoices), 0x05191316},
    {"m4_s4_amt", "Macro 4 Depth 4", "Macro 4 Depth 4", "Macro 4", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x250114D7},
    {"lfo1_shape", "LFO 1 Shape", "LFO 1 Shape", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 6.0f, 0.0f, kLfoShapeChoices, std::size(kLfoShapeChoices), 0x572A84E1},
    {"lfo1_rate", "LFO 1 Rate", "LFO 1 Rate", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 11.0f, 4.0f, kLfoRateChoices, std::size(kLfoRateChoices), 0x68589B5E},
    {"lfo1_hz", "LFO 1 Speed", "LFO 1 Speed", "LFO 1", ParamUnit::Hertz, 1, ParamKind::Continuous, ParamTarget::Engine, 0.05f, 20.0f, 2.0f, nullptr, 0, 0x065400A2},
    {"lfo1_mode", "LFO 1 Mode", "LFO 1 Mode", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 2.0f, 0.0f, kLfoModeChoices, std::size(kLfoModeChoices), 0x7E9B13AF},
    {"lfo1_s1_to", "LFO 1 Target 1", "LFO 1 Target 1", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 2.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x0CF4F6F0},
    {"lfo1_s1_amt", "LFO 1 Depth 1", "LFO 1 Depth 1", "LFO 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x1E6E4E49},
    {"lfo1_s2_to", "LFO 1 Target 2", "LFO 1 Target 2", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x049A408B},
    {"lfo1_s2_amt", "LFO 1 Depth 2", "LFO 1 Depth 2", "LFO 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x26C0A1D4},
    {"lfo1_s3_to", "LFO 1 Target 3", "LFO 1 Target 3", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x6708655A},
    {"lfo1_s3_amt", "LFO 1 Depth 3", "LFO 1 Depth 3", "LFO 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x615378D3},
    {"lfo1_s4_to", "LFO 1 Target 4", "LFO 1 Target 4", "LFO 1", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x3EA40C05},
    {"lfo1_s4_amt", "LFO 1 Depth 4", "LFO 1 Depth 4", "LFO 1", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x733B9A0E},
    {"lfo2_shape", "LFO 2 Shape", "LFO 2 Shape", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 6.0f, 0.0f, kLfoShapeChoices, std::size(kLfoShapeChoices), 0x15F5D34C},
    {"lfo2_rate", "LFO 2 Rate", "LFO 2 Rate", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 11.0f, 4.0f, kLfoRateChoices, std::size(kLfoRateChoices), 0x45C4FDE9},
    {"lfo2_hz", "LFO 2 Speed", "LFO 2 Speed", "LFO 2", ParamUnit::Hertz, 1, ParamKind::Continuous, ParamTarget::Engine, 0.05f, 20.0f, 2.0f, nullptr, 0, 0x483A98B1},
    {"lfo2_mode", "LFO 2 Mode", "LFO 2 Mode", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 2.0f, 0.0f, kLfoModeChoices, std::size(kLfoModeChoices), 0x30FCDB6C},
    {"lfo2_s1_to", "LFO 2 Target 1", "LFO 2 Target 1", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 1.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x7775244D},
    {"lfo2_s1_amt", "LFO 2 Depth 1", "LFO 2 Depth 1", "LFO 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x0C1425A6},
    {"lfo2_s2_to", "LFO 2 Target 2", "LFO 2 Target 2", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x3F97EFF6},
    {"lfo2_s2_amt", "LFO 2 Depth 2", "LFO 2 Depth 2", "LFO 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x583CC537},
    {"lfo2_s3_to", "LFO 2 Target 3", "LFO 2 Target 3", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x51618347},
    {"lfo2_s3_amt", "LFO 2 Depth 3", "LFO 2 Depth 3", "LFO 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x611098C8},
    {"lfo2_s4_to", "LFO 2 Target 4", "LFO 2 Target 4", "LFO 2", ParamUnit::Plain, 0, ParamKind::Choice, ParamTarget::Engine, 0.0f, 13.0f, 0.0f, kLfoTargetChoices, std::size(kLfoTargetChoices), 0x06155C58},
    {"lfo2_s4_amt", "LFO 2 Depth 4", "LFO 2 Depth 4", "LFO 2", ParamUnit::Plain, 0, ParamKind::Continuous, ParamTarget::Engine, -1.0f, 1.0f, 0.0f, nullptr, 0, 0x57489F41},
};
// clang-format on

// Index of the entry with this CLAP id, or -1. A linear scan: cheap enough for the audio
// thread and allocation-free.
int paramIndexByClapId(std::uint32_t clapId);

// Index of the entry whose id equals key exactly (case-sensitive), or -1.
int paramIndexByKey(std::string_view key);

// The index of a parameter known by id at compile time; fails to compile for an unknown id.
consteval int paramIndex(std::string_view id) {
    // Runs inside the compiler, so the scan costs nothing at run time. Ids are unique, so the
    // first match is the only one: "macro1" gives 37 and "lfo1_shape" gives 73.
    for (int i = 0; i < kParamCount; ++i)
        if (id == kParams[i].id) return i;
    // Reached only when no row matches. A throw cannot be part of a constant evaluation, so the
    // compiler rejects the call and no exception exists at run time.
    throw "unknown parameter id";
}

// Value limited to the parameter's range; not-a-number becomes the minimum.
float clampParamValue(int index, float value);

// clampParamValue, then stepped kinds rounded to the nearest integer, halves away from zero.
float quantizeParamValue(int index, float value);

// Nearest integer with halves away from zero; not-a-number, infinities and values outside
// the signed 32-bit range give 0.
int roundToInt(double value);

// Display text for the host, in the classic locale whatever the process locale is. Writes at
// most capacity - 1 characters and a terminating zero; fails (writing nothing) for capacity 0.
bool formatParamValue(int index, double value, char* out, std::size_t capacity);

// Typed text to a clamped (not rounded) value: choice labels, On/Off, or a leading number with
// an optional unit suffix. Fails when the text holds no value.
bool parseParamText(int index, const char* text, double* value);

}  // namespace korvane
