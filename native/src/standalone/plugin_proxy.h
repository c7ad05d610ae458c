#pragma once

// The host side of one plug-in instance: the instance, the extensions it offers (looked up
// once after init), the host record handed to it, and the lifecycle calls. Shared-owned; the
// last owner destroys the instance. The host record's data points back here, so that the
// host extensions reach the IHost this proxy was made for.

#include <clap/clap.h>
#include <clap/ext/draft/gain-adjustment-metering.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "standalone/ihost.h"
#include "standalone/platform.h"
#include "standalone/rigwell_extensions.h"

namespace korvane::standalone {

// Extensions without declarations of ours; looked up for completeness, never called.
inline constexpr const char* kAraPluginExtensionId = "org.ara-audio.ara.pluginextension/2";
inline constexpr const char* kAuv2ParamOrderingId = "clap.plugin-auv2-param-ordering/0";

struct PluginExtensions {
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_configurable_audio_ports_t* configurableAudioPorts = nullptr;
    const clap_plugin_surround_t* surround = nullptr;
    const clap_plugin_ambisonic_t* ambisonic = nullptr;
    const clap_plugin_audio_ports_activation_t* audioPortsActivation = nullptr;
    const clap_plugin_note_ports_t* notePorts = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_render_t* render = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    // Null also when the plug-in cannot embed a "win32" window.
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    const clap_plugin_track_info_t* trackInfo = nullptr;
    const void* ara = nullptr;
    const clap_plugin_context_menu_t* contextMenu = nullptr;
    const clap_plugin_gain_adjustment_metering_t* gainAdjustmentMetering = nullptr;
    const clap_plugin_preset_load_t* presetLoad = nullptr;
    const void* auv2ParamOrdering = nullptr;
    const rigwell_plugin_standalone_features_t* standaloneFeatures = nullptr;
};

class Plugin {
public:
    // Creates the plug-in `pluginId` through the factory and initialises it, looks up its
    // extensions and tells `host` (pluginCreated, then the audio ports, note ports and
    // parameters it offers). Null when the factory refuses or init fails. The calling thread
    // becomes the plug-in's main thread.
    static std::shared_ptr<Plugin> create(const clap_plugin_factory_t& factory,
                                          const char* pluginId, IHost& host,
                                          DebugOutput debugOutput);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const clap_plugin_t& clapPlugin() const { return *plugin_; }
    const clap_host_t& clapHost() const { return clapHost_; }
    const PluginExtensions& extensions() const { return extensions_; }
    IHost& host() const { return host_; }
    const DebugOutput& debugOutput() const { return debugOutput_; }
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Main thread.
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    bool startProcessing();
    void stopProcessing();
    void deactivate();

    double sampleRate() const { return sampleRate_; }
    std::uint32_t minFrames() const { return minFrames_; }
    std::uint32_t maxFrames() const { return maxFrames_; }

    // The proxy behind a host record this class made.
    static Plugin& from(const clap_host_t* host) { return *static_cast<Plugin*>(host->host_data); }

private:
    Plugin(IHost& host, DebugOutput debugOutput);
    void lookUpExtensions();

    IHost& host_;
    DebugOutput debugOutput_;
    clap_host_t clapHost_;
    const clap_plugin_t* plugin_ = nullptr;
    PluginExtensions extensions_;
    std::thread::id mainThread_;
    double sampleRate_ = 44100.0;
    std::uint32_t minFrames_ = 0;
    std::uint32_t maxFrames_ = 0;
};

// The host extension with this id, or null; what the host record's get_extension answers.
const void* hostExtension(const clap_host_t* host, const char* id);

// Whether the calling thread is inside a start or stop of processing made by the host.
bool insideProcessingTransition();

}  // namespace korvane::standalone
