// The bytes as calls the page makes on the faceplate bridge, one after another on one
// instance: each a function u8 (% 5: kvnInit, kvnSet, kvnGesture, kvnPreset, kvnNote), a
// length u16 and that many bytes of JSON text, read as the view reads the page's argument
// array. Text that is no JSON never reaches the bridge.

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "byte_source.h"
#include "engine/param_table.h"
#include "fuzz_targets.h"
#include "host/host.h"
#include "in_process_plugin.h"
#include "plugin/bridge.h"
#include "webview/browser_view.h"

namespace korvane::fuzz {
namespace {

using nlohmann::ordered_json;

constexpr const char* kFunctions[] = {"kvnInit", "kvnSet", "kvnGesture", "kvnPreset", "kvnNote"};

// A view that only keeps the functions bound to it; the bridge binds without asking for a
// window.
class BindingsView : public webview::BrowserView {
public:
    void* nativeWindow() const override { return nullptr; }
    bool bind(const std::string& name, webview::BoundFunction function) override {
        bindings_.emplace_back(name, std::move(function));
        return true;
    }
    void evaluateScript(const std::string&) override {}
    bool embedInto(void*) override { return true; }
    void setVisible(bool) override {}

    const webview::BoundFunction* find(const std::string& name) const {
        for (const auto& [bound, function] : bindings_)
            if (bound == name) return &function;
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, webview::BoundFunction>> bindings_;
};

// Every slot in its parameter's range, stepped ones on whole numbers.
std::string valuesFault(const PluginInstance& instance) {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamInfo& p = kParams[i];
        const float v = instance.value(i);
        if (!(v >= p.minValue && v <= p.maxValue))
            return std::string(p.id) + " = " + std::to_string(v) + ", out of range";
        if (p.kind != ParamKind::Continuous && v != std::round(v))
            return std::string(p.id) + " between steps";
    }
    return {};
}

}  // namespace

std::string fuzzBridge(Bytes bytes) {
    host::Host host("korvane-fuzz");
    testing::InProcessPlugin plugin(host);
    PluginInstance& instance = plugin.instance();
    BindingsView view;
    bindBridgeFunctions(view, instance);

    ByteSource in(bytes);
    while (!in.exhausted()) {
        const char* name = kFunctions[in.u8() % std::size(kFunctions)];
        const std::span<const std::uint8_t> text = in.take(in.u16());
        const ordered_json arguments = ordered_json::parse(text.begin(), text.end(), nullptr, false);
        if (arguments.is_discarded()) continue;
        const webview::BoundFunction* function = view.find(name);
        if (function == nullptr) return std::string(name) + " is not bound";
        try {
            (*function)(arguments);
        } catch (const std::exception& error) {
            return std::string(name) + " threw on " + arguments.dump() + ": " + error.what();
        }
        if (std::string fault = valuesFault(instance); !fault.empty()) return name + (": " + fault);
    }

    // What the page is sent back reads as JSON with every value as it is in its slot.
    try {
        const ordered_json snapshot = ordered_json::parse(faceplateSnapshot(instance).dump());
        for (int i = 0; i < kParamCount; ++i)
            if (snapshot["values"][kParams[i].id].get<double>() != double(instance.value(i)))
                return std::string("the snapshot changes ") + kParams[i].id;
        refreshScript(instance);
    } catch (const std::exception& error) {
        return std::string("the snapshot failed: ") + error.what();
    }
    return {};
}

}  // namespace korvane::fuzz
