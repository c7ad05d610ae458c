/*
 * Turns presets of the panel document into engine parameter changes by walking the document's
 * controls and falling back to their defaults. Mismatches are reported as test failures, while a
 * required key that is absent makes the JSON library throw.
 */
#include "panel_presets.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/param_table.h"

namespace korvane::testing {

using nlohmann::json;

namespace {

// Every control of the document, the sections' switches among them, in document order.
template <class Visit>
void forEachControl(const json& document, Visit visit) {
    for (const json& section : document.at("sections")) {
        if (section.contains("switch")) visit(section.at("switch"));
        for (const json& control : section.at("controls")) visit(control);
    }
}

}  // namespace

json readPanelDocument() {
    std::ifstream file(KORVANE_PANEL_DOCUMENT);
    // A file that does not open gives a null value, and bad JSON a discarded one; neither is an
    // object, so both reach the failure below.
    json document = file ? json::parse(file, nullptr, false) : json();
    if (!document.is_object()) ADD_FAILURE() << "cannot read " << KORVANE_PANEL_DOCUMENT;
    return document;
}

std::vector<EngineEvent> presetChanges(const json& document, const json& preset) {
    const json& values = preset.at("values");
    std::vector<EngineEvent> changes;
    std::size_t named = 0;
    forEachControl(document, [&](const json& control) {
        const std::string id = control.at("id").get<std::string>();
        const int index = paramIndexByKey(id.c_str());
        // Only reports an unknown id: the change is still added, with the negative index.
        EXPECT_GE(index, 0) << id;
        const bool inPreset = values.contains(id);
        named += inPreset ? 1 : 0;
        const double value = (inPreset ? values.at(id) : control.at("default")).get<double>();
        changes.push_back({0, EngineEventType::ParamChange, index, value});
    });
    EXPECT_EQ(changes.size(), static_cast<std::size_t>(kParamCount));
    // Finds preset names that no control matched: three values with one unknown id give 2 against
    // 3.
    EXPECT_EQ(named, values.size()) << "the preset names a control the document does not have";
    return changes;
}

double presetValue(const json& document, const json& preset, const std::string& id) {
    const json& values = preset.at("values");
    if (values.contains(id)) return values.at(id).get<double>();
    // Stays 0.0, without a test failure, when neither the preset nor the document has the id.
    double value = 0.0;
    forEachControl(document, [&](const json& control) {
        if (control.at("id") == id) value = control.at("default").get<double>();
    });
    return value;
}

}  // namespace korvane::testing
