/*
 * Checks how parseOptions turns an argument list, given without the program name, into a
 * RenderOptions, and what an OptionsError says when it refuses one. Two tests compare the fields
 * of accepted lists, one with many options and one with almost none. The third walks a table of
 * lists that must throw. The file names are compared only as text, so none of them has to exist.
 */
#include "render/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::render {
namespace {

// Mixes "--name value" with "--name=value" and puts the output file between options, so neither
// spelling nor position may matter. In "--set=arp_mode=Up" the first equals sign ends the option
// name and the second splits id from value. The settings must keep the order of the command line.
TEST(RenderOptions, ReadsEveryOptionInBothSpellings) {
    const RenderOptions o = parseOptions({"--plugin", "k.clap", "--midi=song.mid", "--set", "cutoff=800 Hz",
                                          "--set=arp_mode=Up", "--rate", "96000", "--block=64", "--format",
                                          "pcm24", "out.wav", "--set", "0x6B62F120=1.5", "--max-length=7200"});
    EXPECT_EQ(o.outputPath, "out.wav");
    EXPECT_EQ(o.pluginPath, "k.clap");
    EXPECT_EQ(o.midiPath, "song.mid");
    ASSERT_EQ(o.settings.size(), 3u);
    EXPECT_EQ(o.settings[0].id, "cutoff");
    EXPECT_EQ(o.settings[0].value, "800 Hz");
    EXPECT_EQ(o.settings[1].id, "arp_mode");
    EXPECT_EQ(o.settings[1].value, "Up");
    EXPECT_EQ(o.settings[2].id, "0x6B62F120");
    EXPECT_EQ(o.sampleRate, 96000u);
    EXPECT_EQ(o.blockSize, 64u);
    EXPECT_EQ(o.format, SampleFormat::Pcm24);
    EXPECT_EQ(o.maxSeconds, 7200u);
    EXPECT_FALSE(o.help);
}

TEST(RenderOptions, DefaultsPlayTheBuiltInPhraseAt48kHz) {
    const RenderOptions o = parseOptions({"demo.wav"});
    EXPECT_EQ(o.outputPath, "demo.wav");
    EXPECT_TRUE(o.pluginPath.empty());
    EXPECT_TRUE(o.midiPath.empty());
    EXPECT_TRUE(o.statePath.empty());
    EXPECT_TRUE(o.presetName.empty());
    EXPECT_TRUE(o.settings.empty());
    EXPECT_EQ(o.sampleRate, 48000u);
    EXPECT_EQ(o.blockSize, 512u);
    EXPECT_EQ(o.format, SampleFormat::Float32);
    EXPECT_EQ(o.maxSeconds, 1800u);
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_TRUE(parseOptions({"-h", "--rate", "96000"}).help);  // no output file needed
}

// The message may be just a part of the full text, since the test searches for it.
struct Refusal {
    std::vector<std::string> args;
    const char* message;
};

// The range cases sit one step outside the limits: 7999 and 768001 for the rate, 0 and 16385 for
// the block, 86401 for the length. "48k" and "44100.5" start with a valid number, so a parser that
// stopped at the first odd character would wrongly accept them.
TEST(RenderOptions, RefusesWhatItCannotUseWithAClearMessage) {
    const Refusal cases[] = {
        {{}, "no output file given"},
        {{"a.wav", "b.wav"}, "more than one output file"},
        {{"--bogus", "a.wav"}, "unknown option --bogus"},
        {{"-x", "a.wav"}, "unknown option -x"},
        {{"a.wav", "--midi"}, "--midi needs a value"},
        {{"--midi=", "a.wav"}, "--midi needs a value"},
        {{"--set", "cutoff", "a.wav"}, "--set needs ID=VALUE, not 'cutoff'"},
        {{"--set", "=5", "a.wav"}, "--set needs ID=VALUE"},
        {{"--rate", "7999", "a.wav"}, "--rate needs a whole number of Hz from 8000 to 768000, not '7999'"},
        {{"--rate", "768001", "a.wav"}, "from 8000 to 768000"},
        {{"--rate", "44100.5", "a.wav"}, "--rate needs a whole number"},
        {{"--rate", "48k", "a.wav"}, "--rate needs a whole number"},
        {{"--block", "0", "a.wav"}, "--block needs a whole number of frames from 1 to 16384, not '0'"},
        {{"--block", "16385", "a.wav"}, "--block needs"},
        {{"--block", "-5", "a.wav"}, "--block needs"},
        {{"--format", "mp3", "a.wav"}, "--format is float or pcm24, not 'mp3'"},
        {{"--max-length", "86401", "a.wav"}, "--max-length needs a whole number of seconds from 1 to 86400"},
        {{"--state", "s.txt", "--preset", "Hoover", "a.wav"}, "--state and --preset"},
    };
    for (const Refusal& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + ' ';
        try {
            parseOptions(c.args);
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << joined;
        } catch (const OptionsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << joined << "→ " << error.what();
        }
    }
}

}  // namespace
}  // namespace korvane::render
