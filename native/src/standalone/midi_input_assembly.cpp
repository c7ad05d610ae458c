/*
 * Splits a packed short message lowest byte first, then lets the status byte decide its length.
 */
#include "standalone/midi_input_assembly.h"

#include "standalone/midi_message.h"

namespace korvane::standalone {

std::uint32_t unpackShortMidiMessage(std::uint32_t packed, std::uint8_t (&bytes)[3]) {
    for (int i = 0; i < 3; ++i) bytes[i] = std::uint8_t(packed >> (8 * i));
    return midiMessageLength(bytes[0]);
}

}  // namespace korvane::standalone
