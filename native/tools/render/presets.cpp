#include "render/presets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

#include "host/host_error.h"

namespace korvane::render {
namespace {

using Json = nlohmann::json;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The control list: each section's switch (when it has one), then its controls.
std::vector<ParamValue> controlDefaults(const Json& document) {
    std::vector<ParamValue> controls;
    for (const Json& section : document.at("sections")) {
        if (section.contains("switch"))
            controls.push_back({section["switch"].at("id"), section["switch"].at("default")});
        for (const Json& control : section.at("controls")) controls.push_back({control.at("id"), control.at("default")});
    }
    return controls;
}

const Json* findPreset(const Json& presets, std::string_view name) {
    for (const Json& preset : presets)
        if (preset.at("name").get<std::string>() == name) return &preset;
    for (const Json& preset : presets)
        if (sameIgnoringCase(preset.at("name").get<std::string>(), name)) return &preset;
    return nullptr;
}

}  // namespace

std::vector<ParamValue> presetValues(const std::string& documentPath, std::string_view name) {
    std::ifstream file(documentPath);
    if (!file) throw host::HostError(documentPath + ": cannot read the panel description document");
    try {
        const Json document = Json::parse(file);
        const Json& presets = document.at("presets");
        const Json* preset = findPreset(presets, name);
        if (preset == nullptr) {
            std::string names;
            for (const Json& p : presets) names += (names.empty() ? "" : ", ") + p.at("name").get<std::string>();
            throw host::HostError("unknown preset '" + std::string(name) + "'; the presets are: " + names);
        }
        std::vector<ParamValue> values = controlDefaults(document);
        const Json& changes = preset->at("values");
        for (ParamValue& control : values)
            if (const auto change = changes.find(control.id); change != changes.end()) control.value = *change;
        return values;
    } catch (const Json::exception& error) {
        throw host::HostError(documentPath + ": not a usable panel description document (" + error.what() + ")");
    }
}

}  // namespace korvane::render
