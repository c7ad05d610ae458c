/*
 * Creates a CLAP plug-in instance, finds its extensions and passes lifecycle calls on to it.
 * Requests travel the other way: the plug-in calls a function of the host record, whose data
 * pointer leads back to the proxy and from there to the `IHost`. The creating thread is remembered
 * as the main thread, and a per-thread counter marks the calls that start and stop processing. The
 * expected order is create, activate, startProcessing, stopProcessing, deactivate, then release by
 * the last owner.
 */
#include "standalone/plugin_proxy.h"

#include <cstring>

namespace korvane::standalone {
namespace {

constexpr const char* kHostName = "Rigwell-As-Standalone";
constexpr const char* kHostVendor = "The Rigwell Team";
constexpr const char* kHostUrl = "https://tessaline.co/korvane";
constexpr const char* kHostVersion = "0.17.0";

// Raised around the host's start and stop of processing on the thread that makes them, so
// that is_audio_thread answers true there even on the main thread.
thread_local int processingTransitions = 0;

// Counts rather than sets a flag, so nested transitions end correctly. A copy would lower the
// counter twice, hence no copying.
class ProcessingTransition {
public:
    ProcessingTransition() { ++processingTransitions; }
    ~ProcessingTransition() { --processingTransitions; }
    ProcessingTransition(const ProcessingTransition&) = delete;
    ProcessingTransition& operator=(const ProcessingTransition&) = delete;
};

const void* CLAP_ABI getExtension(const clap_host_t* host, const char* id) {
    return hostExtension(host, id);
}

void CLAP_ABI requestRestart(const clap_host_t* host) { Plugin::from(host).host().restartRequested(); }
void CLAP_ABI requestProcess(const clap_host_t* host) { Plugin::from(host).host().processRequested(); }
void CLAP_ABI requestCallback(const clap_host_t* host) {
    Plugin::from(host).host().callbackRequested();
}

}  // namespace

bool insideProcessingTransition() { return processingTransitions > 0; }

// The host record holds this object's address, so the proxy must stay where it was made.
Plugin::Plugin(IHost& host, DebugOutput debugOutput)
    : host_(host),
      debugOutput_(std::move(debugOutput)),
      clapHost_{CLAP_VERSION_INIT, this,           kHostName,      kHostVendor,    kHostUrl,
                kHostVersion,      &getExtension, &requestRestart, &requestProcess,
                &requestCallback},
      mainThread_(std::this_thread::get_id()) {}

std::shared_ptr<Plugin> Plugin::create(const clap_plugin_factory_t& factory,
                                       const char* pluginId, IHost& host,
                                       DebugOutput debugOutput) {
    // Held by a shared pointer from the start, so each early return below destroys the proxy.
    std::shared_ptr<Plugin> proxy(new Plugin(host, std::move(debugOutput)));
    if (factory.create_plugin == nullptr) return nullptr;
    proxy->plugin_ = factory.create_plugin(&factory, &proxy->clapHost_, pluginId);
    if (proxy->plugin_ == nullptr) return nullptr;
    if (!proxy->plugin_->init(proxy->plugin_)) return nullptr;  // the destructor destroys it
    // CLAP allows extension queries only after `init`.
    proxy->lookUpExtensions();

    // The host gets the proxy first, then the setups that need it, all before `create` returns.
    host.pluginCreated(*proxy);
    const PluginExtensions& ext = proxy->extensions_;
    if (ext.audioPorts != nullptr) host.setupAudioPorts(*proxy, *ext.audioPorts);
    if (ext.notePorts != nullptr) host.setupNotePorts(*proxy, *ext.notePorts);
    if (ext.params != nullptr) host.setupParameters(*proxy, *ext.params);
    return proxy;
}

Plugin::~Plugin() {
    // Null when the factory gave no instance. CLAP wants an active plug-in deactivated first,
    // which is left to the owner.
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
}

void Plugin::lookUpExtensions() {
    // A draft id is tried only when the final one gives nothing.
    auto find = [this](const char* id, const char* draftId = nullptr) {
        const void* extension = plugin_->get_extension(plugin_, id);
        if (extension == nullptr && draftId != nullptr)
            extension = plugin_->get_extension(plugin_, draftId);
        return extension;
    };
    // The cast takes its type from the slot and checks nothing, so each id must be paired with the
    // field of its own type.
    auto as = [](const void* extension, auto*& slot) {
        slot = static_cast<std::remove_reference_t<decltype(slot)>>(extension);
    };
    PluginExtensions& ext = extensions_;
    as(find(CLAP_EXT_STATE), ext.state);
    as(find(CLAP_EXT_PARAMS), ext.params);
    as(find(CLAP_EXT_AUDIO_PORTS), ext.audioPorts);
    as(find(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT),
       ext.configurableAudioPorts);
    as(find(CLAP_EXT_SURROUND, CLAP_EXT_SURROUND_COMPAT), ext.surround);
    as(find(CLAP_EXT_AMBISONIC, CLAP_EXT_AMBISONIC_COMPAT), ext.ambisonic);
    as(find(CLAP_EXT_AUDIO_PORTS_ACTIVATION, CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT),
       ext.audioPortsActivation);
    as(find(CLAP_EXT_NOTE_PORTS), ext.notePorts);
    as(find(CLAP_EXT_LATENCY), ext.latency);
    as(find(CLAP_EXT_RENDER), ext.render);
    as(find(CLAP_EXT_TAIL), ext.tail);
    as(find(CLAP_EXT_GUI), ext.gui);
    as(find(CLAP_EXT_TIMER_SUPPORT), ext.timerSupport);
    as(find(CLAP_EXT_TRACK_INFO), ext.trackInfo);
    ext.ara = find(kAraPluginExtensionId);
    as(find(CLAP_EXT_CONTEXT_MENU, CLAP_EXT_CONTEXT_MENU_COMPAT), ext.contextMenu);
    as(find(CLAP_EXT_GAIN_ADJUSTMENT_METERING), ext.gainAdjustmentMetering);
    as(find(CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT), ext.presetLoad);
    ext.auv2ParamOrdering = find(kAuv2ParamOrderingId);
    as(find(RIGWELL_EXT_STANDALONE_FEATURES), ext.standaloneFeatures);

    // Asks for an embedded window (`false` means not floating). Clearing the pointer lets callers
    // test `gui` alone.
    if (ext.gui != nullptr &&
        (ext.gui->is_api_supported == nullptr ||
         !ext.gui->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false)))
        ext.gui = nullptr;
}

bool Plugin::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    // Stored before the call, so the getters already give the new values if the plug-in calls back
    // during activation.
    sampleRate_ = sampleRate;
    minFrames_ = minFrames;
    maxFrames_ = maxFrames;
    return plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
}

bool Plugin::startProcessing() {
    // Lives until the call has returned, so thread checks the plug-in makes inside it see the
    // transition.
    const ProcessingTransition transition;
    return plugin_->start_processing(plugin_);
}

void Plugin::stopProcessing() {
    const ProcessingTransition transition;
    plugin_->stop_processing(plugin_);
}

void Plugin::deactivate() { plugin_->deactivate(plugin_); }

}  // namespace korvane::standalone
