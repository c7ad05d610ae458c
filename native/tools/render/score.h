#pragma once

// What the renderer plays: MIDI channel messages at times in seconds, with the tempo map that
// the transport reports while they play.

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::render {

struct ScoreEvent {
    double seconds;
    std::array<std::uint8_t, 3> midi;  // a channel message; unused bytes are 0
};

struct TempoChange {
    double seconds;
    double beatsPerMinute;
};

struct Score {
    std::vector<ScoreEvent> events;   // in time order
    std::vector<TempoChange> tempos;  // in time order; the first one at 0 s
    double lengthSeconds = 0.0;       // the end of the music, before any release tail

    // The tempo in force at a time; 120 when the map is empty.
    double tempoAt(double seconds) const;
};

}  // namespace korvane::render
