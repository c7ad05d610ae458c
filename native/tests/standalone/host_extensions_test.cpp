// What the plug-in sees of the host: its descriptor, its extensions and where they lead, the
// plug-in extensions the host looks up, the port layouts it reads, and the standalone-features
// table.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "fakes/standalone_world.h"

namespace korvane::testing {
namespace {

class HostExtensionsTest : public StandaloneHostTest {
protected:
    // The pointer the plug-in itself was given. It is valid only after createHost, and has to be
    // fetched again when a test makes a second host.
    const clap_host_t* clapHost() const { return fakePluginRecord().host; }
    // The cast is unchecked: the type must be the one that belongs to the id.
    template <typename Extension>
    const Extension* extension(const char* id) const {
        return static_cast<const Extension*>(clapHost()->get_extension(clapHost(), id));
    }
    const rigwell_host_standalone_features_t& features() const {
        return *extension<rigwell_host_standalone_features_t>(RIGWELL_EXT_STANDALONE_FEATURES);
    }
};

TEST_F(HostExtensionsTest, TheDescriptorAndTheExtensionsOffered) {
    createHost();
    EXPECT_STREQ(clapHost()->name, "Rigwell-As-Standalone");
    EXPECT_STREQ(clapHost()->vendor, "The Rigwell Team");
    EXPECT_STREQ(clapHost()->version, "0.17.0");
    EXPECT_TRUE(clap_version_is_compatible(clapHost()->clap_version));
    for (const char* id : {CLAP_EXT_LOG, CLAP_EXT_PARAMS, CLAP_EXT_TRACK_INFO, CLAP_EXT_THREAD_CHECK, CLAP_EXT_GUI,
                           CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_STATE,
                           CLAP_EXT_CONTEXT_MENU, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT,
                           RIGWELL_EXT_HOST_INFORMATION, RIGWELL_EXT_STANDALONE_FEATURES})
        EXPECT_NE(clapHost()->get_extension(clapHost(), id), nullptr) << id;
    // Unknown, empty and null ids all answer null. The context menu's draft id is not offered
    // here, although the host does ask the plug-in for it.
    for (const char* id : std::initializer_list<const char*>{"clap.audio-ports", "clap.context-menu.draft/0", "", nullptr})
        EXPECT_EQ(clapHost()->get_extension(clapHost(), id), nullptr) << (id ? id : "null");
    const auto* information = extension<rigwell_host_information_t>(RIGWELL_EXT_HOST_INFORMATION);
    EXPECT_STREQ(information->host_kind(clapHost()), "standalone");
    EXPECT_STREQ(information->host_description(clapHost()), "Rigwell Windows Standalone");
    const auto* timers = extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    clap_id timer = 0;
    // The timer table is offered, but registering is refused, so a plug-in has to check the answer
    // and not just that the extension is there.
    EXPECT_FALSE(timers->register_timer(clapHost(), 10, &timer));
    const auto* menu = extension<clap_host_context_menu_t>(CLAP_EXT_CONTEXT_MENU);
    EXPECT_TRUE(menu->populate(clapHost(), nullptr, nullptr)) << "nothing to add is not a failure";
    EXPECT_FALSE(menu->can_popup(clapHost()));
}

// The whole list is compared, so the order counts and a second lookup of an id would fail the
// test. Creating and adopting the plug-in must account for all of these queries; a new extension
// needs its entry at the right place.
TEST_F(HostExtensionsTest, ThePluginsExtensionsAreLookedUpOnceWithTheirDrafts) {
    createHost();
    EXPECT_EQ(fakePluginRecord().extensionQueries,
              (std::vector<std::string>{
                  "clap.state", "clap.params", "clap.audio-ports", "clap.configurable-audio-ports/1",
                  "clap.configurable-audio-ports.draft1", "clap.surround/4", "clap.surround.draft/4",
                  "clap.ambisonic/3", "clap.ambisonic.draft/3", "clap.audio-ports-activation/2",
                  "clap.audio-ports-activation/draft-2", "clap.note-ports", "clap.latency", "clap.render",
                  "clap.tail", "clap.gui", "clap.timer-support", "clap.track-info/1",
                  "org.ara-audio.ara.pluginextension/2", "clap.context-menu/1", "clap.context-menu.draft/0",
                  "clap.gain-adjustment-metering/0", "clap.preset-load/2", "clap.preset-load.draft/2",
                  "clap.plugin-auv2-param-ordering/0", "rigwell.standalone-features.draft/5"}));
}

// With gui = 1 the plug-in does have the extension, but the host keeps a null pointer for it, so
// code that tests the pointer needs no second check for embedding.
TEST_F(HostExtensionsTest, AnEditorThatCannotEmbedInWin32CountsAsNone) {
    fakePluginConfig().gui = 1;
    createHost();
    EXPECT_EQ(plugin->extensions().gui, nullptr);
    EXPECT_FALSE(host->editorCanResize());
    // The configuration applies when a plug-in is created, so the second case needs a new plug-in
    // and a new host.
    plugin.reset();
    host.reset();
    fakePluginConfig().gui = 2;
    createHost();
    EXPECT_TRUE(host->editorCanResize());
    const auto* gui = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    EXPECT_FALSE(gui->request_resize(clapHost(), 800, 600)) << "no window handles it yet";
    // The handler's answer is what the plug-in gets back, so true here also shows that width and
    // height arrive in the right order.
    host->setEditorResizeHandler([](std::uint32_t width, std::uint32_t height) { return width == 800 && height == 600; });
    EXPECT_TRUE(gui->request_resize(clapHost(), 800, 600));
    EXPECT_FALSE(gui->request_show(clapHost()));
}

// Severities 0 to 6 have a prefix; -1 and 7, just outside, give the bare text. The ten calls make
// eleven entries: a lone "m" without a line break stands between the FATAL and HOST MISBEHAVING
// lines. A null message is logged as an empty one.
TEST_F(HostExtensionsTest, LogLinesGoToTheDebuggerOutputWithTheirSeverity) {
    createHost();
    const auto* log = extension<clap_host_log_t>(CLAP_EXT_LOG);
    for (int severity = -1; severity <= 7; ++severity) log->log(clapHost(), severity, "m");
    log->log(clapHost(), CLAP_LOG_ERROR, nullptr);
    EXPECT_EQ(world.debugOutput(),
              (std::vector<std::string>{"m\n", "PLUGIN: DEBUG: m\n", "PLUGIN: INFO: m\n", "PLUGIN: WARNING: m\n",
                                        "PLUGIN: ERROR: m\n", "PLUGIN: FATAL: m\n", "m",
                                        "PLUGIN: HOST MISBEHAVING: m\n", "PLUGIN: MISBEHAVING: m\n", "m\n",
                                        "PLUGIN: ERROR: \n"}));
}

TEST_F(HostExtensionsTest, ThreadCheckKnowsTheMainThreadAndTheProcessingCalls) {
    createHost();
    const auto* check = extension<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
    EXPECT_TRUE(check->is_main_thread(clapHost()));
    EXPECT_FALSE(check->is_audio_thread(clapHost()));
    // Both start as the opposite of what is expected, so a call that never ran would fail the
    // checks.
    bool otherMain = true;
    bool otherAudio = false;
    // A thread the host knows nothing about counts as an audio thread: what is tested is that it
    // is not the main one.
    std::thread([&] {
        otherMain = check->is_main_thread(clapHost());
        otherAudio = check->is_audio_thread(clapHost());
    }).join();
    EXPECT_FALSE(otherMain);
    EXPECT_TRUE(otherAudio);
    // Activation calls start_processing on the main thread, so inside that call both questions are
    // answered with yes.
    ASSERT_TRUE(host->activatePlugin(48000, 1, 512));
    EXPECT_TRUE(fakePluginRecord().mainThreadInStart);
    EXPECT_TRUE(fakePluginRecord().audioThreadInStart) << "start_processing is an audio-thread call";
}

// The 50 mono inputs come first and leave 14 of the 64 channels. Stereo output ports 0 to 6 use
// those up. Of the 30 output ports 14 are listed, and those from port 7 on have zero channels.
// Main port 3 is among the listed ones and keeps its index.
TEST_F(HostExtensionsTest, PortLayoutsShareSixtyFourChannels) {
    fakePluginConfig().inputPorts = std::vector<std::uint32_t>(50, 1);
    fakePluginConfig().outputPorts = std::vector<std::uint32_t>(30, 2);
    fakePluginConfig().mainOutputPort = 3;
    fakePluginConfig().noteInputDialects = CLAP_NOTE_DIALECT_CLAP;
    fakePluginConfig().noteOutputDialects = CLAP_NOTE_DIALECT_MIDI;
    createHost();
    const standalone::AudioPortLayout& layout = host->audioPortLayout();
    EXPECT_EQ(layout.inputChannels.size(), 50u);
    ASSERT_EQ(layout.outputChannels.size(), 14u);
    EXPECT_EQ(layout.inputChannelTotal, 50u);
    EXPECT_EQ(layout.outputChannelTotal, 14u);
    EXPECT_EQ(layout.outputChannels[6], 2u);
    EXPECT_EQ(layout.outputChannels[7], 0u) << "the budget is spent";
    EXPECT_EQ(layout.mainOutputPort, 3u);
    EXPECT_FALSE(host->notePortFlags().inputAcceptsMidi);
    EXPECT_TRUE(host->notePortFlags().inputAcceptsClap);
    EXPECT_TRUE(host->notePortFlags().hasNoteOutput);
}

// The host is made by hand because createHost asserts that there is a plug-in. After a failed init
// the instance must still be destroyed, and no other call may come between.
TEST_F(HostExtensionsTest, APluginThatFailsToInitIsDestroyed) {
    fakePluginConfig().initFails = true;
    host = std::make_unique<standalone::StandaloneHost>(world.platform);
    const auto& factory = *static_cast<const clap_plugin_factory_t*>(fakePluginEntry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    EXPECT_EQ(standalone::Plugin::create(factory, "test.fake-plugin", *host, {}), nullptr);
    EXPECT_EQ(fakePluginRecord().calls, (std::vector<std::string>{"init", "destroy"}));
    // An id the factory does not have gives null as well.
    EXPECT_EQ(standalone::Plugin::create(factory, "other.id", *host, {}), nullptr);
}

// The second output has four channels but only two names, its own sample rates and a largest
// buffer of 256, so answers about it differ from those about the speakers. It is added before the
// host is created and stays unopened, so its flags are 0.
TEST_F(HostExtensionsTest, StandaloneFeaturesDescribeTheAudioChoices) {
    standalone::AudioDeviceInfo usb = outputDevice("usb", "USB Interface", 4);
    usb.outputChannelNames = {"Main L", "Main R"};
    usb.sampleRates = {44100, 96000};
    usb.maxBufferFrames = 256;
    world.audio.devices.push_back(usb);
    createHost();
    openSpeakers();
    const rigwell_host_standalone_features_t& f = features();
    const clap_host_t* h = clapHost();

    EXPECT_EQ(f.audio_api_count(h), 1u);
    rigwell_audio_api_info_t api;
    ASSERT_TRUE(f.audio_api_info(h, 0, &api));
    EXPECT_STREQ(api.id, "fake");
    EXPECT_STREQ(api.name, "Fake Audio");
    EXPECT_EQ(api.flags, std::uint32_t(RIGWELL_AUDIO_API_IS_FIRST | RIGWELL_AUDIO_API_IS_CURRENT));
    EXPECT_FALSE(f.audio_api_info(h, 1, &api));

    // Device kinds end at 3.
    EXPECT_TRUE(f.is_device_kind_supported(h, 3));
    EXPECT_FALSE(f.is_device_kind_supported(h, 4));
    ASSERT_EQ(f.device_count(h, RIGWELL_DEVICE_AUDIO_OUTPUT), 2u);
    rigwell_device_info_t device;
    ASSERT_TRUE(f.device_info(h, RIGWELL_DEVICE_AUDIO_OUTPUT, 0, &device));
    EXPECT_STREQ(device.id, "speakers");
    EXPECT_EQ(device.channel_count, 2u);
    EXPECT_EQ(device.flags, std::uint32_t(RIGWELL_DEVICE_IS_DEFAULT | RIGWELL_DEVICE_IS_IN_USE));
    ASSERT_TRUE(f.device_info(h, RIGWELL_DEVICE_AUDIO_OUTPUT, 1, &device));
    EXPECT_EQ(device.flags, 0u);
    ASSERT_EQ(f.device_count(h, RIGWELL_DEVICE_AUDIO_INPUT), 1u);

    // The microphone is passed but must not narrow the list, as this plug-in has no input ports.
    // The calls to sample_rate_at name no device: they answer from the list made by the last
    // count, so the count has to come first. An index past the end gives 0.
    ASSERT_EQ(f.sample_rate_count(h, "usb", "mic"), 2u) << "the input matters only with input ports";
    EXPECT_EQ(f.sample_rate_at(h, 1), 96000u);
    EXPECT_EQ(f.sample_rate_at(h, 2), 0u);
    // The same pairing of count and index. The last size offered is 256, the device's largest.
    ASSERT_EQ(f.buffer_size_count(h, "usb", nullptr), 4u);
    EXPECT_EQ(f.buffer_size_at(h, 3), 256u);
    EXPECT_EQ(f.buffer_size_at(h, 4), 0u);

    char name[256];
    // The arguments are the direction (0 input, 1 output), the device index and the channel index.
    // Channel 3 has no name of its own and gets a numbered one, counted from 1; channel 4 is past
    // the device's four.
    ASSERT_TRUE(f.channel_name(h, 1, 1, 1, name));
    EXPECT_STREQ(name, "Main R");
    ASSERT_TRUE(f.channel_name(h, 1, 1, 3, name));
    EXPECT_STREQ(name, "Output 4");
    EXPECT_FALSE(f.channel_name(h, 1, 1, 4, name));
    EXPECT_FALSE(f.channel_name(h, 0, 1, 0, name)) << "one input device only";

    rigwell_audio_config_t config;
    ASSERT_TRUE(f.current_audio_config(h, &config));
    EXPECT_TRUE(config.running);
    EXPECT_EQ(config.output_latency, 512u);
    // The audio was opened with input off.
    EXPECT_EQ(config.input_channels, 0u);
    EXPECT_EQ(f.reserved_count(h), 0u);
    EXPECT_FALSE(f.reserved_flag(h));
}

TEST_F(HostExtensionsTest, StandaloneFeaturesForSettingsAppearanceAndPersistence) {
    createHost();
    const rigwell_host_standalone_features_t& f = features();
    const clap_host_t* h = clapHost();
    EXPECT_FALSE(f.can_open_settings(h));
    EXPECT_FALSE(f.open_settings(h));
    int shown = 0;
    // The handler's result is passed on to the plug-in. A count of one shows that
    // can_open_settings only looks whether a handler is set and does not call it.
    host->setOpenSettingsHandler([&] { return ++shown > 0; });
    EXPECT_TRUE(f.can_open_settings(h));
    EXPECT_TRUE(f.open_settings(h));
    EXPECT_EQ(shown, 1);

    int appearanceChanges = 0;
    host->setAppearanceChangedHandler([&] { ++appearanceChanges; });
    // Three bits are set, for the values 0 to 2, so 3 is refused below.
    EXPECT_EQ(f.supported_appearances(h), 7u);
    // Passing false succeeds only until the plug-in has set an appearance itself; after that the
    // same kind of call is refused. The change handler runs for the two accepted changes and not
    // for the refusals.
    EXPECT_TRUE(host->setAppearance(standalone::Appearance::Light, false));
    EXPECT_TRUE(f.set_appearance(h, 2));
    EXPECT_FALSE(f.set_appearance(h, 3));
    EXPECT_EQ(f.appearance(h), 2);
    EXPECT_FALSE(host->setAppearance(standalone::Appearance::Auto, false)) << "the plug-in has chosen";
    EXPECT_EQ(appearanceChanges, 2);

    // Without a settings folder there is nowhere to keep state, so no option is offered and
    // setting one fails.
    EXPECT_EQ(f.state_persistence_options(h), 0u);
    EXPECT_FALSE(f.set_state_persistence(h, 1)) << "without a settings folder";
    host->setSettingsLocation({"/settings", standalone::StatePersistence::None});
    // Two bits, for the values 0 and 1. The 1 read back next is the None given with the location;
    // 2 is refused.
    EXPECT_EQ(f.state_persistence_options(h), 3u);
    EXPECT_EQ(f.state_persistence(h), 1) << "the default from the entry";
    EXPECT_TRUE(f.set_state_persistence(h, 0));
    EXPECT_EQ(f.state_persistence(h), 0);
    EXPECT_FALSE(f.set_state_persistence(h, 2));
    // Setting 0 is written to the file during the call, as "session". Only this line is looked
    // for, so other settings in the file do not matter.
    EXPECT_NE(world.fileSystem.content("/settings/standalone-settings.conf").find("pluginStatePersistence=session\n"),
              std::string::npos);
}

}  // namespace
}  // namespace korvane::testing
