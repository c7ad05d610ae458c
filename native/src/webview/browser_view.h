#pragma once

// The browser-view layer: what the faceplate needs of an embedded browser, under our own names.
// The faceplate code talks only to these interfaces; each platform supplies one
// implementation (WebView2 on Windows, a headless one for tests). Everything here runs on the
// thread that owns the host's message loop (the host's main thread).

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::webview {

// One served file: its bytes (a copy the view owns) and its MIME type.
struct Resource {
    std::vector<std::uint8_t> bytes;
    std::string mimeType;
};

// Every served file is answered with status 200 "OK", the header "Content-Type: " followed by
// its MIME type, and these two: nothing is cached, so every load of the faceplate reads the
// files afresh, and any origin may read them.
inline constexpr std::pair<std::string_view, std::string_view> kServedFileHeaders[] = {
    {"Cache-Control", "no-store"},
    {"Access-Control-Allow-Origin", "*"},
};

// Answers a request under the view's own origin. `path` is the URL's path with its query and
// fragment, beginning with "/". No resource means 404 "Not Found".
using FetchResource = std::function<std::optional<Resource>(std::string_view path)>;

// Asked about every navigation that leaves the view's origin and every new-window request;
// true lets it happen.
using RequestFilter = std::function<bool(std::string_view url)>;

struct BrowserViewOptions {
    bool enableDeveloperTools = false;
    std::string customUserAgent;  // empty: the browser's own
    bool transparentBackground = false;
    FetchResource fetchResource;
    RequestFilter acceptRequest;
};

// A bound function receives the call's argument array and returns the value its promise
// resolves with; no value rejects the promise. Objects keep their members in the order they
// were made.
using BoundFunction =
    std::function<std::optional<nlohmann::ordered_json>(const nlohmann::ordered_json& arguments)>;

class BrowserView {
public:
    virtual ~BrowserView() = default;

    // The platform window the view draws into, or null when the view could not start (no
    // browser runtime loader, no window). Without it every other operation does nothing.
    virtual void* nativeWindow() const = 0;

    // Makes `name` a global function of every document loaded from now on, defined before the
    // document's own scripts run. Calls reach `function` in the order the page made them.
    // False when the view has no native window.
    virtual bool bind(const std::string& name, BoundFunction function) = 0;

    // Runs script in the current document without waiting for it; errors are ignored.
    virtual void evaluateScript(const std::string& script) = 0;

    // Makes the view's window a visible child filling the parent window's client area.
    // False when the view has no native window.
    virtual bool embedInto(void* parentWindow) = 0;

    virtual void setVisible(bool visible) = 0;
};

// Calls `tick` every `period` on the message loop of the thread that started it, for as long
// as the timer exists and `tick` answers true.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

// What a platform offers the faceplate. Tests pass their own.
class BrowserPlatform {
public:
    virtual ~BrowserPlatform() = default;
    virtual std::unique_ptr<BrowserView> createView(BrowserViewOptions options) = 0;
    virtual std::unique_ptr<RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                                       std::function<bool()> tick) = 0;
};

}  // namespace korvane::webview
