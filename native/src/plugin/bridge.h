#pragma once

// The faceplate bridge: the five functions the page calls, and the snapshot the native side
// pushes back. Everything crosses as JSON; the page names parameters by their ids, never by
// the host's CLAP ids. Main thread only.

#include <nlohmann/json.hpp>

#include <string>

#include "webview/browser_view.h"

namespace korvane {

class PluginInstance;

// kvnInit, kvnSet, kvnGesture, kvnPreset and kvnNote, bound in that order.
void bindBridgeFunctions(webview::BrowserView& view, PluginInstance& instance);

// {"values": every parameter by id in table order, "preset": name, "edited": flag}. Each value
// is its 32-bit slot widened to double, written so that it reads back as that double.
nlohmann::ordered_json faceplateSnapshot(const PluginInstance& instance);

// The refresh push: the snapshot handed to the page's kvnRefresh, a no-op until the page has
// defined it.
std::string refreshScript(const PluginInstance& instance);

}  // namespace korvane
