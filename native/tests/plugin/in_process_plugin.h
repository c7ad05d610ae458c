#pragma once

// Korvane made inside the test program: through the clap_entry linked into it, on a host from
// the host library, as a host makes it. Tests that look past the CLAP records reach the
// PluginInstance behind it.

#include <cstdint>

#include "host/host.h"
#include "host/hosted_plugin.h"
#include "plugin/gui.h"
#include "plugin/plugin_instance.h"

namespace korvane::testing {

// The longest block the tests play; they activate the plug-in for it.
inline constexpr std::uint32_t kMaxFrames = 4096;

// Created and initialised; throws host::HostError when either fails.
class InProcessPlugin : public host::HostedPlugin {
public:
    explicit InProcessPlugin(const host::Host& host);

    PluginInstance& instance() const { return PluginInstance::from(&plugin()); }
    // The parameter's value as the host reads it, by its key in the parameter table; throws
    // std::invalid_argument for an unknown key or a value the plug-in does not give.
    double valueOf(const char* key) const;
};

// A window record of the faceplate's window system in which the address of `window` stands
// for the host's window (on X11 as the window id).
inline clap_window_t standInHostWindow(int& window) {
    clap_window_t record{kFaceplateWindowApi, {}};
#ifdef _WIN32
    record.win32 = &window;
#else
    record.x11 = reinterpret_cast<std::uintptr_t>(&window);
#endif
    return record;
}

}  // namespace korvane::testing
