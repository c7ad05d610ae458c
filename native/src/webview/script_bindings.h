#pragma once

// How a page calls the native side through a browser that only carries string messages
// (WebView2's window.chrome.webview.postMessage): a script defines each bound function as a
// global that posts {"id", "name", "args"} as JSON text and returns a promise; the native side
// runs the function and settles that promise by evaluating a script with the call's id.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::webview {

// The document-created script that makes `name` a global function. The first such script in
// a document also installs the table of calls waiting for their answer.
std::string bindingScript(const std::string& name);

struct BoundCall {
    std::int64_t id = 0;
    std::string name;
    nlohmann::ordered_json arguments;  // always an array
};

// A message posted by a binding script, or nothing for any other text.
std::optional<BoundCall> parseBoundCall(std::string_view message);

// The script that resolves call `id` with `result`, or rejects it, without a reason, when
// there is no result. Text that is not valid UTF-8 in the result arrives as U+FFFD.
std::string settleScript(std::int64_t id, const std::optional<nlohmann::ordered_json>& result);

}  // namespace korvane::webview
