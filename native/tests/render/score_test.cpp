// The two things korvane-render plays: the built-in phrase and Standard MIDI Files.

#include <gtest/gtest.h>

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

TEST(DemoPhrase, IsAFewBarsOfWellFormedNotesWithinTheVoicePool) {
    const Score score = demoPhrase();
    ASSERT_EQ(score.tempos.size(), 1u);
    EXPECT_EQ(score.tempos[0].seconds, 0.0);
    const double beats = score.lengthSeconds * score.tempos[0].beatsPerMinute / 60.0;
    EXPECT_GE(beats, 16.0);
    EXPECT_LE(beats, 48.0);

    std::map<int, int> held;  // key → notes on
    int sounding = 0;
    int most = 0;
    double previous = 0.0;
    for (const ScoreEvent& e : score.events) {
        EXPECT_GE(e.seconds, previous);
        EXPECT_LE(e.seconds, score.lengthSeconds);
        previous = e.seconds;
        ASSERT_LT(e.midi[1], 128);
        if (e.midi[0] == 0x90) {
            EXPECT_GT(e.midi[2], 0);
            EXPECT_EQ(held[e.midi[1]]++, 0) << "key " << int(e.midi[1]) << " struck while held";
            most = std::max(most, ++sounding);
        } else {
            ASSERT_EQ(e.midi[0], 0x80);
            EXPECT_EQ(held[e.midi[1]]--, 1) << "key " << int(e.midi[1]) << " released while up";
            --sounding;
        }
    }
    EXPECT_EQ(sounding, 0);
    // Held keys leave room in the 16 voices for the releases that still ring.
    EXPECT_LE(most, 8);
    EXPECT_GE(most, 4);
}

class MidiFileTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "korvane-midi";
        std::filesystem::create_directories(dir);
        return dir / name;
    }
};

// Two tracks: tempo 100, then 150 from beat 4; a note on channel 4 and a controller.
void writeSong(const std::string& path) {
    writeMidiFile(path, {{0, 600000}, {4 * 480, 400000}},
                  {{1, 480, {0x93, 60, 100}}, {1, 2 * 480, {0xB3, 74, 20}}, {1, 6 * 480, {0x83, 60, 0}}});
}

TEST_F(MidiFileTest, ReadsChannelMessagesOfAllTracksWithTheTempoMap) {
    const std::string path = file("song.mid").string();
    writeSong(path);
    std::string complaints;
    const Score score = readMidiFile(path, complaints);
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(score.events.size(), 3u);
    // Beats 0 to 4 at 0.6 s, then 0.4 s a beat.
    EXPECT_NEAR(score.events[0].seconds, 0.6, 1e-9);
    EXPECT_NEAR(score.events[1].seconds, 1.2, 1e-9);
    EXPECT_NEAR(score.events[2].seconds, 2.4 + 2 * 0.4, 1e-9);
    EXPECT_EQ(score.events[0].midi, (std::array<std::uint8_t, 3>{0x93, 60, 100}));
    EXPECT_EQ(score.events[1].midi, (std::array<std::uint8_t, 3>{0xB3, 74, 20}));
    EXPECT_EQ(score.events[2].midi, (std::array<std::uint8_t, 3>{0x83, 60, 0}));
    EXPECT_NEAR(score.lengthSeconds, 3.2, 1e-9);
    EXPECT_DOUBLE_EQ(score.tempoAt(0.0), 100.0);
    EXPECT_DOUBLE_EQ(score.tempoAt(2.39), 100.0);
    EXPECT_DOUBLE_EQ(score.tempoAt(2.41), 150.0);
}

TEST_F(MidiFileTest, UnreadableFilesFailWithTheirPath) {
    const std::string missing = file("missing.mid").string();
    const std::string text = file("notes.txt").string();
    std::ofstream(text) << "C D E F G\n";
    const std::string empty = file("empty.mid").string();
    std::ofstream{empty};
    for (const std::string& path : {missing, text, empty}) {
        try {
            std::string complaints;
            readMidiFile(path, complaints);
            ADD_FAILURE() << "read " << path;
        } catch (const host::HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
        }
    }
}

TEST_F(MidiFileTest, ADamagedFileGivesWhatCanBeReadAndSaysWhatIsWrong) {
    const std::string path = file("truncated.mid").string();
    writeSong(path);
    std::filesystem::resize_file(path, 40);  // inside the second track
    std::string complaints;
    const Score score = readMidiFile(path, complaints);
    EXPECT_NE(complaints, "");
    EXPECT_EQ(score.tempos.size(), 2u);  // the first track survived whole
}

}  // namespace
}  // namespace korvane::render
