// Channel entries, the rate a device opens at, and the rate and buffer-size choices of a
// device pair.

#include <gtest/gtest.h>

#include "fakes/fake_audio_backend.h"
#include "standalone/audio_choices.h"

namespace korvane::testing {
namespace {

using standalone::AudioDeviceInfo;
using standalone::AudioDirection;
using standalone::ChannelChoice;

// Checks what a user can pick for an audio device, using made-up device descriptions and no real
// hardware. Channel entries are flattened by this helper into strings of first channel, count and
// label, so a whole list compares at once. The later tests cover how a saved channel finds its
// entry, which rate a device opens at, and which buffer sizes and rates an output and an input
// have in common.
std::vector<std::string> labels(const std::vector<ChannelChoice>& choices) {
    std::vector<std::string> text;
    for (const ChannelChoice& choice : choices)
        text.push_back(std::to_string(choice.firstChannel) + "/" + std::to_string(choice.count) + " " + choice.label);
    return text;
}

// First channels count from 0 and labels from 1, so the fifth channel appears as "4/1 Output 5".
TEST(ChannelChoices, PairsWithAnOddLastChannelAlone) {
    const AudioDeviceInfo device = outputDevice("out", "Interface", 5);
    EXPECT_EQ(labels(standalone::channelChoices(device, AudioDirection::Output, false)),
              (std::vector<std::string>{"0/2 Output 1 + 2", "2/2 Output 3 + 4", "4/1 Output 5"}));
}

// The last argument asks for mono: each channel gets an entry of its own instead of being paired.
TEST(ChannelChoices, SingleChannelsForAMonoInput) {
    const AudioDeviceInfo device = inputDevice("in", "Interface", 3);
    EXPECT_EQ(labels(standalone::channelChoices(device, AudioDirection::Input, true)),
              (std::vector<std::string>{"0/1 Input 1", "1/1 Input 2", "2/1 Input 3"}));
}

// "Front Left" and "Front Right" share "Front ", which the second name drops. "Rear L" and "Side
// R" share no beginning, so both stay whole.
TEST(ChannelChoices, DeviceNamesJoinAndLoseOnlyACommonLeadingPart) {
    AudioDeviceInfo device = outputDevice("out", "Interface", 6);
    device.outputChannelNames = {"Front Left", "Front Right", "Left", "Right", "Rear L", "Side R"};
    EXPECT_EQ(labels(standalone::channelChoices(device, AudioDirection::Output, false)),
              (std::vector<std::string>{"0/2 Front Left + Right", "2/2 Left + Right",
                                        "4/2 Rear L + Side R"}));
}

TEST(ChannelChoices, ASavedFirstChannelPicksItsEntryElseTheFirst) {
    const std::vector<ChannelChoice> choices =
        standalone::channelChoices(outputDevice("out", "Interface", 4), AudioDirection::Output, false);
    // The saved number counts from 1, so 3 means the entry whose first channel is 2. A saved 2 is
    // the second half of the first pair and falls back to the first entry, as do 0 and negative
    // numbers.
    EXPECT_EQ(standalone::chooseChannels(choices, 3)->firstChannel, 2u);
    EXPECT_EQ(standalone::chooseChannels(choices, 0)->firstChannel, 0u);
    EXPECT_EQ(standalone::chooseChannels(choices, 2)->firstChannel, 0u) << "not the start of an entry";
    EXPECT_EQ(standalone::chooseChannels(choices, -5)->firstChannel, 0u);
    // With no entries there is nothing to fall back to, so callers must check for null before
    // using the result.
    EXPECT_EQ(standalone::chooseChannels({}, 1), nullptr);
}

TEST(SampleRateChoice, FollowsTheDeviceThenTheWishThenSensibleDefaults) {
    struct Case {
        std::vector<std::uint32_t> rates;
        std::uint32_t current;
        bool settable;
        std::int32_t wanted;
        std::uint32_t expected;
    };
    // A wanted rate of 0 means no wish. A device whose rate is fixed keeps its current one even
    // when that is not listed, and one with no rates and no current rate gives 0 whatever the
    // wish.
    const Case cases[] = {
        {{44100, 96000}, 0, true, 0, 44100},       // largest listed up to 48 kHz
        {{44100, 48000, 96000}, 44100, true, 96000, 96000},
        {{44100, 48000}, 44100, true, 96000, 44100},  // not listed: the current rate
        {{88200, 96000}, 0, true, 0, 88200},          // nothing up to 48 kHz: the first
        {{44100, 48000}, 96000, false, 44100, 96000},  // a rate the device cannot change
        {{}, 0, false, 48000, 0},
    };
    for (const Case& c : cases) {
        AudioDeviceInfo device = outputDevice("out", "Out");
        device.sampleRates = c.rates;
        device.currentRate = c.current;
        device.rateSettable = c.settable;
        EXPECT_EQ(standalone::chooseSampleRate(device, c.wanted), c.expected) << c.wanted;
    }
}

TEST(PairChoices, BufferSizesWithinBothRangesAndCommonRatesInTheFirstOrder) {
    AudioDeviceInfo output = outputDevice("out", "Out");
    output.minBufferFrames = 48;
    output.maxBufferFrames = 0;  // no maximum
    output.sampleRates = {96000, 44100, 48000};
    AudioDeviceInfo input = inputDevice("in", "In");
    input.minBufferFrames = 16;
    input.maxBufferFrames = 256;
    input.sampleRates = {44100, 96000};
    // The ranges 48 and up and 16 to 256 overlap from 48 to 256, which leaves 64, 128 and 256.
    // Without the input, the choices end at 512 although the output has no maximum.
    EXPECT_EQ(standalone::bufferSizeChoices({&output, &input}), (std::vector<std::uint32_t>{64, 128, 256}));
    EXPECT_EQ(standalone::bufferSizeChoices({&output, nullptr}), (std::vector<std::uint32_t>{64, 128, 256, 512}));
    // The order comes from the first device: 96000 stays ahead of 44100 although the input lists
    // them the other way round.
    EXPECT_EQ(standalone::sampleRateChoices(&output, &input), (std::vector<std::uint32_t>{96000, 44100}));
    EXPECT_EQ(standalone::sampleRateChoices(nullptr, &input), input.sampleRates);
    input.sampleRates = {8000};
    // Two devices with no rate in common get an empty list, not the rates of one of them.
    EXPECT_TRUE(standalone::sampleRateChoices(&output, &input).empty());
}

}  // namespace
}  // namespace korvane::testing
