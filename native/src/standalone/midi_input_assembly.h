#pragma once

// Whole MIDI messages from what a WinMM input port delivers: short messages packed into 32
// bits, and buffers of the long-message byte stream, in which a SysEx message may span
// several buffers and real-time bytes may fall in the middle of one. Runs on the system's
// MIDI thread of one port; the SysEx accumulator grows there, never on the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::standalone {

// The bytes of a packed short message (status in the lowest byte) and how many there are;
// 0 for running status (a data byte first) and for SysEx bytes, which arrive as long data.
std::uint32_t unpackShortMidiMessage(std::uint32_t packed, std::uint8_t (&bytes)[3]);

class SysexAssembler {
public:
    // The longest SysEx kept, 0xF0 and 0xF7 included; a longer one is abandoned.
    static constexpr std::size_t kMaxSysexBytes = 1 << 20;

    SysexAssembler() { message_.reserve(4096); }

    // Takes one buffer of long data. Real-time bytes (0xF8-0xFF) are delivered at once as
    // messages of their own; a SysEx is delivered whole when its 0xF7 arrives. A status byte
    // inside a SysEx abandons it (0xF0 starts a new one); bytes outside a SysEx are ignored.
    template <typename Deliver>
    void feed(const std::uint8_t* bytes, std::size_t length, Deliver&& deliver) {
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t byte = bytes[i];
            if (byte >= 0xF8) {
                deliver(&bytes[i], std::size_t(1));
            } else if (byte == 0xF0) {
                message_.assign(1, byte);
                inSysex_ = true;
            } else if (!inSysex_) {
                continue;
            } else if ((byte < 0x80 || byte == 0xF7) && message_.size() < kMaxSysexBytes) {
                message_.push_back(byte);
                if (byte == 0xF7) {
                    inSysex_ = false;
                    deliver(message_.data(), message_.size());
                }
            } else {
                inSysex_ = false;
            }
        }
    }

    // The driver reported a broken long message: whatever SysEx was under way is dropped.
    void abandon() { inSysex_ = false; }

private:
    std::vector<std::uint8_t> message_;
    bool inSysex_ = false;
};

}  // namespace korvane::standalone
