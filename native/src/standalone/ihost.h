/*
 * Lets the C callbacks of the host extensions end in virtual calls on one C++ object. An extension
 * function finds the plug-in's proxy, takes its IHost and passes the arguments on, so the
 * implementation decides most of the answers a plug-in gets. The setup operations work the other
 * way round: they hand the host the plug-in's own extension tables.
 */
#pragma once

// What the host-side plug-in proxy calls back into: one operation per request or
// notification a plug-in can send through the host record and its extensions.
// StandaloneHost is the program's one implementation.

#include <clap/ext/audio-ports.h>
#include <clap/ext/context-menu.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/track-info.h>

#include <cstdint>

#include "standalone/rigwell_extensions.h"

namespace korvane::standalone {

// The operations take Plugin only by reference, so a declaration is enough here.
class Plugin;

class IHost {
public:
    virtual ~IHost() = default;

    virtual void markDirty() = 0;
    // Any thread.
    virtual void restartRequested() = 0;
    virtual void processRequested() = 0;
    virtual void callbackRequested() = 0;

    // Right after the plug-in was created and initialised, in this order.
    virtual void pluginCreated(Plugin& plugin) = 0;
    // The tables arrive as references, so the caller must first make sure that the plug-in offers
    // the extension.
    virtual void setupAudioPorts(Plugin& plugin, const clap_plugin_audio_ports_t& ports) = 0;
    virtual void setupNotePorts(Plugin& plugin, const clap_plugin_note_ports_t& ports) = 0;
    virtual void setupParameters(Plugin& plugin, const clap_plugin_params_t& params) = 0;

    virtual void paramsRescan(clap_param_rescan_flags flags) = 0;
    virtual void paramsFlushRequested() = 0;
    virtual void latencyChanged() = 0;
    virtual void tailChanged() = 0;

    virtual bool editorCanResize() = 0;
    virtual bool editorResizeRequested(std::uint32_t width, std::uint32_t height) = 0;
    virtual bool editorShowRequested() = 0;

    // On success the new id is stored in *timerId; the plug-in passes it to unregisterTimer later.
    virtual bool registerTimer(std::uint32_t periodMs, clap_id* timerId) = 0;
    virtual bool unregisterTimer(clap_id timerId) = 0;
    virtual bool trackInfoRequested(clap_track_info_t* info) = 0;

    virtual const char* hostName() const = 0;
    // This pointer and the description go straight to the plug-in, so they must not point into a
    // temporary string.
    virtual const char* hostKind() const = 0;
    virtual const char* hostDescription() const = 0;
    virtual const rigwell_host_standalone_features_t* standaloneFeatures() const = 0;

    virtual void presetLoaded(std::uint32_t locationKind, const char* location,
                              const char* loadKey) = 0;
    virtual void presetLoadError(std::uint32_t locationKind, const char* location,
                                 const char* loadKey, std::int32_t osError,
                                 const char* message) = 0;

    // Also decides whether contextMenuPopulate is called at all: the extension skips it when this
    // answers false.
    virtual bool contextMenuCanPopup() = 0;
    virtual bool contextMenuPopulate(const clap_context_menu_target_t* target,
                                     const clap_context_menu_builder_t* builder) = 0;
    virtual bool contextMenuPerform(const clap_context_menu_target_t* target,
                                    clap_id actionId) = 0;
    virtual bool contextMenuPopup(const clap_context_menu_target_t* target,
                                  std::int32_t screenIndex, std::int32_t x, std::int32_t y) = 0;
};

}  // namespace korvane::standalone
