#pragma once

// The length of a MIDI message as its status byte implies it, for the messages that have a
// fixed length: channel messages, the system common messages with data and the one-byte
// system messages. 0 for a data byte (running status), for 0xF0 (SysEx, as long as it is) and
// for 0xF7 (its end).

#include <cstdint>

namespace korvane::standalone {

constexpr std::uint32_t midiMessageLength(std::uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xC0) return 3;  // note off, note on, poly pressure, control change
    if (status < 0xE0) return 2;  // program change, channel pressure
    if (status < 0xF0) return 3;  // pitch bend
    switch (status) {
        case 0xF0: case 0xF7: return 0;
        case 0xF1: case 0xF3: return 2;  // time code quarter frame, song select
        case 0xF2: return 3;             // song position
        default: return 1;               // tune request, undefined, real-time
    }
}

}  // namespace korvane::standalone
