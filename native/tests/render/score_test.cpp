// The two things korvane-render plays: the built-in phrase and Standard MIDI Files.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "midi_fixture.h"
#include "render/demo_phrase.h"
#include "render/midi_file.h"

namespace korvane::render {
namespace {

// Checks the scores the renderer plays, first the built-in phrase and then songs read from MIDI
// files. The file tests go through the fixture's folder on disk, while the parser tests build
// their bytes by joining chunks in memory. Both compare event times in seconds, the raw three-byte
// messages and the tempo map. A table of damaged files then goes through one parameterised test,
// which wants a particular reason in the message of each refusal.
TEST(DemoPhrase, IsAFewBarsOfWellFormedNotesWithinTheVoicePool) {
    const Score score = demoPhrase();
    ASSERT_EQ(score.tempos.size(), 1u);
    EXPECT_EQ(score.tempos[0].seconds, 0.0);
    // Converting the whole length with one tempo holds only because the size check above found a
    // single entry. At 120 bpm, for instance, 16 seconds would be 32 beats.
    const double beats = score.lengthSeconds * score.tempos[0].beatsPerMinute / 60.0;
    EXPECT_GE(beats, 16.0);
    EXPECT_LE(beats, 48.0);

    // Looking up a new key creates it with a count of 0, so a key needs no setup before its first
    // strike.
    std::map<int, int> held;  // key → notes on
    int sounding = 0;
    int most = 0;
    double previous = 0.0;
    for (const ScoreEvent& e : score.events) {
        // Equal times are allowed, so chords pass. Events are taken in list order, which means
        // that a key repeated at the very moment of its release needs the release listed first.
        EXPECT_GE(e.seconds, previous);
        EXPECT_LE(e.seconds, score.lengthSeconds);
        previous = e.seconds;
        ASSERT_LT(e.midi[1], 128);
        if (e.midi[0] == 0x90) {
            // By MIDI convention a note-on with velocity 0 is a release, which would upset the
            // counting here.
            EXPECT_GT(e.midi[2], 0);
            // The count is compared before it goes up: a free key reads 0, a key struck twice
            // without a release reads 1 and fails.
            EXPECT_EQ(held[e.midi[1]]++, 0) << "key " << int(e.midi[1]) << " struck while held";
            most = std::max(most, ++sounding);
        } else {
            // Whatever is not a note-on for the first channel must be a note-off for it;
            // controllers and other channels end the test here.
            ASSERT_EQ(e.midi[0], 0x80);
            // Here too the old count is compared, so a release with no strike before it reads 0
            // and fails.
            EXPECT_EQ(held[e.midi[1]]--, 1) << "key " << int(e.midi[1]) << " released while up";
            --sounding;
        }
    }
    // Every strike has found its release by the end, so the phrase leaves no note hanging.
    EXPECT_EQ(sounding, 0);
    // Held keys leave room in the 16 voices for the releases that still ring.
    EXPECT_LE(most, 8);
    EXPECT_GE(most, 4);
}

class MidiFileTest : public ::testing::Test {
protected:
    // Creates the folder but not the file, so a test can also ask for a path where nothing exists.
    // The folder is shared by the tests of this fixture, so names must differ between them.
    std::filesystem::path file(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "korvane-midi";
        std::filesystem::create_directories(dir);
        return dir / name;
    }
};

// Two tracks: tempo 100, then 150 from beat 4; a note on channel 4 and a controller.
void writeSong(const std::string& path) {
    // Positions are in pulses, 480 to a beat, and tempos in microseconds per beat: 60,000,000 /
    // 600,000 = 100 bpm and 60,000,000 / 400,000 = 150 bpm.
    writeMidiFile(path, {{0, 600000}, {4 * 480, 400000}},
                  {{1, 480, {0x93, 60, 100}}, {1, 2 * 480, {0xB3, 74, 20}}, {1, 6 * 480, {0x83, 60, 0}}});
}

TEST_F(MidiFileTest, ReadsChannelMessagesOfAllTracksWithTheTempoMap) {
    const std::string path = file("song.mid").string();
    writeSong(path);
    const Score score = readMidiFile(path);
    ASSERT_EQ(score.events.size(), 3u);
    // Beats 0 to 4 at 0.6 s, then 0.4 s a beat.
    EXPECT_NEAR(score.events[0].seconds, 0.6, 1e-9);
    EXPECT_NEAR(score.events[1].seconds, 1.2, 1e-9);
    // Beat 6 lies past the tempo change: four beats at 0.6 s make 2.4 s, two more at 0.4 s bring
    // it to 3.2 s.
    EXPECT_NEAR(score.events[2].seconds, 2.4 + 2 * 0.4, 1e-9);
    // The low half of the status byte must survive, since it carries the channel: 0x93 is a
    // note-on for channel 4.
    EXPECT_EQ(score.events[0].midi, (std::array<std::uint8_t, 3>{0x93, 60, 100}));
    EXPECT_EQ(score.events[1].midi, (std::array<std::uint8_t, 3>{0xB3, 74, 20}));
    EXPECT_EQ(score.events[2].midi, (std::array<std::uint8_t, 3>{0x83, 60, 0}));
    EXPECT_NEAR(score.lengthSeconds, 3.2, 1e-9);
    EXPECT_DOUBLE_EQ(score.tempoAt(0.0), 100.0);
    // The change falls at 2.4 s. Probing 0.01 s to either side keeps the result independent of how
    // that time rounds.
    EXPECT_DOUBLE_EQ(score.tempoAt(2.39), 100.0);
    EXPECT_DOUBLE_EQ(score.tempoAt(2.41), 150.0);
}

TEST_F(MidiFileTest, UnreadableFilesFailWithTheirPath) {
    const std::string missing = file("missing.mid").string();
    const std::string text = file("notes.txt").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(text) << "C D E F G\n";
    const std::string empty = file("empty.mid").string();
    // Braces matter here: with parentheses the line would declare a variable called empty instead
    // of creating a file.
    std::ofstream{empty};
    const std::string huge = file("huge.mid").string();
    std::ofstream{huge};
    // One byte over the limit is the smallest size that must be refused; resizing gets there
    // without writing the contents.
    std::filesystem::resize_file(huge, kMaxMidiFileBytes + 1);
    const std::string folder = file("folder.mid").string();
    std::filesystem::create_directories(folder);
    for (const std::string& path : {missing, text, empty, huge, folder}) {
        try {
            readMidiFile(path);
            // This failure does not stop the test, so the remaining paths are still tried.
            ADD_FAILURE() << "read " << path;
        } catch (const host::HostError& error) {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the message begins with the path.
            EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
        }
    }
}

// Building blocks of hand-made files.
using Bytes = std::vector<std::uint8_t>;

// The left operand is taken by value and extended, so long sums of pieces leave the named
// constants unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bigEndian32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// A chunk whose length field says length, whatever the body holds.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t length) {
    // Takes exactly four characters of the id and leaves out the terminating zero; a shorter id
    // would read past its end.
    return Bytes(id, id + 4) + bigEndian32(length) + body;
}
Bytes chunk(const char* id, const Bytes& body) { return chunk(id, body, std::uint32_t(body.size())); }

// Each field goes out high byte first, so a division of 480 becomes 0x01 0xE0. The body is the six
// bytes the format asks for.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return chunk("MThd", {std::uint8_t(format >> 8), std::uint8_t(format), std::uint8_t(tracks >> 8),
                          std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)});
}

// A delta time of 0, then meta event 0x2F with a length of 0.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

TEST(MidiFileParse, ReadsEveryKindOfEventAndSkipsWhatIsNotMusic) {
    const Bytes longText(200, 'a');                   // its length takes two bytes: 0x81 0x48
    const Bytes first = Bytes{0x00, 0x90, 60, 100} +  // a note
                        Bytes{0x60, 64, 90} +         // running status, 96 pulses on
                        Bytes{0x00, 0xFF, 0x01, 0x81, 0x48} + longText +  // a text meta event
                        Bytes{0x00, 67, 80} +                             // running status after it
                        Bytes{0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7} +       // system exclusive
                        Bytes{0x00, 0xF7, 0x02, 0xF8, 0xFA} +             // escaped real-time bytes
                        Bytes{0x00, 0xC5, 12} +                           // program change: one data byte
                        Bytes{0x83, 0x60, 0x80, 60, 0} +                  // 480 pulses on
                        kEndOfTrack + Bytes{0x00, 0x90, 1, 1};            // after the end: ignored
    // The delta 0x81 0x70 is 1 × 128 + 112 = 240 pulses, and 0x0F4240 is 1,000,000 microseconds
    // per beat.
    const Bytes second = Bytes{0x81, 0x70, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40} +  // at 240: 60 bpm
                         Bytes{0x81, 0x70, 0xE2, 0x00, 0x40} +                    // at 480: pitch bend
                         kEndOfTrack;
    // A header with two bytes more than the format's six, and unknown chunks around the tracks.
    const Bytes bytes = chunk("MThd", {0, 1, 0, 2, 0x01, 0xE0, 0xAB, 0xCD}) + chunk("XFIH", {1, 2, 3}) +
                        chunk("MTrk", first) + chunk("JUNK", {}) + chunk("MTrk", second);
    // The two tracks must merge by time: the second track's pitch bend at pulse 480 comes before
    // the first track's release at 96 + 480 = 576.
    const Score score = parseMidiFile(bytes);

    using Midi = std::array<std::uint8_t, 3>;
    // Events at the same time keep their order in the track, and the program change fills its
    // unused third byte with 0. The release is at 0.25 s + (576 − 240) / 480 s = 0.95 s.
    const std::vector<std::pair<double, Midi>> expected = {
        {0.0, {0x90, 60, 100}}, {0.1, {0x90, 64, 90}},      {0.1, {0x90, 67, 80}},
        {0.1, {0xC5, 12, 0}},   {0.75, {0xE2, 0x00, 0x40}}, {0.95, {0x80, 60, 0}},
    };
    ASSERT_EQ(score.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(score.events[i].seconds, expected[i].first, 1e-12) << i;
        EXPECT_EQ(score.events[i].midi, expected[i].second) << i;
    }
    // 960 pulses a second at first, so pulse 240 is at 0.25 s; then 480 a second.
    ASSERT_EQ(score.tempos.size(), 2u);
    // The file's only tempo event is entry 1, because entry 0 covers the stretch before it at the
    // default tempo.
    EXPECT_DOUBLE_EQ(score.tempos[1].seconds, 0.25);
    EXPECT_DOUBLE_EQ(score.tempos[1].beatsPerMinute, 60.0);
    EXPECT_NEAR(score.lengthSeconds, 0.95, 1e-12);
}

TEST(MidiFileParse, AFormatZeroFileAtTheLongestDeltaLastsAsLongAsItSays) {
    // 37 bytes: a note held for 0x0FFFFFFF pulses at one pulse per beat, 120 bpm.
    const Bytes bytes =
        header(0, 1, 1) +
        chunk("MTrk", Bytes{0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0} + kEndOfTrack);
    ASSERT_EQ(bytes.size(), 37u);
    const Score score = parseMidiFile(bytes);
    ASSERT_EQ(score.events.size(), 2u);
    // Four bytes of seven bits each give 268,435,455 pulses, at half a second apiece. A double
    // holds the product exactly, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(score.events[1].seconds, 0x0FFFFFFF * 0.5);
    EXPECT_DOUBLE_EQ(score.lengthSeconds, 0x0FFFFFFF * 0.5);
}

// One broken file and the refusal it must cause. The name also becomes part of the test's name, so
// names must still differ once their punctuation and spaces turn into underscores.
struct DamagedFile {
    const char* name;
    Bytes bytes;
    const char* reason;  // part of the error message
};

// GoogleTest finds this through the type's namespace and shows the name instead of a dump of the
// struct.
void PrintTo(const DamagedFile& c, std::ostream* out) { *out << c.name; }

class DamagedMidiFile : public ::testing::TestWithParam<DamagedFile> {};

// Only the parser's own error type is caught; another exception would escape and fail the test.
// The reason may stand anywhere in the message.
TEST_P(DamagedMidiFile, IsRefusedWithTheReason) {
    try {
        parseMidiFile(GetParam().bytes);
        ADD_FAILURE() << "parsed";
    } catch (const MidiFileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
    }
}

const Bytes kNote = {0x00, 0x90, 60, 100};
// Constants in one source file are initialised from top to bottom, so both parts must stay defined
// above this line.
const Bytes kGoodTrack = chunk("MTrk", kNote + kEndOfTrack);

// Two lengths probe the arithmetic. 0x80000010 would be negative as a signed 32-bit number, yet
// must be reported as 2147483664 against the 8 bytes present. 0xFFFFFFF8 plus the 8 bytes of a
// chunk header wraps to 0 in 32 bits, which would lead a 32-bit offset back to the same chunk.
INSTANTIATE_TEST_SUITE_P(
    MidiFileParse, DamagedMidiFile,
    ::testing::Values(
        DamagedFile{"text", {'l', 'a', ' ', 'l', 'a'}, "does not begin with an MThd header"},
        DamagedFile{"a header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0},
                    "the file ends inside a chunk header"},
        DamagedFile{"a header of four bytes", chunk("MThd", {0, 0, 0, 1}), "the header is 4 bytes long"},
        DamagedFile{"format 2", header(2, 1, 96) + kGoodTrack, "format 2 is not supported"},
        DamagedFile{"no tracks", header(1, 0, 96), "declares no tracks"},
        DamagedFile{"SMPTE timing", header(0, 1, 0xE728) + kGoodTrack, "SMPTE time division"},
        DamagedFile{"zero pulses per beat", header(0, 1, 0) + kGoodTrack, "0 pulses per quarter note"},
        DamagedFile{"fewer tracks than declared", header(1, 3, 96) + kGoodTrack + chunk("JUNK", {}),
                    "declares 3 tracks, but the file ends after 1"},
        DamagedFile{"a chunk length above 2^31",
                    header(0, 1, 96) + chunk("MTrk", kNote + kEndOfTrack, 0x80000010),
                    "is 2147483664 bytes long, but only 8 bytes follow"},
        DamagedFile{"a chunk length that overflows an offset",
                    header(0, 1, 96) + chunk("XXXX", {}, 0xFFFFFFF8) + kGoodTrack,
                    "is 4294967288 bytes long"},
        DamagedFile{"a zero-length track", header(0, 1, 96) + chunk("MTrk", {}),
                    "track 1 ends without an End Of Track event"},
        DamagedFile{"a track cut inside a note", header(0, 1, 96) + chunk("MTrk", {0x00, 0x90, 60}),
                    "track 1 ends inside a channel message"},
        DamagedFile{"a track cut inside a delta time", header(0, 1, 96) + chunk("MTrk", kNote + Bytes{0x81}),
                    "track 1 ends inside a delta time"},
        DamagedFile{"a meta event longer than its track",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'} + kEndOfTrack),
                    "track 1 ends inside a meta event"},
        DamagedFile{"a system exclusive event longer than its track",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7}),
                    "track 1 ends inside a system exclusive event"},
        DamagedFile{"a five-byte delta",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F} + kNote),
                    "a delta time longer than 4 bytes"},
        DamagedFile{"a data byte with no status before it",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 60, 100}),
                    "a data byte (0x3C) where an event must begin"},
        DamagedFile{"a status byte as a data byte",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0x90, 60, 0x90}), "0x90 as a data byte"},
        DamagedFile{"a system real-time byte",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0xF8} + kEndOfTrack), "status byte 0xF8"},
        DamagedFile{"a tempo of two bytes",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1} + kEndOfTrack),
                    "a tempo event of 2 bytes"},
        DamagedFile{"a tempo of zero",
                    header(0, 1, 96) + chunk("MTrk", Bytes{0x00, 0xFF, 0x51, 0x03, 0, 0, 0} + kEndOfTrack),
                    "a tempo of 0 microseconds per beat"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here, so "format 2" becomes
        // "format_2". The cast is needed because isalnum is undefined for negative char values.
        for (const char* p = info.param.name; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
}  // namespace korvane::render
