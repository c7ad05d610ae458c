#pragma once

// Standard MIDI Files for the tests: format 1 at 480 pulses per quarter note, tempo changes
// and events in two tracks.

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

// The bytes of the file: in each track the tempo changes (track 0) and then the events at
// their pulses, ties in the order given, and an End Of Track after the last of them.
std::vector<std::uint8_t> midiFileBytes(const std::vector<MidiFixtureTempo>& tempos,
                                        const std::vector<MidiFixtureEvent>& events);

// Fails the current test when the file cannot be written.
void writeMidiFile(const std::string& path, const std::vector<MidiFixtureTempo>& tempos,
                   const std::vector<MidiFixtureEvent>& events);

}  // namespace korvane::render
