#pragma once

// The plug-in's one descriptor, as the factory lists it.

#include <clap/plugin.h>

namespace korvane {

inline constexpr const char* kPluginId = "co.tessaline.korvane";

extern const clap_plugin_descriptor_t kPluginDescriptor;

}  // namespace korvane
