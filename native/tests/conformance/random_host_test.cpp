// A strict host's fuzzer, seeded so that every failure can be replayed: per seed a sample rate
// (usual, random and fractional), a way of cutting blocks (1 to 16384 frames), in place or not,
// and a session of stretches with random parameter values through events and the params flush,
// notes (phrases, fast bursts over every key, mono runs), MIDI, chokes, note expressions and
// keys no keyboard has, with resets and reactivations between the stretches. Every output
// sample must be finite, not subnormal and at most kOutputBound in magnitude.
//
// The suite plays a few seeds. For a longer search, name the number of seeds (and the first
// one) in the environment and run only the long test (see the README).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conformance.h"

namespace korvane::conformance {
namespace {

// Far above anything a patch plays (the loudest of 1200 seeds peaks at 4.4), and passed within
// milliseconds by anything that runs away: a filter, an oscillator or an echo growing.
constexpr float kOutputBound = 64.0f;

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
    // An integer in [low, high].
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    // Spread evenly over the octaves between low and high.
    double logUniform(double low, double high) { return low * std::pow(high / low, uniform(0.0, 1.0)); }
    std::uint32_t next() { return engine_(); }

private:
    std::mt19937 engine_;
};

double chooseRate(Random& random) {
    const double usual[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000,
                            176400, 192000, 352800, 384000};
    switch (random.between(0, 3)) {
        case 0:
        case 1: return usual[random.between(0, int(std::size(usual)) - 1)];
        case 2: return double(random.between(8000, 384000));
        default: return std::floor(random.logUniform(8000.0, 384000.0)) + random.uniform(0.0, 1.0);
    }
}

struct Session {
    double rate;
    BlockPattern blocks;
    bool inPlace;
    std::uint32_t channels;

    std::string describe() const {
        std::ostringstream text;
        text << rate << " Hz, blocks " << (blocks.randomMax != 0 ? "of random length up to " : "of ")
             << blocks.largest() << (inPlace ? ", in place" : "") << ", " << channels << " channel(s)";
        return text.str();
    }
};

BlockPattern chooseBlocks(Random& random) {
    const auto largest = std::uint32_t(std::lround(random.logUniform(1.0, 16384.0)));
    if (random.chance(0.5)) return {largest, 0};
    return {0, largest};
}

// The events of one stretch of a session, from frame start for frames frames.
class StretchWriter {
public:
    StretchWriter(const std::vector<ParamSummary>& params, clap_id mono, Random& random, double rate,
                  std::int64_t start, std::int64_t frames)
        : params_(params), mono_(mono), random_(random), rate_(rate), start_(start), frames_(frames) {}

    Timeline write() {
        phrases();
        if (random_.chance(0.5)) burst();
        if (random_.chance(0.4)) monoRun();
        values();
        if (random_.chance(0.5)) automation();
        midi();
        oddities();
        return std::move(timeline_);
    }

private:
    std::int64_t frameAt(double fraction) const { return start_ + std::int64_t(fraction * double(frames_)); }
    std::int64_t anyFrame() { return frameAt(random_.uniform(0.0, 1.0)); }
    std::int64_t seconds(double s) const { return std::max<std::int64_t>(1, std::int64_t(s * rate_)); }
    std::int16_t channel() { return std::int16_t(random_.between(0, 15)); }

    void note(std::int64_t on, std::int64_t length, std::int16_t key) {
        const std::int16_t ch = channel();
        const int id = random_.between(-1, 1000);
        timeline_.add(on, anyEvent(host::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, random_.uniform(0.01, 1.0), ch, id)));
        const std::int64_t off = on + length;
        switch (random_.between(0, 5)) {
            case 0: timeline_.add(off, anyEvent(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, key, 0.0, ch, id))); break;
            case 1: timeline_.add(off, anyEvent(host::midiEvent(0, std::uint8_t(0x80 | ch), std::uint8_t(key), 64))); break;
            default: timeline_.add(off, anyEvent(host::noteEvent(CLAP_EVENT_NOTE_OFF, 0, key, 0.5, ch, id))); break;
        }
    }

    // Chords and lines of held notes, enough to use and steal every voice.
    void phrases() {
        const int count = random_.between(4, 40);
        for (int n = 0; n < count; ++n)
            note(anyFrame(), seconds(random_.logUniform(0.002, 1.5)), std::int16_t(random_.between(0, 127)));
    }

    // Many short notes over the whole keyboard, as fast as a sequencer can send them.
    void burst() {
        const std::int64_t from = anyFrame();
        const int count = random_.between(30, 300);
        const std::int64_t span = seconds(random_.uniform(0.05, 0.6));
        for (int n = 0; n < count; ++n)
            note(from + std::int64_t(random_.uniform(0.0, double(span))), seconds(random_.logUniform(0.0005, 0.03)),
                 std::int16_t(random_.between(0, 127)));
    }

    // Mono on, then a new key every few milliseconds, each overlapping the next.
    void monoRun() {
        std::int64_t at = anyFrame();
        timeline_.add(at, anyEvent(host::paramValueEvent(0, mono_, 1.0)));
        const std::int64_t end = at + seconds(random_.uniform(0.2, 1.5));
        while (at < end) {
            const std::int64_t step = seconds(random_.uniform(0.004, 0.025));
            note(at, step + seconds(0.002), std::int16_t(random_.between(0, 127)));
            at += step;
        }
        if (random_.chance(0.5)) timeline_.add(end, anyEvent(host::paramValueEvent(0, mono_, 0.0)));
    }

    double valueFor(const ParamSummary& p) {
        const double hostile[] = {-1e30, 1e30, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), -1.0, 1e6};
        const int kind = random_.between(0, 9);
        if (kind == 0) return hostile[random_.between(0, int(std::size(hostile)) - 1)];
        if (kind == 1) return random_.chance(0.5) ? p.minValue : p.maxValue;
        return random_.uniform(p.minValue, p.maxValue);
    }

    void values() {
        const int count = random_.between(5, 80);
        for (int n = 0; n < count; ++n) {
            const ParamSummary& p = params_[std::size_t(random_.between(0, int(params_.size()) - 1))];
            timeline_.add(anyFrame(), anyEvent(host::paramValueEvent(0, p.id, valueFor(p))));
        }
    }

    // One or two controls moved every few frames, as a fast automation curve or a modulator
    // (at most 1500 values each, so that a block's events fit the list).
    void automation() {
        for (int k = random_.between(1, 2); k > 0; --k) {
            const ParamSummary& p = params_[std::size_t(random_.between(0, int(params_.size()) - 1))];
            std::int64_t at = anyFrame();
            const std::int64_t end = at + seconds(random_.uniform(0.01, 0.3));
            const std::int64_t spacing = std::max<std::int64_t>(random_.between(1, 64), (end - at) / 1500 + 1);
            for (; at < end; at += spacing)
                timeline_.add(at, anyEvent(host::paramValueEvent(0, p.id, random_.uniform(p.minValue, p.maxValue))));
        }
    }

    void midi() {
        const std::uint8_t statuses[] = {0x80, 0x90, 0x90, 0xA0, 0xB0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
        const std::uint8_t controllers[] = {1, 7, 64, 120, 121, 123, 127};
        const int count = random_.between(0, 30);
        for (int n = 0; n < count; ++n) {
            const std::uint8_t status = std::uint8_t(statuses[random_.between(0, int(std::size(statuses)) - 1)] |
                                                     random_.between(0, 15));
            std::uint8_t data1 = std::uint8_t(random_.between(0, random_.chance(0.1) ? 255 : 127));
            if ((status & 0xF0) == 0xB0 && random_.chance(0.5))
                data1 = controllers[random_.between(0, int(std::size(controllers)) - 1)];
            timeline_.add(anyFrame(), anyEvent(host::midiEvent(0, status, data1,
                                                               std::uint8_t(random_.between(0, random_.chance(0.1) ? 255 : 127)))));
        }
    }

    // Chokes, note expressions, and keys outside the keyboard's 0 to 127.
    void oddities() {
        for (int n = random_.between(0, 4); n > 0; --n)
            timeline_.add(anyFrame(), anyEvent(host::noteEvent(CLAP_EVENT_NOTE_CHOKE, 0,
                                                              std::int16_t(random_.between(-1, 127)), 0.0,
                                                              std::int16_t(random_.between(-1, 15)))));
        for (int n = random_.between(0, 8); n > 0; --n)
            timeline_.add(anyFrame(), anyEvent(host::noteExpressionEvent(0, random_.between(0, 6),
                                                                        std::int16_t(random_.between(-1, 127)),
                                                                        random_.uniform(-200.0, 200.0))));
        for (int n = random_.between(0, 4); n > 0; --n) {
            const auto key = std::int16_t(random_.chance(0.5) ? random_.between(128, 32767) : random_.between(-32768, -2));
            const std::uint16_t type = random_.chance(0.6) ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
            timeline_.add(anyFrame(), anyEvent(host::noteEvent(type, 0, key, random_.uniform(0.0, 1.0), channel())));
        }
    }

    const std::vector<ParamSummary>& params_;
    clap_id mono_;
    Random& random_;
    double rate_;
    std::int64_t start_;
    std::int64_t frames_;
    Timeline timeline_;
};

// Plays one seed's session; returns the first fault with what is needed to replay it, empty
// when every block was clean.
std::string playSession(std::uint32_t seed) {
    Random random(seed);
    Session session{chooseRate(random), chooseBlocks(random), random.chance(0.3), random.chance(0.15) ? 1u : 2u};
    const auto where = [&](const std::string& fault) {
        return "seed " + std::to_string(seed) + " (" + session.describe() + "): " + fault;
    };

    Instance instance;
    host::HostedPlugin& plugin = *instance.plugin;
    const std::vector<ParamSummary> params = reportedParams(plugin);
    const clap_id mono = paramIdByName(plugin, "Mono");
    if (!plugin.activate(session.rate, 1, session.blocks.largest())) return where("activate failed");
    if (!plugin.startProcessing()) return where("start_processing failed");
    Player player(plugin, 16384, session.channels);
    player.block.inPlace = session.inPlace;
    player.outputBound = kOutputBound;

    const int stretches = random.between(2, 5);
    for (int s = 0; s < stretches; ++s) {
        const auto frames = std::int64_t(random.uniform(0.3, 1.2) * session.rate);
        Timeline timeline = StretchWriter(params, mono, random, session.rate, player.position, frames).write();
        if (std::string fault = player.play(timeline, frames, session.blocks, random.next()); !fault.empty())
            return where("stretch " + std::to_string(s) + ": " + fault);

        // Between stretches, at a block boundary, what hosts do now and then.
        switch (random.between(0, 5)) {
            case 0: plugin.reset(); break;
            case 1: {
                // Values handed over by the params flush while processing is stopped.
                plugin.stopProcessing();
                host::EventList in;
                host::EventList out;
                for (int n = random.between(1, 20); n > 0; --n) {
                    const ParamSummary& p = params[std::size_t(random.between(0, int(params.size()) - 1))];
                    in.push(host::paramValueEvent(0, p.id, random.uniform(p.minValue, p.maxValue)));
                }
                plugin.flush(in, out);
                if (!plugin.startProcessing()) return where("start_processing failed after a flush");
                break;
            }
            case 2: {
                // Reactivation, sometimes at another rate with other blocks.
                plugin.stopProcessing();
                plugin.deactivate();
                if (random.chance(0.5)) {
                    session.rate = chooseRate(random);
                    session.blocks = chooseBlocks(random);
                }
                if (!plugin.activate(session.rate, 1, session.blocks.largest()))
                    return where("activate failed on reactivation");
                if (!plugin.startProcessing()) return where("start_processing failed on reactivation");
                break;
            }
            default: break;
        }
    }
    return {};
}

class RandomHost : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomHost, EverySampleIsFiniteNormalAndBounded) { EXPECT_EQ(playSession(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Conformance, RandomHost, ::testing::Range(1u, 13u));

std::uint32_t environmentNumber(const char* name, std::uint32_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

TEST(RandomHostLong, SeedsFromTheEnvironment) {
    const std::uint32_t count = environmentNumber("KORVANE_RANDOM_HOST_SEEDS", 0);
    if (count == 0) GTEST_SKIP() << "set KORVANE_RANDOM_HOST_SEEDS to the number of seeds to play";
    const std::uint32_t first = environmentNumber("KORVANE_RANDOM_HOST_FIRST_SEED", 1);
    int failures = 0;
    for (std::uint32_t seed = first; seed < first + count; ++seed) {
        if (std::string fault = playSession(seed); !fault.empty()) {
            ADD_FAILURE() << fault;
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << count << " seeds from " << first;
}

}  // namespace
}  // namespace korvane::conformance
