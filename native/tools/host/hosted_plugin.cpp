/*
 * Drives one CLAP plug-in instance through its C function tables, from creation by a factory to
 * destruction. The usual order is init, activate, startProcessing, process calls, then
 * stopProcessing and deactivate, which the destructor completes if the caller has not. init fills
 * the extension pointers that flush, value, save, load and loadPreset depend on. Two flags hold
 * the plug-in's answers to activate and start_processing, so that teardown undoes just what took
 * effect.
 */
#include "host/hosted_plugin.h"

#include "host/host_error.h"

namespace korvane::host {

HostedPlugin::HostedPlugin(const PluginModule& module, const Host& host, const char* pluginId)
    : HostedPlugin(module.factory(), host, pluginId, module.path() + ": the factory") {}

HostedPlugin::HostedPlugin(const clap_plugin_factory& factory, const Host& host,
                           const char* pluginId)
    : HostedPlugin(factory, host, pluginId, "the linked factory") {}

// The code behind the factory and the host must both outlive this object, because the instance
// goes on using them until destroy.
HostedPlugin::HostedPlugin(const clap_plugin_factory& factory, const Host& host,
                           const char* pluginId, const std::string& factoryName)
    : plugin_(factory.create_plugin(&factory, host.clapHost(), pluginId)) {
    // A throw here skips the destructor, so destroy is not called through a null pointer.
    if (plugin_ == nullptr)
        throw HostError(factoryName + " cannot create the plug-in " + pluginId);
}

HostedPlugin::~HostedPlugin() {
    // CLAP wants processing stopped before deactivation, and deactivation before destroy. The
    // first two calls do nothing when their flag is clear.
    stopProcessing();
    deactivate();
    plugin_->destroy(plugin_);
}

bool HostedPlugin::init() {
    if (!plugin_->init(plugin_)) return false;
    // CLAP forbids get_extension before init, so the lookups wait for it; when init fails, the
    // extension pointers stay null.
    auto extension = [this](const char* id) { return plugin_->get_extension(plugin_, id); };
    params_ = static_cast<const clap_plugin_params*>(extension(CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state*>(extension(CLAP_EXT_STATE));
    audioPorts_ = static_cast<const clap_plugin_audio_ports*>(extension(CLAP_EXT_AUDIO_PORTS));
    notePorts_ = static_cast<const clap_plugin_note_ports*>(extension(CLAP_EXT_NOTE_PORTS));
    presetLoad_ = static_cast<const clap_plugin_preset_load*>(extension(CLAP_EXT_PRESET_LOAD));
    if (presetLoad_ == nullptr)
        presetLoad_ = static_cast<const clap_plugin_preset_load*>(extension(CLAP_EXT_PRESET_LOAD_COMPAT));
    return true;
}

bool HostedPlugin::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    // The plug-in's answer becomes the flag, so after a refusal deactivate does nothing.
    active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
    return active_;
}

void HostedPlugin::deactivate() {
    if (!active_) return;
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool HostedPlugin::startProcessing() {
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void HostedPlugin::stopProcessing() {
    if (!processing_) return;
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

void HostedPlugin::reset() { plugin_->reset(plugin_); }

clap_process_status HostedPlugin::process(const clap_process& process) const {
    return plugin_->process(plugin_, &process);
}

void HostedPlugin::flush(const EventList& in, EventList& out) const {
    if (params_ == nullptr) throw HostError("the plug-in offers no params extension");
    params_->flush(plugin_, in.input(), out.output());
}

std::optional<double> HostedPlugin::value(clap_id paramId) const {
    double value = 0.0;
    // A missing extension and a refused query give the same empty result, whereas flush throws
    // without the extension.
    if (params_ == nullptr || !params_->get_value(plugin_, paramId, &value)) return std::nullopt;
    return value;
}

std::optional<std::string> HostedPlugin::save(StreamLimits limits) const {
    if (state_ == nullptr) throw HostError("the plug-in offers no state extension");
    MemoryOutputStream stream(limits);
    // Bytes written before a reported failure are dropped with the stream.
    if (!state_->save(plugin_, stream.stream())) return std::nullopt;
    return stream.bytes();
}

bool HostedPlugin::load(std::string_view text, StreamLimits limits) const {
    if (state_ == nullptr) throw HostError("the plug-in offers no state extension");
    MemoryInputStream stream(text, limits);
    return state_->load(plugin_, stream.stream());
}

bool HostedPlugin::loadPreset(std::uint32_t locationKind, const char* location,
                              const char* loadKey) const {
    if (presetLoad_ == nullptr) throw HostError("the plug-in offers no preset-load extension");
    return presetLoad_->from_location(plugin_, locationKind, location, loadKey);
}

}  // namespace korvane::host
