#include "plugin/bridge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/param_table.h"
#include "plugin/plugin_instance.h"

namespace korvane {
namespace {

using nlohmann::ordered_json;

// Arguments are read as the page means them. A position the call did not pass gives nothing,
// which fails the call (its promise is rejected) before anything changes.

// From a number or a boolean (true is 1); any other value reads as 0.
std::optional<double> numberArgument(const ordered_json& arguments, std::size_t position) {
    if (!arguments.is_array() || position >= arguments.size()) return std::nullopt;
    const ordered_json& argument = arguments[position];
    if (argument.is_number()) return argument.get<double>();
    if (argument.is_boolean()) return argument.get<bool>() ? 1.0 : 0.0;
    return 0.0;
}

// From a string; any other value reads as the empty string.
std::optional<std::string> stringArgument(const ordered_json& arguments, std::size_t position) {
    if (!arguments.is_array() || position >= arguments.size()) return std::nullopt;
    const ordered_json& argument = arguments[position];
    return argument.is_string() ? argument.get<std::string>() : std::string();
}

// A double beyond the float range becomes the largest float of its sign, so that clamping
// then brings it into the parameter's range.
float narrowed(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -kLargest, kLargest));
}

// What a call resolves with when it worked; no value rejects it.
const ordered_json kResolved = nullptr;

std::optional<ordered_json> setValue(PluginInstance& instance, const ordered_json& arguments) {
    const std::optional<std::string> id = stringArgument(arguments, 0);
    if (!id) return std::nullopt;
    const int index = paramIndexByKey(*id);
    if (index < 0) return kResolved;
    const std::optional<double> value = numberArgument(arguments, 1);
    if (!value) return std::nullopt;

    const float stored = quantizeParamValue(index, narrowed(*value));
    instance.storeValue(index, stored);
    // A full queue drops the record: the sound follows the page, the host does not hear it.
    instance.tryPushParamRecord({ParamRecordKind::Value, index, stored});
    instance.requestHostFlush();
    instance.markHostStateDirty();
    return kResolved;
}

std::optional<ordered_json> gesture(PluginInstance& instance, const ordered_json& arguments) {
    const std::optional<std::string> id = stringArgument(arguments, 0);
    if (!id) return std::nullopt;
    const int index = paramIndexByKey(*id);
    if (index < 0) return kResolved;
    const std::optional<double> begins = numberArgument(arguments, 1);
    if (!begins) return std::nullopt;

    if (*begins != 0.0) {
        instance.tryPushParamRecord({ParamRecordKind::GestureBegin, index, 0.0f});
    } else {
        instance.tryPushParamRecord({ParamRecordKind::GestureEnd, index, 0.0f});
        // Also when the record found no room: the host collects what did fit.
        instance.requestHostFlush();
    }
    return kResolved;
}

std::optional<ordered_json> choosePreset(PluginInstance& instance, const ordered_json& arguments) {
    const std::optional<double> edited = numberArgument(arguments, 1);
    const std::optional<std::string> name = stringArgument(arguments, 0);
    if (!edited || !name) return std::nullopt;
    instance.setPreset({*name, *edited != 0.0});
    // No push follows: the page already shows what it reported.
    instance.markHostStateDirty();
    return kResolved;
}

std::optional<ordered_json> playNote(PluginInstance& instance, const ordered_json& arguments) {
    const std::optional<double> note = numberArgument(arguments, 0);
    if (!note) return std::nullopt;
    const double key = std::trunc(*note);
    if (!(key >= 0.0 && key <= 127.0)) return kResolved;
    const std::optional<double> on = numberArgument(arguments, 1);
    if (!on) return std::nullopt;
    instance.tryPushNoteRecord({int(key), *on != 0.0});
    return kResolved;
}

// A preset name restored from a host's state may hold bytes that are not UTF-8, which JSON
// text cannot carry; they become U+FFFD.
std::string asUtf8(const std::string& text) {
    const std::string quoted =
        ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return ordered_json::parse(quoted).get<std::string>();
}

}  // namespace

void bindBridgeFunctions(webview::BrowserView& view, PluginInstance& instance) {
    PluginInstance* owner = &instance;
    view.bind("kvnInit", [owner](const ordered_json&) -> std::optional<ordered_json> {
        return faceplateSnapshot(*owner);
    });
    view.bind("kvnSet", [owner](const ordered_json& arguments) { return setValue(*owner, arguments); });
    view.bind("kvnGesture", [owner](const ordered_json& arguments) { return gesture(*owner, arguments); });
    view.bind("kvnPreset",
              [owner](const ordered_json& arguments) { return choosePreset(*owner, arguments); });
    view.bind("kvnNote", [owner](const ordered_json& arguments) { return playNote(*owner, arguments); });
}

ordered_json faceplateSnapshot(const PluginInstance& instance) {
    ordered_json values = ordered_json::object();
    for (int i = 0; i < kParamCount; ++i) values[kParams[i].id] = double(instance.value(i));
    const PresetInfo preset = instance.preset();
    ordered_json snapshot = ordered_json::object();
    snapshot["values"] = std::move(values);
    snapshot["preset"] = asUtf8(preset.name);
    snapshot["edited"] = preset.edited;
    return snapshot;
}

std::string refreshScript(const PluginInstance& instance) {
    return "window.kvnRefresh && window.kvnRefresh(" + faceplateSnapshot(instance).dump() + ")";
}

}  // namespace korvane
