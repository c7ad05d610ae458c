/*
 * Carries a page's call to native code and its answer back, keeping no state on the native side.
 * The injected script numbers each call and holds its promise in a table inside the page. The
 * parser takes that number out of the posted message, and the settling script must be given the
 * same one, since it alone finds the promise again. Settling removes the entry, so a second answer
 * for an id does nothing.
 */
#include "webview/script_bindings.h"

namespace korvane::webview {
namespace {

// Installed once per document, under a name the page has no reason to touch.
constexpr std::string_view kCallTable = R"js(
  const calls = window.__korvaneCalls || (() => {
    const waiting = new Map();
    let lastId = 0;
    const table = {
      call(name, args) {
        return new Promise((resolve, reject) => {
          const id = ++lastId;
          waiting.set(id, { resolve, reject });
          try {
            window.chrome.webview.postMessage(JSON.stringify({ id, name, args }));
          } catch (error) {
            waiting.delete(id);
            reject();
          }
        });
      },
      settle(id, ok, result) {
        const call = waiting.get(id);
        if (!call) return;
        waiting.delete(id);
        if (ok) call.resolve(result); else call.reject();
      },
    };
    Object.defineProperty(window, "__korvaneCalls", { value: table });
    return table;
  })();
)js";

std::string compactJson(const nlohmann::ordered_json& value) {
    // With the default strict handler, dump would throw on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string bindingScript(const std::string& name) {
    // JSON quoting makes the name a script string literal: a"b becomes "a\"b" and cannot end the
    // string early.
    const std::string quotedName = compactJson(name);
    return "(() => {" + std::string(kCallTable) + "  window[" + quotedName +
           "] = (...args) => calls.call(" + quotedName + ", args);\n})();";
}

std::optional<BoundCall> parseBoundCall(std::string_view message) {
    // With exceptions off, malformed text gives a discarded value, which fails the object test
    // below.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(message, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    const auto id = parsed.find("id");
    const auto name = parsed.find("name");
    const auto arguments = parsed.find("args");
    if (id == parsed.end() || !id->is_number_integer() || name == parsed.end() || !name->is_string() ||
        arguments == parsed.end() || !arguments->is_array())
        return std::nullopt;
    return BoundCall{id->get<std::int64_t>(), name->get<std::string>(), *arguments};
}

std::string settleScript(std::int64_t id, const std::optional<nlohmann::ordered_json>& result) {
    const std::string call = "window.__korvaneCalls && window.__korvaneCalls.settle(" + std::to_string(id);
    // A present result holding JSON null still resolves; only an empty optional rejects, as in
    // settle(7, false).
    return result ? call + ", true, " + compactJson(*result) + ")" : call + ", false)";
}

}  // namespace korvane::webview
