/*
 * Builds small MIDI files from lists of tempo changes and events. midiFileBytes spreads its input
 * over two tracks, writes the file header, then has appendTrack turn absolute pulses into the
 * delta times that the format stores. writeMidiFile saves those same bytes to disk.
 */
#include "midi_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace korvane::render {
namespace {

constexpr int kPulsesPerBeat = 480;

struct TrackEvent {
    int pulse;
    std::vector<std::uint8_t> bytes;  // without the delta time
};

// Writes seven bits to a byte, highest group first, with the top bit set on all but the last: 480
// becomes 0x83 0x60. The do loop runs once even for 0, which gives the single byte 0x00.
void appendQuantity(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void appendTrack(std::vector<std::uint8_t>& file, std::vector<TrackEvent> events) {
    // Callers may list events in any pulse order, but a delta time cannot be negative. The stable
    // sort leaves events of equal pulse as they were pushed.
    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.pulse < b.pulse; });
    // Built apart from the file because the chunk length stands before the bytes it counts, End Of
    // Track included.
    std::vector<std::uint8_t> body;
    int pulse = 0;
    for (const TrackEvent& e : events) {
        appendQuantity(body, std::uint32_t(e.pulse - pulse));
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        pulse = e.pulse;
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBigEndian(file, std::uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

}  // namespace

std::vector<std::uint8_t> midiFileBytes(const std::vector<MidiFixtureTempo>& tempos,
                                        const std::vector<MidiFixtureEvent>& events) {
    std::vector<TrackEvent> tracks[2];
    for (const MidiFixtureTempo& tempo : tempos) {
        const auto us = std::uint32_t(tempo.microsecondsPerBeat);
        // 500000 gives the bytes 07 A1 20; bits above the lowest 24 are dropped.
        tracks[0].push_back(
            {tempo.pulse,
             {0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)}});
    }
    for (const MidiFixtureEvent& e : events) {
        // The mask drops the channel and the bit between 0xC0 and 0xD0, so 0xD5 matches and 0x90
        // does not. For a match the third byte of the array is left out.
        const bool oneDataByte = (e.midi[0] & 0xE0) == 0xC0;  // program change, channel pressure
        tracks[e.track].push_back({e.pulse, oneDataByte
                                                ? std::vector<std::uint8_t>{e.midi[0], e.midi[1]}
                                                : std::vector<std::uint8_t>(e.midi.begin(), e.midi.end())});
    }
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2};
    appendBigEndian(file, kPulsesPerBeat, 2);
    for (std::vector<TrackEvent>& track : tracks) appendTrack(file, std::move(track));
    return file;
}

void writeMidiFile(const std::string& path, const std::vector<MidiFixtureTempo>& tempos,
                   const std::vector<MidiFixtureEvent>& events) {
    const std::vector<std::uint8_t> bytes = midiFileBytes(tempos, events);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(file.good()) << path;
}

}  // namespace korvane::render
