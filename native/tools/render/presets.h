#pragma once

// Factory presets as a host's preset browser finds and loads them: listed by the plug-in's
// preset-discovery provider and loaded through its preset-load extension. They are the
// presets compiled into the plug-in, so a render starts from exactly what a host, or the
// faceplate, would load.

#include <string_view>

#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"

namespace korvane::render {

// Loads the factory preset with this name (matched exactly, else ignoring letter case) into
// the plug-in, which the module made on this host. Throws host::HostError when the module
// lists no such preset (the message then lists the preset names), offers no preset discovery
// or preset loading, or the plug-in refuses the load.
void loadFactoryPreset(const host::PluginModule& module, const host::Host& host,
                       const host::HostedPlugin& plugin, std::string_view name);

}  // namespace korvane::render
