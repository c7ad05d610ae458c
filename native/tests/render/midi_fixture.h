#pragma once

// Standard MIDI Files for the tests, written through libsmf at 480 pulses per quarter note.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::render {

struct MidiFixtureEvent {
    int track;  // 0 or 1
    int pulse;
    std::array<std::uint8_t, 3> midi;
};

struct MidiFixtureTempo {
    int pulse;
    int microsecondsPerBeat;
};

// Fails the current test when the file cannot be written.
void writeMidiFile(const std::string& path, const std::vector<MidiFixtureTempo>& tempos,
                   const std::vector<MidiFixtureEvent>& events);

}  // namespace korvane::render
