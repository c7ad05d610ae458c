// Audio session control: opening with its errors, the saved choices applied to the devices
// present, recovery after a device fault, requests from the plug-in, and the plug-in's own
// requests serviced on the main thread.

#include <gtest/gtest.h>

#include "fakes/standalone_world.h"
#include "named_case.h"
#include "standalone/settings_file.h"

namespace korvane::testing {
namespace {

using testing::operator<<;
using namespace std::chrono_literals;
using standalone::AudioBackendEvent;

// The tests open audio on fake devices, inject faults and events, and move a fake clock forward,
// so that schedules lasting many seconds run at once. Events and plug-in requests are acted on
// when the main thread is serviced, which is why a tick follows them before results are checked.
// The outcome is read from the streams the backend was asked to open, the calls the plug-in
// recorded, the errors collected by the handler, and whether a block really carries sound.
class AudioSessionTest : public StandaloneHostTest {
protected:
    void SetUp() override {
        StandaloneHostTest::SetUp();
        createHost();
        host->setAudioErrorHandler([this](const std::string& text) { errors.push_back(text); });
    }

    // The live backend is checked first, since there may be none after a failed opening. One block
    // is then run by hand, and the last sample of the first channel must be 1.0, so a running
    // stream that stays silent does not count as sounding.
    bool sounding() {
        if (world.audio.live == nullptr || !backend().isStreamRunning()) return false;
        backend().runBlock();
        return !backend().output().empty() && backend().output()[0].back() == 1.0f;
    }

    // Messages are kept in order of arrival with repeats, so comparing the whole list also catches
    // an error reported twice.
    std::vector<std::string> errors;
};

// One way for opening to fail. The arrange function runs after the host exists and just before
// openAudio, and the expected text must reach both the error handler and lastError.
struct OpenFailure {
    const char* name;
    std::function<void(StandaloneWorld&)> arrange;
    const char* output;
    const char* expected;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's own.
class OpenFailures : public AudioSessionTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailures, AreReportedOnceAndLeaveThePluginInactive) {
    GetParam().arrange(world);
    EXPECT_FALSE(host->openAudio("", 2, false, GetParam().output, 2, true, 48000));
    EXPECT_EQ(errors, (std::vector<std::string>{GetParam().expected}));
    EXPECT_EQ(host->lastError(), GetParam().expected);
    EXPECT_FALSE(host->audioRunning());
    // Depending on the step that failed, a backend may still be live; if so, its stream must not
    // be running.
    if (world.audio.live != nullptr) {
        EXPECT_FALSE(backend().isStreamRunning());
    }
}

// The cases cover each step in turn: finding a device, opening the stream, activating the plug-in
// and starting the stream. For opening and starting, the backend's own text is passed on
// unchanged, and a general sentence takes its place when the backend gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailures,
    ::testing::Values(
        OpenFailure{"NoDevice", [](StandaloneWorld&) {}, "gone",
                    "No audio input or output device is available"},
        OpenFailure{"TheBackendsText",
                    [](StandaloneWorld& w) {
                        w.audio.failOpen = true;
                        w.audio.openError = "The audio device Speakers could not be opened.";
                    },
                    "speakers", "The audio device Speakers could not be opened."},
        OpenFailure{"ABackendWithoutText", [](StandaloneWorld& w) { w.audio.failOpen = true; }, "speakers",
                    "Unable to open the audio stream"},
        OpenFailure{"ActivationRefused", [](StandaloneWorld&) { fakePluginConfig().activateFails = true; },
                    "speakers", "The plugin failed to activate"},
        OpenFailure{"StartRefused", [](StandaloneWorld& w) { w.audio.failStart = true; }, "speakers",
                    "Unable to start the audio stream"},
        OpenFailure{"StartRefusedWithText",
                    [](StandaloneWorld& w) {
                        w.audio.failStart = true;
                        w.audio.startError = "The audio stream could not be started (0x88890004).";
                    },
                    "speakers", "The audio stream could not be started (0x88890004)."}));

TEST(AudioSessionWithoutApi, SaysSo) {
    StandaloneWorld world;
    // The list is emptied before the host is constructed, and the fixture is not used because its
    // SetUp already creates a host with an api.
    world.platform.audioApis.clear();
    standalone::StandaloneHost host(world.platform);
    EXPECT_FALSE(host.openAudio("", 1, false, "speakers", 2, true, 0));
    EXPECT_EQ(host.lastError(), "This standalone has no audio api");
}

TEST_F(AudioSessionTest, OpensAtTheChosenRateWithTheBlockTheDeviceGives) {
    world.audio.devices[0].sampleRates = {44100, 96000};
    // The device reports no current rate and the call asks for 0, so the rate comes from the
    // device's list: 44100, its first entry.
    world.audio.devices[0].currentRate = 0;
    world.audio.forcedBufferFrames = 480;
    host->selection().bufferSize = 128;
    ASSERT_TRUE(host->openAudio("", 1, false, "speakers", 2, true, 0));
    EXPECT_EQ(world.audio.opened.back().sampleRate, 44100u);
    // The request carries the chosen 128 frames, while the selection afterwards holds the 480 the
    // device really gave.
    EXPECT_EQ(world.audio.opened.back().bufferFrames, 128u);
    EXPECT_EQ(host->selection().sampleRate, 44100);
    EXPECT_EQ(host->selection().bufferSize, 480);
    EXPECT_EQ(fakePluginRecord().calls.back(), "start");
    // The last call but one is the activation, so it came directly before the start. Its upper
    // block limit of 960 is twice the device's 480 frames.
    EXPECT_EQ(fakePluginRecord().calls[fakePluginRecord().calls.size() - 2], "activate 44100 1 960");
    EXPECT_TRUE(sounding());
}

TEST_F(AudioSessionTest, SavedChoicesMeetTheDevicesPresent) {
    world.audio.devices.push_back(outputDevice("usb", "USB Interface", 4));
    standalone::StandaloneSettings& saved = host->settings();
    saved.audioApiName = "fake";
    saved.outputDeviceId = "old-id";
    saved.outputDeviceName = "USB Interface";  // found again by name
    // The setting counts channels from 1 and the selection from 0, so 3 becomes 2. With two
    // channels from there, the pair ends exactly at the device's fourth channel.
    saved.outputFirstChannel = 3;
    saved.inputDeviceId = "unplugged";
    saved.inputDeviceName = "Gone";
    saved.bufferSize = 1024;
    saved.sampleRate = 96000;
    host->applySavedAudioSettings();
    const standalone::AudioSelection& s = host->selection();
    EXPECT_EQ(s.outputDeviceId, "usb");
    EXPECT_EQ(s.outputFirstChannel, 2);
    EXPECT_EQ(s.outputChannelCount, 2);
    EXPECT_EQ(s.inputDeviceId, "mic") << "the default input";
    // The fallback picks an input device but leaves it switched off, so a missing device never
    // leads to recording from another one unasked.
    EXPECT_FALSE(s.useInput) << "a microphone nobody chose";
    // The saved 1024 is not taken over as it stands; the selection ends at 512, while the saved
    // rate of 96000 is kept.
    EXPECT_EQ(s.bufferSize, 512);
    EXPECT_EQ(s.sampleRate, 96000);
    EXPECT_EQ(saved.inputDeviceName, "Gone") << "kept for when it comes back";

    saved.outputDeviceId = "missing";
    saved.outputDeviceName = "Missing";
    // The saved name still says "Gone", so the id alone finds the microphone here, and that match
    // is what turns the input on.
    saved.inputDeviceId = "mic";
    host->applySavedAudioSettings();
    EXPECT_EQ(host->selection().outputDeviceId, "speakers") << "the system default";
    EXPECT_TRUE(host->selection().useInput) << "a microphone the user chose";
}

TEST_F(AudioSessionTest, AnUnpluggedDeviceGivesOneErrorThenRetriesOnScheduleAndPlaysWhenBack) {
    openSpeakers();
    ASSERT_TRUE(sounding());
    world.audio.unplug("speakers");
    backend().failStream("The audio device Speakers was disconnected, disabled, stopped responding, "
                         "or its format was changed.");
    // The counter already includes the opening by openSpeakers, so later attempts are measured
    // from this value.
    const int attemptsBefore = world.audio.openAttempts;
    std::vector<int> attemptTenths;
    // Each round services first and then advances 0.1 s, so the round number is the time in tenths
    // since the fault was first handled. The waits double from 1 s through 2, 4 and 8 to 16 s,
    // which puts the attempts at 1, 3, 7, 15 and 31 s.
    for (int tenth = 0; tenth <= 400; ++tenth) {
        host->serviceMainThread();
        // A loop instead of a single test, so two attempts within one round would be recorded
        // twice and show up in the comparison.
        while (world.audio.openAttempts - attemptsBefore > int(attemptTenths.size()))
            attemptTenths.push_back(tenth);
        world.clock.advance(100ms);
    }
    EXPECT_EQ(attemptTenths, (std::vector<int>{10, 30, 70, 150, 310}));
    ASSERT_EQ(errors.size(), 1u) << "retries report nothing";
    EXPECT_EQ(errors[0].rfind("The audio device Speakers was disconnected", 0), 0u);
    EXPECT_FALSE(host->isPluginActive());

    // After five attempts only a change of the devices brings the next one, at once.
    world.audio.plugIn(outputDevice("speakers", "Speakers"));
    // The loop ended after about 40 s. Another doubling would put a sixth attempt at 63 s, which
    // this jump passes, so the unchanged count shows that time alone no longer triggers one, even
    // with the device back.
    tick(60s);
    EXPECT_EQ(world.audio.openAttempts - attemptsBefore, 5);
    backend().raise(AudioBackendEvent::DevicesChanged);
    tick();
    EXPECT_TRUE(sounding());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(AudioSessionTest, ADeviceBackBetweenAttemptsPlaysAtTheNextAndAChangeTriesAtOnce) {
    openSpeakers();
    world.audio.unplug("speakers");
    backend().failStream("gone");
    tick();
    tick(1s);  // the first attempt fails
    // The system tells of the change: the device is not listed, so nothing is tried.
    backend().raise(AudioBackendEvent::DevicesChanged);
    const int attempts = world.audio.openAttempts;
    tick();
    // A change that does not bring the wanted device back costs no attempt, so opening is not
    // tried against a device known to be absent.
    EXPECT_EQ(world.audio.openAttempts, attempts);
    world.audio.plugIn(outputDevice("speakers", "Speakers"));
    backend().raise(AudioBackendEvent::DevicesChanged);
    tick();
    EXPECT_TRUE(sounding()) << "at once, without waiting for the 2 s attempt";

    // Quietly back (no notification): the next timed attempt finds it.
    world.audio.unplug("speakers");
    backend().failStream("gone again");
    tick();
    world.audio.plugIn(outputDevice("speakers", "Speakers"));
    // The schedule began afresh after the recovery: the first attempt is due 1 s after the new
    // fault, so 900 ms is too early and the next 100 ms reaches it.
    tick(900ms);
    EXPECT_FALSE(sounding());
    tick(100ms);
    EXPECT_TRUE(sounding());
    // Each of the two faults is reported once; the failed attempt between them adds nothing.
    EXPECT_EQ(errors, (std::vector<std::string>{"gone", "gone again"}));
}

TEST_F(AudioSessionTest, AFormatChangeFollowsTheDevicesNewRateAtOnce) {
    openSpeakers();
    world.audio.devices[0].currentRate = 44100;
    // A format change is not treated as a lost device: the stream reopens in the same tick,
    // without the 1 s wait and without an error.
    backend().raise(AudioBackendEvent::DeviceFormatChanged, "format");
    tick();
    EXPECT_EQ(world.audio.opened.back().sampleRate, 44100u);
    EXPECT_TRUE(sounding());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioSessionTest, ThePluginsAudioRequestIsATransaction) {
    host->setSettingsLocation({"/settings", standalone::StatePersistence::Session});
    world.audio.devices.push_back(outputDevice("usb", "USB Interface", 4));
    openSpeakers();
    const auto* features = static_cast<const rigwell_host_standalone_features_t*>(
        fakePluginRecord().host->get_extension(fakePluginRecord().host, RIGWELL_EXT_STANDALONE_FEATURES));
    const clap_host_t* clapHost = fakePluginRecord().host;

    rigwell_audio_request_t request{nullptr, nullptr, "usb", 96000, 128, 0, 2};
    // Acceptance only queues the request. It stays pending until the main thread is serviced, and
    // the result is read from the configuration after that.
    ASSERT_TRUE(features->request_audio_config(clapHost, &request));
    rigwell_audio_config_t config;
    features->current_audio_config(clapHost, &config);
    EXPECT_TRUE(config.request_pending);
    tick();
    features->current_audio_config(clapHost, &config);
    EXPECT_FALSE(config.request_pending);
    EXPECT_TRUE(config.running);
    EXPECT_EQ(config.sample_rate, 96000u);
    EXPECT_EQ(config.buffer_size, 128u);
    EXPECT_EQ(config.output_first_channel, 2u);
    EXPECT_EQ(config.output_channels, 2u);
    EXPECT_STREQ(config.api_id, "fake");
    standalone::StandaloneSettings written;
    ASSERT_TRUE(standalone::readSettingsFile(world.fileSystem, "/settings", written));
    EXPECT_EQ(written.outputDeviceId, "usb");
    EXPECT_EQ(written.outputDeviceName, "USB Interface");
    // The extension counts channels from 0 and the file from 1, so the requested 2 is written as
    // 3.
    EXPECT_EQ(written.outputFirstChannel, 3);
    EXPECT_EQ(written.sampleRate, 96000);
    EXPECT_EQ(written.bufferSize, 128);

    // A request that cannot be met puts the previous stream back and changes no setting.
    const std::string before = world.fileSystem.content("/settings/standalone-settings.conf");
    // Only the next opening fails, so the one that restores the previous stream can succeed.
    world.audio.failNextOpens = 1;
    request = {nullptr, nullptr, "speakers", 44100, 64, 0, 0};
    features->request_audio_config(clapHost, &request);
    tick();
    EXPECT_EQ(world.audio.opened.back().outputDeviceId, "usb");
    EXPECT_EQ(world.audio.opened.back().outputFirstChannel, 2u);
    EXPECT_EQ(world.audio.opened.back().sampleRate, 96000u);
    EXPECT_EQ(world.audio.opened.back().bufferFrames, 128u);
    EXPECT_TRUE(sounding());
    EXPECT_EQ(world.fileSystem.content("/settings/standalone-settings.conf"), before);
    // The refusal is still reported, once, although the earlier stream plays again.
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to open the audio stream"}));
}

TEST_F(AudioSessionTest, ThePluginsRequestsAreServicedOnTheMainThread) {
    openSpeakers();
    const clap_host_t* clapHost = fakePluginRecord().host;
    clapHost->request_callback(clapHost);
    clapHost->request_restart(clapHost);
    // Clearing here, before the tick, shows that the restart is carried out by the service call
    // and not inside the request itself.
    fakePluginRecord().calls.clear();
    tick();
    EXPECT_EQ(fakePluginRecord().mainThreadCalls, 1);
    // The order matters: a CLAP plug-in must stop processing before it is deactivated, and must be
    // active again before it starts.
    EXPECT_EQ(fakePluginRecord().calls,
              (std::vector<std::string>{"stop", "deactivate", "activate 48000 1 512", "start"}));
    EXPECT_TRUE(sounding());

    host->deactivatePlugin();
    fakePluginRecord().calls.clear();
    clapHost->request_restart(clapHost);
    tick();
    EXPECT_TRUE(fakePluginRecord().calls.empty()) << "a restart only for an active plug-in";
    // Unlike a restart, a request to process brings an inactive plug-in back, so activation and
    // start follow with no stop before them.
    clapHost->request_process(clapHost);
    tick();
    EXPECT_EQ(fakePluginRecord().calls, (std::vector<std::string>{"activate 48000 1 512", "start"}));
}

TEST_F(AudioSessionTest, TheWindowForgetsTheShownErrorAfterThreeSecondsOfSound) {
    openSpeakers();
    std::vector<int> clearedAt;
    std::vector<int> changedAt;
    for (int tenth = 0; tenth < 90; ++tenth) {
        // The fault is raised and serviced in the same round, 40. The attempt 1 s later falls in
        // round 50, where running changes again.
        if (tenth == 40) backend().failStream("dropped out");  // back at the attempt 1 s later
        const standalone::StandaloneHost::ServiceTick result = [&] {
            world.clock.advance(100ms);
            return host->serviceMainThread();
        }();
        // The flag is raised in one round per stretch of sound: 30 rounds after round 0, and 30
        // after the return in round 50, giving 30 and 80. The interruption starts the three
        // seconds over.
        if (result.clearShownError) clearedAt.push_back(tenth);
        if (result.runningChanged) changedAt.push_back(tenth);
    }
    EXPECT_EQ(changedAt, (std::vector<int>{0, 40, 50}));
    EXPECT_EQ(clearedAt, (std::vector<int>{30, 80}));
}

}  // namespace
}  // namespace korvane::testing
