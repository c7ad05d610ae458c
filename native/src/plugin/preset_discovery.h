#pragma once

// The preset-discovery factory: one provider that lists the factory presets for a host's
// preset browser. It needs no plug-in instance.

#include <clap/factory/preset-discovery.h>

namespace korvane {

extern const clap_preset_discovery_factory_t kPresetDiscoveryFactory;

}  // namespace korvane
