// The GUI extension: the faceplate embedded in the host's window (Win32 on Windows, X11 on
// Linux), at a fixed size that follows the process-wide scale. Every operation runs on the
// host's main thread.

#include <clap/ext/gui.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "plugin/extensions.h"
#include "plugin/gui.h"
#include "plugin/plugin_instance.h"

namespace korvane {
namespace {

// At scale 1, in pixels.
constexpr double kBaseWidth = 1000.0;
constexpr double kBaseHeight = 760.0;

// Shared by every instance in the process: one instance's set_scale changes the size all of
// them report. Atomic because hosts may open instances from more than one thread.
std::atomic<double> faceplateScale{1.0};

// Truncated toward zero; a size beyond the field's range is the largest it holds.
std::uint32_t scaledSize(double base) {
    const double size = std::trunc(base * faceplateScale.load(std::memory_order_relaxed));
    return std::uint32_t(std::min(size, double(std::numeric_limits<std::uint32_t>::max())));
}

bool CLAP_ABI guiIsApiSupported(const clap_plugin_t*, const char* api, bool isFloating) {
    return !isFloating && api != nullptr && std::strcmp(api, kFaceplateWindowApi) == 0;
}

bool CLAP_ABI guiGetPreferredApi(const clap_plugin_t*, const char** api, bool* isFloating) {
    if (api != nullptr) *api = kFaceplateWindowApi;
    if (isFloating != nullptr) *isFloating = false;
    return true;
}

// True also when the browser could not start: the faceplate then stays empty.
bool CLAP_ABI guiCreate(const clap_plugin_t* plugin, const char* api, bool isFloating) {
    if (!guiIsApiSupported(plugin, api, isFloating)) return false;
    try {
        PluginInstance::from(plugin).openGui();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CLAP_ABI guiDestroy(const clap_plugin_t* plugin) { PluginInstance::from(plugin).closeGui(); }

bool CLAP_ABI guiSetScale(const clap_plugin_t*, double scale) {
    // Zero, negative and not-a-number scales mean 1; so does an infinite one, which has no size.
    const bool usable = scale > 0.0 && std::isfinite(scale);
    faceplateScale.store(usable ? scale : 1.0, std::memory_order_relaxed);
    return true;
}

bool CLAP_ABI guiGetSize(const clap_plugin_t*, std::uint32_t* width, std::uint32_t* height) {
    if (width != nullptr) *width = scaledSize(kBaseWidth);
    if (height != nullptr) *height = scaledSize(kBaseHeight);
    return true;
}

bool CLAP_ABI guiCanResize(const clap_plugin_t*) { return false; }

bool CLAP_ABI guiGetResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }

// Whatever was asked, the faceplate keeps its size.
bool CLAP_ABI guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width,
                            std::uint32_t* height) {
    return guiGetSize(plugin, width, height);
}

bool CLAP_ABI guiSetSize(const clap_plugin_t*, std::uint32_t, std::uint32_t) { return true; }

bool CLAP_ABI guiSetParent(const clap_plugin_t* plugin, const clap_window_t* window) {
    Gui* gui = PluginInstance::from(plugin).gui();
    return gui != nullptr && window != nullptr && gui->embedInto(faceplateParentWindow(*window));
}

bool CLAP_ABI guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }

void CLAP_ABI guiSuggestTitle(const clap_plugin_t*, const char*) {}

bool CLAP_ABI guiShow(const clap_plugin_t* plugin) {
    Gui* gui = PluginInstance::from(plugin).gui();
    if (gui == nullptr) return false;
    gui->show();
    return true;
}

bool CLAP_ABI guiHide(const clap_plugin_t* plugin) {
    Gui* gui = PluginInstance::from(plugin).gui();
    if (gui == nullptr) return false;
    gui->hide();
    return true;
}

}  // namespace

const clap_plugin_gui_t kGuiExtension = {
    guiIsApiSupported, guiGetPreferredApi, guiCreate,    guiDestroy,      guiSetScale,
    guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize, guiSetSize,
    guiSetParent,      guiSetTransient,    guiSuggestTitle, guiShow,         guiHide,
};

}  // namespace korvane
