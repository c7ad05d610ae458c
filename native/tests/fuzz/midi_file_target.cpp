/*
 * Parses the bytes as a MIDI file and checks the score in one pass over its events and one over
 * its tempo changes, stopping at the first broken rule. A MidiFileError that gives a reason counts
 * as success; other exceptions pass through to the caller.
 */
#include <cmath>
#include <string>

#include "fuzz_targets.h"
#include "render/midi_file.h"

namespace korvane::fuzz {

std::string fuzzMidiFile(Bytes bytes) {
    render::Score score;
    try {
        score = render::parseMidiFile(bytes);
    } catch (const render::MidiFileError& error) {
        if (std::string(error.what()).empty()) return "a refusal without a reason";
        return {};
    }
    if (!std::isfinite(score.lengthSeconds) || score.lengthSeconds < 0.0) return "a length that is no time";
    double previous = 0.0;
    for (const render::ScoreEvent& e : score.events) {
        const std::string at = " at " + std::to_string(e.seconds) + " s";
        // Negated so that a not-a-number time fails too; starting from 0 also rules out negative
        // times, while equal times pass.
        if (!(e.seconds >= previous)) return "events out of order" + at;
        if (e.seconds > score.lengthSeconds) return "an event after the end" + at;
        previous = e.seconds;
        if (e.midi[0] < 0x80 || e.midi[0] >= 0xF0) return "not a channel message" + at;
        if (e.midi[1] >= 0x80 || e.midi[2] >= 0x80) return "a data byte with its top bit set" + at;
        // Dropping the channel leaves the kind: 0xC5 gives 0xC0, which has one data byte, so the
        // third must be 0.
        const int kind = e.midi[0] & 0xF0;
        if ((kind == 0xC0 || kind == 0xD0) && e.midi[2] != 0)
            return "a second data byte in a one-byte message" + at;
    }
    if (score.tempos.empty() || score.tempos.front().seconds != 0.0)
        return "a tempo map that does not start at 0";
    for (std::size_t i = 0; i < score.tempos.size(); ++i) {
        const render::TempoChange& t = score.tempos[i];
        if (!(std::isfinite(t.beatsPerMinute) && t.beatsPerMinute > 0.0)) return "a tempo that is no tempo";
        if (i > 0 && !(t.seconds >= score.tempos[i - 1].seconds)) return "tempo changes out of order";
    }
    return {};
}

}  // namespace korvane::fuzz
