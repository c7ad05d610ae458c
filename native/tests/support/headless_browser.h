#pragma once

// A browser platform without a browser, for tests: its views keep what the faceplate hands
// them (options, bindings, evaluated scripts, parent window, visibility) and let a test act
// as the page; its timers tick only when the test lets time pass. Main thread only, like the
// real one.

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webview/browser_view.h"

namespace korvane::testing {

class HeadlessBrowser;

class HeadlessView : public webview::BrowserView {
public:
    HeadlessView(HeadlessBrowser& browser, webview::BrowserViewOptions options, bool hasWindow);
    ~HeadlessView() override;

    void* nativeWindow() const override;
    bool bind(const std::string& name, webview::BoundFunction function) override;
    void evaluateScript(const std::string& script) override;
    bool embedInto(void* parentWindow) override;
    void setVisible(bool visible) override;

    // As the page: calls a bound function with these arguments. Nothing when the call was
    // rejected; throws std::invalid_argument for a name that is not bound.
    std::optional<nlohmann::ordered_json> call(std::string_view name,
                                               const nlohmann::ordered_json& arguments);
    // What the view answers a request under its origin with.
    std::optional<webview::Resource> request(std::string_view path) const;

    const webview::BrowserViewOptions& options() const { return options_; }
    std::vector<std::string> boundNames() const;
    // Every script evaluated so far, in order; a test may clear it.
    std::vector<std::string> scripts;
    void* parent() const { return parent_; }
    bool visible() const { return visible_; }

private:
    HeadlessBrowser& browser_;
    webview::BrowserViewOptions options_;
    bool hasWindow_;
    std::vector<std::pair<std::string, webview::BoundFunction>> bindings_;
    void* parent_ = nullptr;
    bool visible_ = false;
};

class HeadlessBrowser : public webview::BrowserPlatform {
public:
    // False: views start without a native window, as when no browser runtime can be loaded.
    bool viewsGetWindows = true;

    std::unique_ptr<webview::BrowserView> createView(webview::BrowserViewOptions options) override;
    std::unique_ptr<webview::RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                                        std::function<bool()> tick) override;

    // Lets time pass on the message loop: each running timer ticks once for every whole
    // period that has gone by since it started or last ticked.
    void advance(std::chrono::milliseconds elapsed);

    // The view made last, while it lives; else null.
    HeadlessView* view() const { return views_.empty() ? nullptr : views_.back(); }
    int liveViews() const { return int(views_.size()); }
    int liveTimers() const { return int(timers_.size()); }
    // The periods of the running timers.
    std::vector<std::chrono::milliseconds> timerPeriods() const;

    // What happened to views and timers, in order: "view created", "timer started", "timer
    // stopped", "view destroyed".
    std::vector<std::string> lifecycle;

private:
    friend class HeadlessView;
    class Timer;

    std::vector<HeadlessView*> views_;
    std::vector<Timer*> timers_;
};

// The snapshot a refresh script hands to the page's kvnRefresh; nothing when the script is
// not such a call.
std::optional<nlohmann::ordered_json> refreshedSnapshot(const std::string& script);

}  // namespace korvane::testing
