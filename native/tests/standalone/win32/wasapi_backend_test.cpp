// The WASAPI backend against a stand-in for Core Audio: what it lists, how it opens each
// kind of endpoint (the low-latency engine and its fallback, the normal path, the errors of
// every step), how a running stream moves samples, and how it reports a stream that stops
// and a change of endpoints.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "named_case.h"
#include "fake_core_audio.h"
#include "standalone/win32/audio_property_keys.h"
#include "standalone/win32/wasapi_backend.h"
#include "stream_recorder.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;
using testing::FakeCoreAudio;
using testing::FakeEndpointSpec;
using testing::FakeStreamRecord;
using testing::RecordingCallback;
using korvane::testing::operator<<;
using korvane::win32::ComPtr;
using win32::WasapiBackend;

// The normal path opens with a format that may differ from the endpoint's mix, which shared mode
// accepts only with the converter switched on. The tests compare flags exactly: a render stream
// adds the event flag to these, and the capture side of a duplex stream has these alone.
constexpr DWORD kNormalFlags = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                               AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;

// Fields left at the fake's defaults matter to the expected texts and numbers: the failure cases
// count on 2 channels and a 48000 Hz mix. The id has to stay equal to kSpeakersId, its narrow
// form.
FakeEndpointSpec speakers() {
    FakeEndpointSpec spec;
    spec.id = L"{0.0.0.00000000}.{speakers}";
    spec.name = L"Speakers";
    return spec;
}

// Four channels let a test choose a pair that does not begin at the first one, so a wrong channel
// offset shows. LineLevel is what sets this capture endpoint apart from a microphone in the
// listing test.
FakeEndpointSpec lineIn() {
    FakeEndpointSpec spec;
    spec.id = L"{0.0.1.00000000}.{line}";
    spec.name = L"Line In";
    spec.flow = eCapture;
    spec.formFactor = LineLevel;
    spec.channels = 4;
    return spec;
}

// Each test adds its endpoints to `audio`, then makes a backend as a local variable. The local
// goes away at the end of the test body, before the fixture's members, so the fakes and the
// recorder outlive it.
class WasapiWithFakes : public ::testing::Test {
protected:
    std::unique_ptr<WasapiBackend> makeBackend() {
        auto backend = std::make_unique<WasapiBackend>(
            ComPtr<IMMDeviceEnumerator>::attach(audio.enumerator()));
        // The handler holds a pointer to `events`, so the recorder must live as long as this
        // backend can raise events.
        backend->setEventHandler(events.handler());
        return backend;
    }

    // Zero for bufferFrames or rate means no request: the open-path cases then expect the default
    // period's 480 frames and the mix rate.
    static AudioStreamConfig output(const std::string& id, std::uint32_t bufferFrames = 0,
                                    std::uint32_t rate = 0) {
        AudioStreamConfig config;
        config.outputDeviceId = id;
        config.outputChannelCount = 2;
        config.bufferFrames = bufferFrames;
        config.sampleRate = rate;
        return config;
    }

    FakeCoreAudio audio;
    testing::EventRecorder events;
};

const std::string kSpeakersId = "{0.0.0.00000000}.{speakers}";
const std::string kLineInId = "{0.0.1.00000000}.{line}";

// Seven endpoints go in and four must come out, render before capture and otherwise in the order
// they were added. The disabled endpoint, `broken` with its failing mix format, and `nameless` are
// left out.
TEST_F(WasapiWithFakes, ListsActiveRenderThenCaptureEndpointsWithWhatTheyReport) {
    FakeEndpointSpec bluetooth = speakers();
    bluetooth.id = L"{0.0.0.00000000}.{headphones}";
    bluetooth.name = L"Headphones";
    // The BTHENUM part of this path marks a Bluetooth device. The plain speakers have no such
    // path, and the test expects isBluetooth to be false for them.
    bluetooth.connectedDeviceId = L"{2}.\\\\?\\BTHENUM#{0000110b-0000-1000}_VID&0001";
    bluetooth.rate = 44100;
    FakeEndpointSpec disabled = speakers();
    disabled.id = L"{0.0.0.00000000}.{hdmi}";
    disabled.name = L"HDMI";
    disabled.state = DEVICE_STATE_DISABLED;
    FakeEndpointSpec broken = speakers();
    broken.id = L"{0.0.0.00000000}.{broken}";
    broken.name = L"Broken";
    // Listing asks an endpoint for its mix format, so a failure here removes the endpoint from the
    // list instead of failing the whole listing.
    broken.mixFormatResult = E_FAIL;
    FakeEndpointSpec nameless = speakers();
    nameless.id = L"{0.0.0.00000000}.{nameless}";
    nameless.name = L"";
    FakeEndpointSpec microphone = lineIn();
    microphone.id = L"{0.0.1.00000000}.{mic}";
    microphone.name = L"Headset Microphone";
    // A capture endpoint with the headset form factor counts as a microphone, while the line
    // input, also capture, does not.
    microphone.formFactor = Headset;
    microphone.channels = 1;
    audio.addEndpoint(lineIn());  // capture first: the list still begins with render
    audio.addEndpoint(speakers());
    audio.addEndpoint(bluetooth);
    audio.addEndpoint(disabled);
    audio.addEndpoint(broken);
    audio.addEndpoint(nameless);
    audio.addEndpoint(microphone);
    audio.setDefault(eRender, bluetooth.id);
    audio.setDefault(eCapture, microphone.id);

    const auto backend = makeBackend();
    EXPECT_EQ(backend->apiId(), "wasapi");
    EXPECT_EQ(backend->apiName(), "WASAPI");
    EXPECT_EQ(backend->defaultOutputId(), "{0.0.0.00000000}.{headphones}");
    EXPECT_EQ(backend->defaultInputId(), "{0.0.1.00000000}.{mic}");

    const std::vector<AudioDeviceInfo> devices = backend->devices();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].name, "Speakers");
    EXPECT_EQ(devices[1].name, "Headphones");
    EXPECT_EQ(devices[2].name, "Line In");
    EXPECT_EQ(devices[3].name, "Headset Microphone");

    const AudioDeviceInfo& headphones = devices[1];
    EXPECT_EQ(headphones.id, "{0.0.0.00000000}.{headphones}");
    EXPECT_EQ(headphones.legacyName, "Headphones");
    EXPECT_EQ(headphones.outputChannels, 2u);
    EXPECT_EQ(headphones.inputChannels, 0u);
    EXPECT_EQ(headphones.currentRate, 44100u);
    // The offered rates reach far beyond the 44100 Hz mix, since a stream at another rate opens
    // through the converting normal path.
    EXPECT_EQ(headphones.sampleRates.front(), 4000u);
    EXPECT_EQ(headphones.sampleRates.back(), 192000u);
    EXPECT_TRUE(headphones.rateSettable);
    EXPECT_EQ(headphones.minBufferFrames, 16u);
    // The same 4096 caps a request of 10000 frames in the LongRequestCapped case, so the two
    // expectations have to change together.
    EXPECT_EQ(headphones.maxBufferFrames, 4096u);
    EXPECT_TRUE(headphones.isDefaultOutput);
    EXPECT_FALSE(headphones.isDefaultInput);
    EXPECT_TRUE(headphones.isBluetooth);
    EXPECT_FALSE(headphones.isMicrophone);
    EXPECT_TRUE(headphones.inputChannelNames.empty() && headphones.outputChannelNames.empty());

    EXPECT_FALSE(devices[0].isBluetooth || devices[0].isDefaultOutput);
    EXPECT_EQ(devices[2].inputChannels, 4u);
    EXPECT_EQ(devices[2].outputChannels, 0u);
    EXPECT_FALSE(devices[2].isMicrophone) << "a line input";
    EXPECT_TRUE(devices[3].isMicrophone);
    EXPECT_TRUE(devices[3].isDefaultInput);
}

// rescanDevices does not return a list. It answers true when it turned a fresh list stale and
// false when the list was stale already; the next devices() call then reads the endpoints again.
TEST_F(WasapiWithFakes, KeepsItsListUntilARescanMarksItStale) {
    audio.addEndpoint(speakers());
    audio.addEndpoint(lineIn());
    const auto backend = makeBackend();
    ASSERT_EQ(backend->devices().size(), 2u);
    audio.removeEndpoint(lineIn().id);
    // The removed endpoint is still counted because the first call's list is answered again.
    // Without this step the test could not tell a kept list from one read on each call.
    EXPECT_EQ(backend->devices().size(), 2u);
    EXPECT_TRUE(backend->rescanDevices()) << "the list was fresh";
    // No devices() call may come between the two rescans: it would make the list fresh again and
    // the second answer true.
    EXPECT_FALSE(backend->rescanDevices()) << "already stale";
    EXPECT_EQ(backend->devices().size(), 1u);
}

// One way opening a stream on the speakers fails, and the text it gives.
struct OpenFailureCase {
    const char* name;
    // A plain function pointer, so a case can only use a lambda without captures. It changes the
    // spec before the endpoint is added, and a case whose fault lies in the request leaves it
    // empty.
    void (*breakSpeakers)(FakeEndpointSpec&);
    AudioStreamConfig config;
    const char* error;
};

class WasapiOpenFailure : public WasapiWithFakes,
                          public ::testing::WithParamInterface<OpenFailureCase> {};

// A failed open must leave nothing behind, whichever step failed: the text is compared whole, and
// the stream must be neither open nor running.
TEST_P(WasapiOpenFailure, AnswersFalseWithTheTextAndStaysClosed) {
    const OpenFailureCase& c = GetParam();
    FakeEndpointSpec spec = speakers();
    c.breakSpeakers(spec);
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    EXPECT_FALSE(backend->openStream(c.config, result, error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(backend->isStreamOpen());
    EXPECT_FALSE(backend->isStreamRunning());
}

// The endpoint must have at least first + count channels. For example, first 1 and count 2 need 3,
// which the two-channel speakers refuse.
AudioStreamConfig speakersConfig(std::uint32_t first, std::uint32_t count,
                                 std::uint32_t bufferFrames = 0, std::uint32_t rate = 0) {
    AudioStreamConfig config;
    config.outputDeviceId = "Speakers";  // found by its name
    config.outputFirstChannel = first;
    config.outputChannelCount = count;
    config.bufferFrames = bufferFrames;
    config.sampleRate = rate;
    return config;
}

// The cases follow the steps of opening, from choosing a device to fetching the render service.
// UnusableLowLatencyFormat asks for 128 frames at the mix rate because the low-latency engine runs
// in the mix format itself; the normal path asks for 32-bit floats and would not meet the unusable
// format this way.
INSTANTIATE_TEST_SUITE_P(
    Steps, WasapiOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NoDeviceChosen", [](FakeEndpointSpec&) {}, speakersConfig(0, 0),
                        "No audio device was chosen."},
        OpenFailureCase{"UnknownIdIsItsOwnName", [](FakeEndpointSpec&) {},
                        [] {
                            AudioStreamConfig config = speakersConfig(0, 2);
                            // Nothing listed matches this text, so there is no device name to show
                            // and the error repeats the request itself.
                            config.outputDeviceId = "{gone}";
                            return config;
                        }(),
                        "The audio device {gone} is not there."},
        OpenFailureCase{"Disabled",
                        [](FakeEndpointSpec& spec) { spec.state = DEVICE_STATE_DISABLED; },
                        [] {
                            AudioStreamConfig config = speakersConfig(0, 2);
                            // Chosen by id because a disabled endpoint is not in the list and
                            // cannot be found by name. Windows still knows the id, which is why
                            // the text says disabled or not connected instead of not there.
                            config.outputDeviceId = "{0.0.0.00000000}.{speakers}";
                            return config;
                        }(),
                        "The audio device {0.0.0.00000000}.{speakers} is not connected or is "
                        "disabled."},
        OpenFailureCase{"TooFewChannels", [](FakeEndpointSpec&) {}, speakersConfig(1, 2),
                        "The audio device Speakers has 2 channels, not 3."},
        OpenFailureCase{"Busy",
                        [](FakeEndpointSpec& spec) {
                            // The request leaves the rate at 0, so the 48000 Hz in the text is the
                            // mix rate the backend filled in.
                            spec.initializeResult = AUDCLNT_E_DEVICE_IN_USE;
                        },
                        speakersConfig(0, 2),
                        "The audio device Speakers could not be opened at 48000 Hz "
                        "(0x8889000A)."},
        OpenFailureCase{"FormatRefused",
                        [](FakeEndpointSpec& spec) {
                            // The case asks for 44100 Hz against a 48000 Hz mix, so despite the
                            // short 256-frame block it takes the normal path, and the text names
                            // the requested rate.
                            spec.initializeResult = AUDCLNT_E_UNSUPPORTED_FORMAT;
                        },
                        speakersConfig(0, 2, 256, 44100),
                        "The audio device Speakers could not be opened at 44100 Hz "
                        "(0x88890008)."},
        OpenFailureCase{"UnusableLowLatencyFormat",
                        [](FakeEndpointSpec& spec) { spec.mixKind = SampleKind::Unusable; },
                        speakersConfig(0, 2, 128),
                        "The audio device Speakers has a sample format this application "
                        "cannot use."},
        OpenFailureCase{"NoRenderService",
                        [](FakeEndpointSpec& spec) { spec.offersServices = false; },
                        speakersConfig(0, 2), "The audio stream could not be opened."}));

// The list still holds the endpoint when it is opened, so the text can give the name Speakers
// although the request was by id. Compare the {gone} case, where just the requested text is known.
TEST_F(WasapiWithFakes, ADeviceThatWentAwayAfterListingIsNotThere) {
    audio.addEndpoint(speakers());
    const auto backend = makeBackend();
    ASSERT_EQ(backend->devices().size(), 1u);
    audio.removeEndpoint(speakers().id);
    AudioStreamResult result;
    std::string error;
    EXPECT_FALSE(backend->openStream(output(kSpeakersId), result, error));
    EXPECT_EQ(error, "The audio device Speakers is not there.");
}

// Listing needs both a client and a mix format, so neither endpoint gets into the list. Opening by
// id still reaches them, and the errors show the id because no listed name exists.
TEST_F(WasapiWithFakes, ActivationAndFormatFailuresNameTheEndpoint) {
    FakeEndpointSpec locked = speakers();
    locked.activateResult = E_ACCESSDENIED;
    FakeEndpointSpec silent = speakers();
    silent.id = L"{silent}";
    silent.mixFormatResult = AUDCLNT_E_DEVICE_INVALIDATED;
    audio.addEndpoint(locked);
    audio.addEndpoint(silent);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    EXPECT_FALSE(backend->openStream(output(kSpeakersId), result, error));
    EXPECT_EQ(error, "The audio device " + kSpeakersId + " could not be opened.");
    // The same backend is used again, which also shows that the first failed open does not block a
    // later one.
    EXPECT_FALSE(backend->openStream(output("{silent}"), result, error));
    EXPECT_EQ(error, "The audio device {silent} does not report its format.");
}

// How a request opens: through the low-latency engine or the normal path, with which block.
struct OpenPathCase {
    const char* name;
    void (*adjust)(FakeEndpointSpec&);
    std::uint32_t requestedFrames;
    std::uint32_t requestedRate;
    bool lowLatency;
    // On the engine the request is rounded up to a multiple of 48 frames: 100 becomes 144 and 64
    // becomes 96. On the normal path 100 stays 100, 0 becomes the default period of 480, and 10000
    // is capped at 4096.
    std::uint32_t blockFrames;
    std::size_t clientsActivated;  // a refused engine period costs a fresh client
};

class WasapiOpenPath : public WasapiWithFakes,
                       public ::testing::WithParamInterface<OpenPathCase> {};

// Opens one request and checks both what the host is told and what the fake client was initialised
// with. The two paths differ in flags, format and buffer size, so they are checked in separate
// branches.
TEST_P(WasapiOpenPath, InitialisesTheRenderEndpointForTheBlock) {
    const OpenPathCase& c = GetParam();
    FakeEndpointSpec spec = speakers();
    c.adjust(spec);
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(output(kSpeakersId, c.requestedFrames, c.requestedRate),
                                    result, error))
        << error;
    EXPECT_TRUE(backend->isStreamOpen());
    EXPECT_EQ(result.bufferFrames, c.blockFrames);
    EXPECT_EQ(result.maxBufferFrames, c.blockFrames);
    EXPECT_EQ(result.outputChannels, 2u);
    EXPECT_EQ(result.inputChannels, 0u);
    EXPECT_EQ(result.inputLatencyFrames, 0u);

    const std::vector<FakeStreamRecord> streams = audio.streams(spec.id);
    // Listing the devices activated one client too.
    ASSERT_EQ(streams.size(), 1 + c.clientsActivated);
    // The last client activated is the one in use. After a failed attempt at the engine, the entry
    // before it belongs to the abandoned client.
    const FakeStreamRecord& used = streams.back();
    ASSERT_TRUE(used.initialised);
    EXPECT_EQ(used.lowLatency, c.lowLatency);
    EXPECT_TRUE(used.eventSet);
    const std::uint32_t rate = c.requestedRate ? c.requestedRate : spec.rate;
    EXPECT_EQ(result.sampleRate, rate);
    if (c.lowLatency) {
        // No conversion flags here: the engine is given the endpoint's own mix format, so there is
        // nothing to convert.
        EXPECT_EQ(used.flags, DWORD(AUDCLNT_STREAMFLAGS_EVENTCALLBACK));
        EXPECT_EQ(used.enginePeriod, c.blockFrames);
        EXPECT_EQ(used.format.Format.wBitsPerSample, 8 * bytesPerSample(spec.mixKind))
            << "in the mix format";
    } else {
        EXPECT_EQ(used.flags, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | kNormalFlags);
        EXPECT_EQ(used.format.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
        // Floats are asked for whatever the mix holds. The Integer24 case depends on this: its
        // 24-bit mix still gives a 32-bit float stream.
        EXPECT_TRUE(IsEqualGUID(used.format.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT));
        EXPECT_EQ(used.format.Format.wBitsPerSample, 32);
        EXPECT_EQ(used.format.Samples.wValidBitsPerSample, 32);
        // The stream carries the endpoint's whole channel count, not the number of channels the
        // host chose; the backend places the chosen ones inside each frame.
        EXPECT_EQ(used.format.Format.nChannels, spec.channels);
        EXPECT_EQ(used.format.Format.nSamplesPerSec, rate);
        // A mix format that is not extensible has no channel mask to copy, so 0 is expected; the
        // OtherRateThanTheMix case covers this.
        EXPECT_EQ(used.format.dwChannelMask, spec.extensible ? spec.channelMask : 0u);
        // The period and two blocks, in 100-ns units rounded up.
        const std::uint64_t period = (std::uint64_t(spec.defaultPeriod) * rate + 5'000'000) /
                                     10'000'000;
        // With a 10 ms period at 48000 Hz and blocks of 480 frames this is 480 + 960 = 1440
        // frames, or 30 ms.
        const std::uint64_t frames = period + 2 * c.blockFrames;
        // Rounding up keeps the duration from falling short of the frames wanted. At 44100 Hz with
        // a 10 ms period and blocks of 100, 441 + 200 = 641 frames are 145351.47 units, so 145352
        // is expected.
        EXPECT_EQ(used.bufferDuration,
                  REFERENCE_TIME((frames * 10'000'000 + rate - 1) / rate));
        // What the device buffer holds beyond one block is output latency, with the
        // stream's own.
        EXPECT_EQ(result.outputLatencyFrames,
                  used.bufferFrames - c.blockFrames + (10000ull * rate + 5'000'000) / 10'000'000);
    }
}

// A case on the normal path has to set streamLatency to 10000, because the latency check has that
// value written in. It is 1 ms: 48 frames at 48000 Hz, and 44 at 44100 Hz after rounding.
INSTANTIATE_TEST_SUITE_P(
    Requests, WasapiOpenPath,
    ::testing::Values(
        OpenPathCase{"DefaultPeriod",
                     [](FakeEndpointSpec& spec) { spec.streamLatency = 10000; }, 0, 0, false,
                     480, 1},
        OpenPathCase{"LongRequestCapped",
                     [](FakeEndpointSpec& spec) { spec.streamLatency = 10000; }, 10000, 0,
                     false, 4096, 1},
        OpenPathCase{"ShortRequestOnTheEngine", [](FakeEndpointSpec&) {}, 100, 0, true, 144,
                     1},
        OpenPathCase{"EngineRefusesThePeriod",
                     [](FakeEndpointSpec& spec) {
                         // The engine offers its periods but refuses to initialise. The backend
                         // then drops that client, activates another for the normal path and uses
                         // the 100 frames asked for, not the rounded 144.
                         spec.sharedStreamResult = AUDCLNT_E_ENGINE_PERIODICITY_LOCKED;
                         spec.streamLatency = 10000;
                     },
                     100, 0, false, 100, 2},
        OpenPathCase{"EngineWithoutPeriods",
                     [](FakeEndpointSpec& spec) {
                         // Here the attempt ends earlier, at the query for the periods, yet a
                         // second client is still expected.
                         spec.enginePeriodResult = E_NOTIMPL;
                         spec.streamLatency = 10000;
                     },
                     100, 0, false, 100, 2},
        OpenPathCase{"NoClient3",
                     [](FakeEndpointSpec& spec) {
                         spec.offersClient3 = false;
                         spec.streamLatency = 10000;
                     },
                     100, 0, false, 100, 2},
        OpenPathCase{"OtherRateThanTheMix",
                     [](FakeEndpointSpec& spec) {
                         spec.streamLatency = 10000;
                         // This also covers the zero channel mask. The differing rate rules the
                         // engine out before it is tried, so one client is enough.
                         spec.extensible = false;
                     },
                     100, 44100, false, 100, 1},
        OpenPathCase{"Integer24MixThroughTheNormalPath",
                     [](FakeEndpointSpec& spec) {
                         // The request equals the default period of 480 frames, so it goes to the
                         // normal path, where the mix's sample format does not matter.
                         spec.mixKind = SampleKind::Int24;
                         spec.streamLatency = 10000;
                     },
                     480, 0, false, 480, 1},
        OpenPathCase{"Integer16MixOnTheEngine",
                     [](FakeEndpointSpec& spec) { spec.mixKind = SampleKind::Int16; }, 64, 0,
                     true, 96, 1}));

// One endpoint has to set the pace of a duplex stream. Render does, with its event and engine
// period, while capture is read along with it and needs a buffer large enough to absorb the
// difference in timing.
TEST_F(WasapiWithFakes, ADuplexStreamDrivesFromRenderAndBuffersCaptureForTwoPeriodsAndBlocks) {
    FakeEndpointSpec line = lineIn();
    line.streamLatency = 20000;
    // At 48000 Hz 80000 units are 8 ms or 384 frames, and the latency of 20000 units above is 2 ms
    // or 96 frames. Neither matches the speakers' values, so a mix-up of the two endpoints would
    // show.
    line.defaultPeriod = 80000;
    audio.addEndpoint(speakers());
    audio.addEndpoint(line);
    const auto backend = makeBackend();
    AudioStreamConfig config = output(kSpeakersId, 256);
    config.inputDeviceId = "Line In";
    config.inputFirstChannel = 2;
    config.inputChannelCount = 2;
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(config, result, error)) << error;
    EXPECT_EQ(result.bufferFrames, 288u) << "the speakers' engine period for 256 frames";
    EXPECT_EQ(result.inputChannels, 2u);
    // The capture stream's latency and its period: 96 + 384 frames.
    EXPECT_EQ(result.inputLatencyFrames, 96u + 384u);

    const FakeStreamRecord capture = audio.streams(line.id).back();
    EXPECT_FALSE(capture.lowLatency) << "only the driving endpoint uses the engine period";
    // Capture gets no event of its own, since the render endpoint's event wakes the stream.
    EXPECT_FALSE(capture.eventSet);
    EXPECT_EQ(capture.flags, kNormalFlags);
    EXPECT_EQ(capture.format.Format.nChannels, 4);
    // Two times 384 + 288 is 1344 frames, which is exactly 28 ms or 280000 units, so no rounding
    // enters here.
    EXPECT_EQ(capture.bufferDuration, REFERENCE_TIME(2 * (384 + 288) * 10'000'000ull / 48000));
}

TEST_F(WasapiWithFakes, StartingAStreamThatIsNotOpenFails) {
    audio.addEndpoint(speakers());
    const auto backend = makeBackend();
    RecordingCallback callback;
    std::string error;
    EXPECT_FALSE(backend->startStream(callback, error));
    EXPECT_EQ(error, "No audio stream is open.");
}

// A failed start closes the stream, so the host must open it again before another try. A stream
// that fails while running behaves differently: it stays open until stopStream.
TEST_F(WasapiWithFakes, AStartThatFailsClosesTheStream) {
    FakeEndpointSpec spec = speakers();
    spec.startResult = AUDCLNT_E_DEVICE_IN_USE;
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(output(kSpeakersId), result, error)) << error;
    RecordingCallback callback;
    EXPECT_FALSE(backend->startStream(callback, error));
    EXPECT_EQ(error, "The audio stream could not be started (0x8889000A).");
    EXPECT_FALSE(backend->isStreamOpen());
    EXPECT_FALSE(backend->isStreamRunning());
}

// Decodes interleaved device frames of one channel.
std::vector<float> deviceChannel(const std::vector<std::uint8_t>& bytes, SampleKind kind,
                                 std::uint32_t channels, std::uint32_t channel) {
    const std::uint32_t sampleBytes = bytesPerSample(kind);
    std::vector<float> samples;
    // Begins at the channel's offset in the first frame and steps by whole frames, stopping before
    // a sample that would run past the end. For 16-bit samples, 4 channels and channel 2, it reads
    // at bytes 4, 12, 20 and so on.
    for (std::size_t at = channel * sampleBytes; at + sampleBytes <= bytes.size();
         at += std::size_t(channels) * sampleBytes)
        samples.push_back(readDeviceSample(&bytes[at], kind));
    return samples;
}

// Follows the callback's known signal into the bytes the fake device received. It covers the
// channel offset, the conversion to 16 bits, and the continuity of the blocks after the silence at
// the start.
TEST_F(WasapiWithFakes, RendersTheCallbackIntoTheChosenChannelsInTheDeviceFormat) {
    FakeEndpointSpec spec = speakers();
    spec.channels = 4;
    spec.mixKind = SampleKind::Int16;
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamConfig config = output(kSpeakersId, 96);
    // The host's channels 0 and 1 go to device channels 2 and 3, and device channel 0 must stay
    // silent.
    config.outputFirstChannel = 2;
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(config, result, error)) << error;
    ASSERT_EQ(result.bufferFrames, 96u);
    RecordingCallback callback;
    ASSERT_TRUE(backend->startStream(callback, error)) << error;
    EXPECT_TRUE(backend->isStreamRunning());
    ASSERT_TRUE(callback.waitForCalls(20, 5s));
    // The stream is stopped before the results are read, so that the counters and the rendered
    // bytes no longer change during the checks.
    backend->stopStream();
    EXPECT_FALSE(backend->isStreamOpen());
    EXPECT_TRUE(callback.nullInputs) << "no input device";
    EXPECT_EQ(callback.inputChannels, 0u);
    EXPECT_EQ(callback.outputChannels, 2u);
    EXPECT_EQ(callback.lastBlock, 96u);

    const FakeStreamRecord stream = audio.streams(spec.id).back();
    // The buffer holds two blocks of 96 frames. Later requests may not exceed this first one,
    // which fills it completely before the callback has delivered anything.
    EXPECT_EQ(stream.largestRenderRequest, 192u) << "the whole buffer, as silence, at start";
    // The callback's frame n is therefore found at device frame silence + n.
    const std::uint32_t silence = stream.bufferFrames;
    const std::vector<float> left = deviceChannel(stream.rendered, SampleKind::Int16, 4, 2);
    const std::vector<float> right = deviceChannel(stream.rendered, SampleKind::Int16, 4, 3);
    const std::vector<float> unused = deviceChannel(stream.rendered, SampleKind::Int16, 4, 0);
    ASSERT_GE(left.size(), silence + 20 * 96u);
    for (std::uint32_t i = 0; i < silence; ++i) ASSERT_EQ(left[i], 0.0f) << "frame " << i;
    for (std::uint32_t n = 0; n < 20 * 96u; ++n) {
        // The tolerance is one 16-bit step. The signal repeats after 50 frames and a block has 96,
        // so a lost or repeated block shifts the pattern and fails here.
        ASSERT_NEAR(left[silence + n], RecordingCallback::outputSample(n, 0), 1.0 / 32768)
            << "frame " << n;
        // The second channel has the opposite sign and half the level of the first, so swapped
        // channels would not pass.
        ASSERT_NEAR(right[silence + n], RecordingCallback::outputSample(n, 1), 1.0 / 32768)
            << "frame " << n;
        ASSERT_EQ(unused[silence + n], 0.0f);
    }
}

TEST_F(WasapiWithFakes, CaptureReachesTheCallbackFromTheChosenChannels) {
    struct Run {
        const char* name;
        bool withOutput;
    };
    for (const Run run : {Run{"duplex", true}, Run{"input only", false}}) {
        SCOPED_TRACE(run.name);
        // Each run has fakes of its own instead of the fixture's, so no stream or endpoint carries
        // over. They are declared before the backend and so outlive it.
        FakeCoreAudio fakes;
        fakes.addEndpoint(speakers());
        FakeEndpointSpec line = lineIn();
        line.mixKind = SampleKind::Int32;  // the normal path converts: the client gets floats
        fakes.addEndpoint(line);
        WasapiBackend backend(ComPtr<IMMDeviceEnumerator>::attach(fakes.enumerator()));
        // The input-only request leaves the block size at 0 and gets 480 frames from the default
        // period, so both runs can be checked with the same block length.
        AudioStreamConfig config = run.withOutput ? output(kSpeakersId, 480) : AudioStreamConfig{};
        config.inputDeviceId = kLineInId;
        config.inputFirstChannel = 1;
        config.inputChannelCount = 2;
        AudioStreamResult result;
        std::string error;
        ASSERT_TRUE(backend.openStream(config, result, error)) << error;
        ASSERT_EQ(result.bufferFrames, 480u);
        RecordingCallback callback;
        ASSERT_TRUE(backend.startStream(callback, error)) << error;
        ASSERT_TRUE(callback.waitForCalls(30, 5s));
        backend.stopStream();

        EXPECT_FALSE(callback.nullInputs);
        EXPECT_EQ(callback.nullOutputs.load(), !run.withOutput);
        EXPECT_EQ(callback.inputChannels, 2u);
        EXPECT_EQ(callback.outputChannels, run.withOutput ? 2u : 0u);
        // Blocks hold consecutive captured frames of device channels 2 and 3 (1-based); a
        // duplex stream may start with blocks of silence while its FIFO fills.
        const std::vector<float>& left = callback.inputLog[0];
        const std::vector<float>& right = callback.inputLog[1];
        // Skips leading blocks by looking at the first frame of each. The bound of 30 blocks is
        // 14400 frames, well inside the 65536 that the callback logs.
        std::size_t start = 0;
        while (start < 30 * 480 && left[start] == 0.0f && right[start] == 0.0f) start += 480;
        if (!run.withOutput) {
            EXPECT_EQ(start, 0u) << "input only: whole blocks at once";
        }
        // At most 19 silent blocks are accepted out of 30, so a full block of captured input is
        // left to compare.
        ASSERT_LT(start, 20 * 480u) << "capture arrived";
        // The first block with sound need not begin at captured frame 0. The search finds a frame
        // with the same left value, and the comparison of the following 480 frames then proves the
        // position.
        std::uint64_t frame = 0;
        while (testing::fakeCaptureSample(frame, 1) != left[start]) ++frame;
        for (std::size_t i = start; i < start + 480; ++i, ++frame) {
            // Device channel 1, counted from 0, is the stream's inputFirstChannel and must arrive
            // as the callback's channel 0.
            ASSERT_FLOAT_EQ(left[i], testing::fakeCaptureSample(frame, 1)) << "frame " << i;
            ASSERT_FLOAT_EQ(right[i], testing::fakeCaptureSample(frame, 2)) << "frame " << i;
        }
    }
}

struct StoppedCase {
    const char* name;
    HRESULT failure;
    const char* text;
};

class WasapiStreamStops : public WasapiWithFakes,
                          public ::testing::WithParamInterface<StoppedCase> {};

// The audio thread reports the failure once and ends, but does not close the stream: that remains
// the host's step, through stopStream.
TEST_P(WasapiStreamStops, RaisesOneStreamErrorWithTheTextAndStaysOpen) {
    const StoppedCase& c = GetParam();
    FakeEndpointSpec spec = speakers();
    // Some periods succeed first, so the failure hits a stream that is already running and not the
    // start.
    spec.failAfterPeriods = 5;
    spec.failureResult = c.failure;
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(output(kSpeakersId), result, error)) << error;
    RecordingCallback callback;
    ASSERT_TRUE(backend->startStream(callback, error)) << error;
    ASSERT_TRUE(events.waitForEvent(5s));
    // waitForEvent returns at the first event. The pause gives a wrongly repeated error time to
    // arrive before the events are counted.
    std::this_thread::sleep_for(50ms);
    const auto raised = events.events();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].first, AudioBackendEvent::StreamError);
    EXPECT_EQ(raised[0].second, c.text);
    EXPECT_FALSE(backend->isStreamRunning());
    EXPECT_TRUE(backend->isStreamOpen()) << "until the host stops it";
    backend->stopStream();
    EXPECT_FALSE(backend->isStreamOpen());
}

// The three results with a text of their own are shown without a code; for another failure the
// code is the one clue, so it is added to the text.
INSTANTIATE_TEST_SUITE_P(
    Results, WasapiStreamStops,
    ::testing::Values(
        StoppedCase{"DeviceInvalidated", AUDCLNT_E_DEVICE_INVALIDATED,
                    "The audio device Speakers was disconnected, disabled, stopped "
                    "responding, or its format was changed."},
        StoppedCase{"ServiceStopped", AUDCLNT_E_SERVICE_NOT_RUNNING,
                    "The Windows audio service stopped."},
        StoppedCase{"ResourcesInvalidated", AUDCLNT_E_RESOURCES_INVALIDATED,
                    "The audio device Speakers was reset."},
        StoppedCase{"Other", E_FAIL, "The audio stream on Speakers stopped (0x80004005)."}));

TEST_F(WasapiWithFakes, AnEndpointThatStopsSignallingCountsAsGoneAfterTwoSeconds) {
    FakeEndpointSpec spec = speakers();
    // The fake returns no error here; its event just stops coming. The backend can notice this
    // only through a wait that times out.
    spec.silentAfterPeriods = 3;
    audio.addEndpoint(spec);
    const auto backend = makeBackend();
    AudioStreamResult result;
    std::string error;
    ASSERT_TRUE(backend->openStream(output(kSpeakersId), result, error)) << error;
    RecordingCallback callback;
    ASSERT_TRUE(backend->startStream(callback, error)) << error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(events.waitForEvent(6s));
    // The clock starts after startStream has returned, when part of the time may have passed
    // already, so the limit is 100 ms below the two seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
    const auto raised = events.events();
    ASSERT_EQ(raised.size(), 1u);
    // The same text as for an invalidated device, because the host can do no more about one than
    // about the other.
    EXPECT_EQ(raised[0].second,
              "The audio device Speakers was disconnected, disabled, stopped responding, or "
              "its format was changed.");
    backend->stopStream();
}

// The calls play the part of Windows' notification thread. The events are read straight afterwards
// without waiting, so the client has to raise them within the call itself.
TEST_F(WasapiWithFakes, EndpointNotificationsRaiseDevicesChangedForWhatMatters) {
    audio.addEndpoint(speakers());
    auto backend = makeBackend();
    IMMNotificationClient* client = audio.registeredClient();
    ASSERT_NE(client, nullptr);
    const wchar_t* id = L"{0.0.0.00000000}.{speakers}";
    PROPERTYKEY otherKey = PKEY_AudioEngine_DeviceFormat;
    // The key keeps its format id and changes just the property id, so a filter that compares the
    // format id alone would raise an event too many.
    otherKey.pid += 1;

    client->OnDeviceAdded(id);                                 // 1
    client->OnDeviceRemoved(id);                               // 2
    client->OnDeviceStateChanged(id, DEVICE_STATE_UNPLUGGED);  // 3
    // Windows announces a new default device separately for each role. Counting the console role
    // and passing over this one keeps a single change from reaching the host several times.
    client->OnDefaultDeviceChanged(eRender, eMultimedia, id);
    client->OnDefaultDeviceChanged(eRender, eConsole, id);  // 4
    client->OnPropertyValueChanged(id, otherKey);
    client->OnPropertyValueChanged(id, PKEY_AudioEngine_DeviceFormat);  // 5
    const auto raised = events.events();
    ASSERT_EQ(raised.size(), 5u);
    for (const auto& [event, message] : raised) {
        EXPECT_EQ(event, AudioBackendEvent::DevicesChanged);
        EXPECT_EQ(message, "");
    }

    void* unknown = nullptr;
    EXPECT_EQ(client->QueryInterface(__uuidof(IAudioClient), &unknown), E_NOINTERFACE);
    // This reference keeps the object valid after the backend has released its own; without it the
    // call after the reset could touch freed memory.
    client->AddRef();  // outlives the backend, as a late system thread would
    // Destroying the backend must both unregister the client and detach it from the handler, since
    // a notification may already be on its way.
    backend.reset();
    EXPECT_EQ(audio.registeredClient(), nullptr) << "unregistered";
    client->OnDeviceAdded(id);
    EXPECT_EQ(events.events().size(), 5u) << "a detached client notifies nobody";
    // Gives back the reference taken above, so the pointer must not be used after this.
    client->Release();
}

}  // namespace
}  // namespace korvane::standalone
