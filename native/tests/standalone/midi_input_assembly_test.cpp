// Whole messages from WinMM input: packed short messages by their status, and SysEx
// assembled across long-message buffers around real-time bytes, abandoned when broken or
// too long.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "named_case.h"
#include "standalone/midi_input_assembly.h"

namespace korvane::standalone {
namespace {

using testing::operator<<;
using Bytes = std::vector<std::uint8_t>;

struct ShortCase {
    const char* name;
    std::uint32_t packed;
    Bytes message;  // empty: ignored
};

class ShortMidiMessage : public ::testing::TestWithParam<ShortCase> {};

// The three-byte buffer is as much as a packed message can hold, and only the returned length
// counts as the message. A length of 0 builds an empty vector, which is how the ignored cases
// compare equal.
TEST_P(ShortMidiMessage, TakesAsManyBytesAsTheStatusImplies) {
    const ShortCase& c = GetParam();
    std::uint8_t bytes[3] = {};
    const std::uint32_t length = unpackShortMidiMessage(c.packed, bytes);
    EXPECT_EQ(Bytes(bytes, bytes + length), c.message);
}

// The status sits in the lowest byte and the data follow upwards: 0x00643C91 gives 0x91, 0x3C,
// 0x64. In 0x0000403C the lowest byte, 0x3C, is below 0x80 and so is no status, and the result is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ShortMidiMessage,
    ::testing::Values(ShortCase{"NoteOn", 0x00643C91, {0x91, 0x3C, 0x64}},
                      ShortCase{"ProgramChange", 0x00000AC5, {0xC5, 0x0A}},
                      ShortCase{"PitchBend", 0x00400DE0, {0xE0, 0x0D, 0x40}},
                      ShortCase{"SongPosition", 0x000201F2, {0xF2, 0x01, 0x02}},
                      ShortCase{"SongSelect", 0x000003F3, {0xF3, 0x03}},
                      ShortCase{"Clock", 0x000000F8, {0xF8}},
                      ShortCase{"RunningStatusIsIgnored", 0x0000403C, {}},
                      ShortCase{"SysexStartIsIgnored", 0x000000F0, {}},
                      ShortCase{"SysexEndIsIgnored", 0x000000F7, {}}));

struct Collected {
    std::vector<Bytes> messages;
    // The callback copies the bytes during the call, so the test does not depend on how long the
    // assembler keeps them. It captures this, so the Collected object must outlive it.
    auto deliver() {
        return [this](const std::uint8_t* bytes, std::size_t length) {
            messages.emplace_back(bytes, bytes + length);
        };
    }
};

TEST(SysexAssembler, JoinsBuffersAndPassesRealTimeBytesThroughAtOnce) {
    SysexAssembler sysex;
    Collected out;
    // 0x40 comes before any 0xF0 and 0x12 after the 0xF7, so both are dropped. 0xF8 is delivered
    // while the SysEx is still open, which is why it comes first in the expected list.
    const Bytes buffers[] = {{0x40, 0xF0, 0x7E, 0x7F}, {0x06, 0xF8, 0x01}, {0xF7, 0x12}};
    for (const Bytes& buffer : buffers) sysex.feed(buffer.data(), buffer.size(), out.deliver());
    EXPECT_EQ(out.messages, (std::vector<Bytes>{{0xF8}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}))
        << "bytes outside the SysEx are ignored";
}

TEST(SysexAssembler, AStatusByteOrABrokenBufferAbandonsTheSysex) {
    SysexAssembler sysex;
    Collected out;
    // 0x90 abandons the open SysEx, so 0x3C and 0x64 belong to nothing and the final 0xF7 has no
    // message to close.
    const Bytes interrupted = {0xF0, 0x01, 0x90, 0x3C, 0x64, 0xF7};
    sysex.feed(interrupted.data(), interrupted.size(), out.deliver());
    EXPECT_TRUE(out.messages.empty());

    // The second 0xF0 discards 0xF0 0x01 and starts afresh. Using the same assembler also shows
    // that the interrupted message left nothing behind.
    const Bytes restarted = {0xF0, 0x01, 0xF0, 0x02, 0xF7};
    sysex.feed(restarted.data(), restarted.size(), out.deliver());
    EXPECT_EQ(out.messages, (std::vector<Bytes>{{0xF0, 0x02, 0xF7}}));

    out.messages.clear();
    const Bytes head = {0xF0, 0x01}, tail = {0x02, 0xF7};
    sysex.feed(head.data(), head.size(), out.deliver());
    // Without this call the two buffers would join into 0xF0 0x01 0x02 0xF7.
    sysex.abandon();
    sysex.feed(tail.data(), tail.size(), out.deliver());
    EXPECT_TRUE(out.messages.empty());
}

TEST(SysexAssembler, KeepsSysexUpToOneMebibyteAndAbandonsLongerOnes) {
    for (const std::size_t total : {SysexAssembler::kMaxSysexBytes,
                                    SysexAssembler::kMaxSysexBytes + 1}) {
        SysexAssembler sysex;
        Collected out;
        // The total includes the opening 0xF0 and the closing 0xF7, so the limit applies to the
        // whole message and not to its data bytes alone.
        Bytes message(total, 0x55);
        message.front() = 0xF0;
        message.back() = 0xF7;
        for (std::size_t at = 0; at < message.size(); at += 4096)
            sysex.feed(&message[at], std::min<std::size_t>(4096, message.size() - at),
                       out.deliver());
        if (total == SysexAssembler::kMaxSysexBytes) {
            ASSERT_EQ(out.messages.size(), 1u);
            EXPECT_EQ(out.messages[0], message);
        } else {
            EXPECT_TRUE(out.messages.empty()) << total << " bytes";
        }
    }
}

}  // namespace
}  // namespace korvane::standalone
