#pragma once

// The factory presets as the page applies them, read from the panel description document
// where it is kept (KORVANE_PANEL_DOCUMENT), for tests that play them through the engine.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/engine_event.h"

namespace korvane::testing {

// The document; when it cannot be read, a value that is no object, and the calling test fails.
nlohmann::json readPanelDocument();

// What the page sends when a preset is chosen: a change at frame 0 for every control of the
// document, the preset's value where it names the control and the control's default
// otherwise. Fails the calling test when the preset names a control the document lacks, or
// the document's controls are not the engine's parameters.
std::vector<EngineEvent> presetChanges(const nlohmann::json& document, const nlohmann::json& preset);

// One control's value in a preset: its own, or the control's default.
double presetValue(const nlohmann::json& document, const nlohmann::json& preset, const std::string& id);

}  // namespace korvane::testing
