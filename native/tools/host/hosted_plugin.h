#pragma once

// One plug-in instance created from a module's factory, with the calls a host makes on it.
// The calls are thin: the object does not police their order (tests call them in odd orders
// on purpose), but it remembers enough to stop, deactivate and destroy the instance properly
// when it goes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/preset-load.h"
#include "clap/ext/state.h"
#include "clap/factory/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/memory_streams.h"
#include "host/plugin_module.h"

namespace korvane::host {

class HostedPlugin {
public:
    // Throws HostError when the factory refuses to create the plug-in.
    HostedPlugin(const PluginModule& module, const Host& host, const char* pluginId);
    // From a factory this program holds already: the one of a plug-in linked into it.
    HostedPlugin(const clap_plugin_factory& factory, const Host& host, const char* pluginId);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    const clap_plugin& plugin() const { return *plugin_; }

    // init, then the extensions a host looks up once after it.
    bool init();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process& process) const;

    // Null when the plug-in does not offer them (or before init).
    const clap_plugin_params* params() const { return params_; }
    const clap_plugin_state* state() const { return state_; }
    const clap_plugin_audio_ports* audioPorts() const { return audioPorts_; }
    const clap_plugin_note_ports* notePorts() const { return notePorts_; }
    // Under its final id, else under the draft's.
    const clap_plugin_preset_load* presetLoad() const { return presetLoad_; }

    // The params extension's flush.
    void flush(const EventList& in, EventList& out) const;
    std::optional<double> value(clap_id paramId) const;
    // The state extension through memory streams; nothing when the plug-in reports failure.
    std::optional<std::string> save(StreamLimits limits = {}) const;
    bool load(std::string_view text, StreamLimits limits = {}) const;
    // The preset-load extension's from_location.
    bool loadPreset(std::uint32_t locationKind, const char* location, const char* loadKey) const;

private:
    // factoryName starts the error message.
    HostedPlugin(const clap_plugin_factory& factory, const Host& host, const char* pluginId,
                 const std::string& factoryName);

    const clap_plugin* plugin_;
    const clap_plugin_params* params_ = nullptr;
    const clap_plugin_state* state_ = nullptr;
    const clap_plugin_audio_ports* audioPorts_ = nullptr;
    const clap_plugin_note_ports* notePorts_ = nullptr;
    const clap_plugin_preset_load* presetLoad_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace korvane::host
