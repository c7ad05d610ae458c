// korvane-render run as a musician runs it: the built program on the built Korvane.clap,
// checked by its exit status, its messages and the WAV files it writes.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi_fixture.h"
#include "render/demo_phrase.h"

namespace korvane::render {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status;
    std::string messages;  // stderr
};

// Wraps an argument in single quotes, inside which a POSIX shell takes every character literally,
// so "sub=0 %" stays one argument. A single quote cannot stand inside them: it closes the quotes,
// adds an escaped quote and opens them again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each test its own directory and the means to fill it with input files, run the program and
// collect what it reports. A test builds its paths with path(), so that TearDown removes all it
// wrote.
class RenderToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs of other build trees on the same machine apart.
        dir_ = fs::path(::testing::TempDir()) /
               ("korvane-render-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, so that a check for a
        // missing file starts from an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the program through the shell and waits for it to end. Standard output is discarded,
    // and standard error goes to a file that each run overwrites, so the messages belong to this
    // run alone.
    ProgramRun run(const std::vector<std::string>& args) const {
        std::string command = quoted(KORVANE_RENDER_PROGRAM);
        for (const std::string& a : args) command += ' ' + quoted(a);
        const std::string errors = path("stderr.txt");
        command += " >/dev/null 2>" + quoted(errors);
        const int raw = std::system(command.c_str());
        std::ostringstream text;
        text << std::ifstream(errors).rdbuf();
        // The raw result of system() is a wait status and has to be decoded. -1 stands for a
        // command that did not exit normally, which matches none of the statuses the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }

    // Two bars at 120 bpm: a held C minor chord, then a short note.
    std::string chordFile() const {
        const std::string file = path("chord.mid");
        // At 500000 microseconds for 480 pulses, the chord ends at pulse 1920 after 2 s. The short
        // note, on the second channel, runs from 2.5 s to pulse 3000, which is 3000 / 480 * 0.5 =
        // 3.125 s. A test below relies on that length.
        writeMidiFile(file, {{0, 500000}},
                      {{1, 0, {0x90, 48, 100}},
                       {1, 0, {0x90, 63, 90}},
                       {1, 0, {0x90, 67, 90}},
                       {1, 1920, {0x80, 48, 0}},
                       {1, 1920, {0x80, 63, 0}},
                       {1, 1920, {0x80, 67, 0}},
                       {1, 2400, {0x91, 72, 110}},
                       {1, 3000, {0x81, 72, 0}}});
        return file;
    }

    std::string textFile(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed to a run.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

private:
    fs::path dir_;
};

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    // The largest magnitude over both channels, or 0 when there are no samples. A NaN never raises
    // it, because std::max keeps p when the comparison is false.
    float peak() const {
        float p = 0.0f;
        for (float s : samples) p = std::max(p, std::fabs(s));
        return p;
    }
};

// Reads the whole file as floats, whatever its sample format. If it cannot be opened, the test is
// marked as failed and the result is empty, with zero frames.
Wav readWav(const std::string& path) {
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path;
        return wav;
    }
    wav.samples.resize(std::size_t(wav.info.frames * wav.info.channels));
    // This call counts in frames, while the buffer is sized in samples: frames times channels.
    EXPECT_EQ(sf_readf_float(file, wav.samples.data(), wav.info.frames), wav.info.frames);
    sf_close(file);
    return wav;
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

// Status 2 goes with a command line that cannot be parsed, status 1 with a failure in carrying it
// out. The messages are matched in part. The text files named in the table are written while it is
// being built, before the first run.
TEST_F(RenderToolTest, RefusesWithAMessageAndANonZeroStatus) {
    const std::string out = path("out.wav");
    const std::string chord = chordFile();
    const Refusal cases[] = {
        {"missing plug-in", {"--plugin", path("nowhere.clap"), out}, 1, path("nowhere.clap") + ": no such file"},
        {"plug-in that is text", {"--plugin", textFile("fake.clap", "not a module"), out}, 1,
         "cannot load it as a shared library"},
        {"module without clap_entry", {"--plugin", KORVANE_NOT_A_CLAP, out}, 1, "it exports no clap_entry"},
        {"missing MIDI file", {"--midi", path("none.mid"), out}, 1, path("none.mid") + ": cannot open the MIDI file"},
        {"MIDI file that is text", {"--midi", textFile("song.mid", "la la la"), out}, 1,
         "not a readable Standard MIDI File"},
        {"missing state file", {"--state", path("none.txt"), out}, 1, path("none.txt") + ": cannot read the state file"},
        {"state the plug-in refuses", {"--state", textFile("state.txt", "my settings\n"), out}, 1,
         "the plug-in refused this state"},
        {"unknown parameter id", {"--set", "flange=1", out}, 1, "unknown parameter id 'flange'"},
        {"unknown CLAP id", {"--set", "0x1234=1", out}, 1, "unknown parameter id '0x1234'"},
        {"parameter name instead of id", {"--set", "Cutoff=800", out}, 1, "unknown parameter id 'Cutoff'"},
        {"bad number", {"--set", "cutoff=loud", out}, 1, "bad value 'loud' for cutoff"},
        {"bad choice", {"--midi", chord, "--set", "arp_mode=Sideways", out}, 1, "bad value 'Sideways' for arp_mode"},
        {"unknown preset", {"--preset", "Hooverr", out}, 1, "unknown preset 'Hooverr'"},
        {"bad option", {"--rate", "fast", out}, 2, "--rate needs a whole number"},
        {"no output", {"--midi", chord}, 2, "no output file given"},
        {"unwritable output", {"--midi", chord, path("no/such/dir/out.wav")}, 1, "cannot create the WAV file"},
    };
    for (const Refusal& c : cases) {
        const ProgramRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.messages;
        EXPECT_NE(result.messages.find(c.message), std::string::npos) << c.name << ": " << result.messages;
    }
    // All runs but the last two name this file, so one check after the loop shows that no refused
    // run left an output behind.
    EXPECT_FALSE(fs::exists(out));
}

// Runs without --midi, so the program plays its own phrase. Blocks of 333 frames do not divide the
// 44100 frames of a second evenly. The closing loop covers the last 2 * 4410 interleaved samples,
// which are the final 0.1 s.
TEST_F(RenderToolTest, RendersTheBuiltInPhraseToAWavFile) {
    const std::string out = path("demo.wav");
    const ProgramRun result = run({"--rate", "44100", "--block", "333", out});
    ASSERT_EQ(result.status, 0) << result.messages;
    EXPECT_NE(result.messages.find("wrote " + out), std::string::npos) << result.messages;
    const Wav wav = readWav(out);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const double seconds = double(wav.info.frames) / 44100.0;
    const double music = demoPhrase().lengthSeconds;
    EXPECT_GE(seconds, music + 0.5);  // the music, then its tail dying away
    EXPECT_LE(seconds, music + 20.5);
    // Checked sample by sample because peak() would pass over a NaN.
    for (float s : wav.samples) ASSERT_TRUE(std::isfinite(s));
    EXPECT_GT(wav.peak(), 0.1f);
    EXPECT_LE(wav.peak(), 1.0f);  // loud, not clipped
    // The file ends in near silence.
    for (std::size_t i = wav.samples.size() - 2 * 4410; i < wav.samples.size(); ++i)
        ASSERT_LT(std::fabs(wav.samples[i]), 1e-4f);
}

TEST_F(RenderToolTest, SetAndStateReachThePluginBeforeItPlays) {
    const std::string chord = chordFile();
    // With every oscillator off the plug-in is silent: only a value that really arrived
    // can do that.
    const std::string quiet = textFile("quiet.txt", "Korvane 0.8.4\nsupersaw 0\nsub 0\n");
    // The arguments go in front of those shared by all cases; silent tells which of two peak
    // checks applies.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool silent;
    };
    // The last case sets sub again after a state that turned it off. It is heard only if settings
    // are applied after the state.
    const Case cases[] = {
        {"defaults", {}, false},
        {"set by id", {"--set", "supersaw=0", "--set", "sub=0"}, true},
        {"set by CLAP id and by text", {"--set", "0x132BC461=0", "--set", "sub=0 %"}, true},
        {"state", {"--state", quiet}, true},
        {"set after state", {"--state", quiet, "--set", "sub=0.5"}, false},
    };
    for (const Case& c : cases) {
        const std::string out = path("out.wav");
        std::vector<std::string> args = {"--midi", chord, "--rate", "22050", "--format", "pcm24", out};
        args.insert(args.begin(), c.args.begin(), c.args.end());
        const ProgramRun result = run(args);
        // Stops the test on failure, because out.wav would otherwise still be the one from the
        // case before.
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.messages;
        const Wav wav = readWav(out);
        EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24) << c.name;
        EXPECT_EQ(wav.info.samplerate, 22050) << c.name;
        EXPECT_GE(double(wav.info.frames) / 22050.0, 3.125) << c.name;  // the file lasts 3.125 s
        // Silence must be exact: even a faint remainder of an oscillator fails the test.
        if (c.silent) EXPECT_EQ(wav.peak(), 0.0f) << c.name;
        else EXPECT_GT(wav.peak(), 0.05f) << c.name;
    }
}

// Compares whole renders of the same chord sample for sample, so it relies on equal settings
// giving equal output. Init must match a run with no preset at all, while Acid Line must differ
// from it.
TEST_F(RenderToolTest, PresetsStartFromTheDefaults) {
    const std::string chord = chordFile();
    // Returns a value, so it uses EXPECT_EQ: the ASSERT macros work only in functions that return
    // void.
    auto render = [&](std::vector<std::string> args) {
        const std::string out = path("out.wav");
        args.insert(args.end(), {"--midi", chord, out});
        const ProgramRun result = run(args);
        EXPECT_EQ(result.status, 0) << result.messages;
        return readWav(out).samples;
    };
    const std::vector<float> plain = render({});
    EXPECT_EQ(render({"--preset", "Init"}), plain);
    const std::vector<float> acid = render({"--preset", "Acid Line"});
    EXPECT_NE(acid, plain);
    // A --set on top of a preset changes only that value: cutoff back to its default and
    // the rest of the preset stays.
    EXPECT_NE(render({"--preset", "Acid Line", "--set", "cutoff=1800"}), acid);
}

}  // namespace
}  // namespace korvane::render
