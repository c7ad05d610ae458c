#pragma once

// Reading a Standard MIDI File (format 0 or 1, timed in pulses per quarter note) into a Score:
// every channel message of every track in time order, and the file's tempo map. Every length
// in the file is checked against the bytes that are really there, so a damaged or hostile
// file gets an error that says what is wrong, never a read outside the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/host_error.h"
#include "render/score.h"

namespace korvane::render {

// A file the reader cannot play, with the reason.
class MidiFileError : public host::HostError {
public:
    using host::HostError::HostError;
};

// Files above this size are refused unread: real songs are a few hundred kilobytes, and
// every byte may become an event held in memory.
inline constexpr std::size_t kMaxMidiFileBytes = 16 * 1024 * 1024;

// The file's bytes as a Score. Throws MidiFileError.
Score parseMidiFile(std::span<const std::uint8_t> bytes);

// Throws host::HostError starting with the path: when the file cannot be opened or read, is
// larger than kMaxMidiFileBytes, or is no Standard MIDI File that parseMidiFile can read.
Score readMidiFile(const std::string& path);

}  // namespace korvane::render
