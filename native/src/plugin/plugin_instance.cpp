#include "plugin/plugin_instance.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/note-ports.h>

#include <cstring>
#include <limits>
#include <new>

#include "engine/synth_engine.h"
#include "plugin/extensions.h"
#include "plugin/gui.h"
#include "plugin/plugin_descriptor.h"
#include "webview/system_browser.h"

namespace korvane {
namespace {

// The clap_plugin callbacks: each recovers the instance and forwards to it.
bool CLAP_ABI pluginInit(const clap_plugin_t* plugin) {
    return PluginInstance::from(plugin).init();
}

void CLAP_ABI pluginDestroy(const clap_plugin_t* plugin) { delete &PluginInstance::from(plugin); }

bool CLAP_ABI pluginActivate(const clap_plugin_t* plugin, double sampleRate, std::uint32_t,
                             std::uint32_t) {
    return PluginInstance::from(plugin).activate(sampleRate);
}

void CLAP_ABI pluginDeactivate(const clap_plugin_t* plugin) {
    PluginInstance::from(plugin).deactivate();
}

bool CLAP_ABI pluginStartProcessing(const clap_plugin_t*) { return true; }

void CLAP_ABI pluginStopProcessing(const clap_plugin_t*) {}

void CLAP_ABI pluginReset(const clap_plugin_t* plugin) { PluginInstance::from(plugin).reset(); }

clap_process_status CLAP_ABI pluginProcess(const clap_plugin_t* plugin,
                                           const clap_process_t* process) {
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    return PluginInstance::from(plugin).process(*process);
}

const void* CLAP_ABI pluginGetExtension(const clap_plugin_t* plugin, const char* id) {
    return PluginInstance::from(plugin).extension(id);
}

// The callbacks the faceplate's main loop asked the host for.
void CLAP_ABI pluginOnMainThread(const clap_plugin_t* plugin) {
    PluginInstance::from(plugin).hostLoop().onMainThread();
}

}  // namespace

PluginInstance::PluginInstance(const clap_host_t* host)
    : plugin_{&kPluginDescriptor,   this,           pluginInit,
              pluginDestroy,        pluginActivate, pluginDeactivate,
              pluginStartProcessing, pluginStopProcessing, pluginReset,
              pluginProcess,        pluginGetExtension, pluginOnMainThread},
      host_(host),
      hostLoop_(host),
      systemBrowser_(webview::systemBrowserPlatform(hostLoop_)),
      browserPlatform_(systemBrowser_.get()) {
    for (int i = 0; i < kParamCount; ++i) values_[i].store(kParams[i].defaultValue);
    sentValues_.fill(std::numeric_limits<float>::quiet_NaN());
    engineEvents_.reserve(kEngineEventCapacity);
}

// The faceplate goes first, while everything it reads is still there.
PluginInstance::~PluginInstance() { closeGui(); }

bool PluginInstance::init() {
    if (host_->get_extension != nullptr) {
        hostParams_ = static_cast<const clap_host_params_t*>(
            host_->get_extension(host_, CLAP_EXT_PARAMS));
        hostState_ = static_cast<const clap_host_state_t*>(
            host_->get_extension(host_, CLAP_EXT_STATE));
    }
    return true;
}

bool PluginInstance::activate(double sampleRate) {
    // The engine runs at a whole number of frames per second. A rate that rounds to nothing
    // (zero, negative, not a number) cannot make sound: refuse it rather than build an engine
    // for it.
    const int rate = roundToInt(sampleRate);
    if (rate <= 0) return false;
    try {
        engine_ = std::make_unique<SynthEngine>(rate, kVoiceCount);
    } catch (const std::bad_alloc&) {
        engine_.reset();
        return false;
    }
    sentValues_.fill(std::numeric_limits<float>::quiet_NaN());
    lastTempo_ = 0.0;
    return true;
}

void PluginInstance::deactivate() { engine_.reset(); }

void PluginInstance::reset() {
    if (!engine_) return;
    // A render of no frames only applies its events.
    const EngineEvent allNotesOff{0, EngineEventType::AllNotesOff, 0, 0.0};
    engine_->render(nullptr, nullptr, 0, &allNotesOff, 1);
}

const void* PluginInstance::extension(const char* id) const {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPortsExtension;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePortsExtension;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParamsExtension;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kStateExtension;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGuiExtension;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 ||
        std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &kPresetLoadExtension;
    return mainLoopExtension(id);
}

void PluginInstance::restoreSettings(StateSnapshot settings) {
    for (int i = 0; i < kParamCount; ++i) storeValue(i, settings.values[i]);
    setPreset(std::move(settings.preset));
    // Hosts and the faceplate show stale values until they are told.
    if (hostParams_ != nullptr && hostParams_->rescan != nullptr)
        hostParams_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    if (gui_) gui_->pushRefresh();
}

PresetInfo PluginInstance::preset() const {
    const std::lock_guard lock(presetLock_);
    return {presetName_, edited_};
}

void PluginInstance::setPreset(PresetInfo preset) {
    const std::lock_guard lock(presetLock_);
    presetName_ = std::move(preset.name);
    edited_ = preset.edited;
}

void PluginInstance::requestHostFlush() const {
    if (hostParams_ != nullptr && hostParams_->request_flush != nullptr)
        hostParams_->request_flush(host_);
}

void PluginInstance::markHostStateDirty() const {
    if (hostState_ != nullptr && hostState_->mark_dirty != nullptr) hostState_->mark_dirty(host_);
}

void PluginInstance::openGui() {
    if (!gui_) gui_ = std::make_unique<Gui>(*this, browserPlatform_);
}

void PluginInstance::closeGui() {
    // The pointer is null before the faceplate is torn down, so nothing reaches it meanwhile.
    gui_.reset();
}

}  // namespace korvane
