/*
 * Stands in for a browser platform by recording what is done to its views and timers and by
 * ticking only when told to. Views and timers enter themselves in the browser's lists when
 * constructed and take themselves out again, while their owners hold them through unique_ptr. Both
 * keep a reference to the browser and write to its lifecycle log when destroyed, so the browser
 * must outlive them.
 */
#include "headless_browser.h"

#include <algorithm>
#include <stdexcept>

namespace korvane::testing {

class HeadlessBrowser::Timer : public webview::RepeatingTimer {
public:
    Timer(HeadlessBrowser& browser, std::chrono::milliseconds period, std::function<bool()> tick)
        : browser_(browser), period_(period), tick_(std::move(tick)) {
        browser_.timers_.push_back(this);
        browser_.lifecycle.emplace_back("timer started");
    }
    // The log entry marks destruction: a timer whose tick returned false has left the list
    // earlier, but "timer stopped" appears only here.
    ~Timer() override {
        stop();
        browser_.lifecycle.emplace_back("timer stopped");
    }

    std::chrono::milliseconds period() const { return period_; }

    // Time that does not fill a period is carried over in waited_. With a period of 30 ms, passing
    // 70 ms ticks twice and keeps 10 ms, so another 20 ms brings the next tick.
    void pass(std::chrono::milliseconds elapsed) {
        waited_ += elapsed;
        // A period of zero would tick forever; it ticks once per call instead.
        const std::chrono::milliseconds step = std::max(period_, std::chrono::milliseconds(1));
        while (running_ && waited_ >= step) {
            waited_ -= step;
            if (!tick_()) stop();
        }
    }

private:
    // Runs at most once in effect, so the destructor can call it again after a tick has ended the
    // timer.
    void stop() {
        if (!running_) return;
        running_ = false;
        std::erase(browser_.timers_, this);
    }

    HeadlessBrowser& browser_;
    std::chrono::milliseconds period_;
    std::function<bool()> tick_;
    std::chrono::milliseconds waited_{0};
    bool running_ = true;
};

HeadlessView::HeadlessView(HeadlessBrowser& browser, webview::BrowserViewOptions options,
                           bool hasWindow)
    : browser_(browser), options_(std::move(options)), hasWindow_(hasWindow) {
    browser_.views_.push_back(this);
    browser_.lifecycle.emplace_back("view created");
}

HeadlessView::~HeadlessView() {
    std::erase(browser_.views_, this);
    browser_.lifecycle.emplace_back("view destroyed");
}

// Any address that is not null stands for the window.
void* HeadlessView::nativeWindow() const { return hasWindow_ ? const_cast<HeadlessView*>(this) : nullptr; }

// Names are not checked for duplicates; call() searches from the front, so the first binding of a
// name is the one that answers.
bool HeadlessView::bind(const std::string& name, webview::BoundFunction function) {
    if (!hasWindow_) return false;
    bindings_.emplace_back(name, std::move(function));
    return true;
}

void HeadlessView::evaluateScript(const std::string& script) {
    if (hasWindow_) scripts.push_back(script);
}

bool HeadlessView::embedInto(void* parentWindow) {
    if (!hasWindow_) return false;
    parent_ = parentWindow;
    visible_ = true;
    return true;
}

void HeadlessView::setVisible(bool visible) {
    if (hasWindow_) visible_ = visible;
}

std::optional<nlohmann::ordered_json> HeadlessView::call(std::string_view name,
                                                         const nlohmann::ordered_json& arguments) {
    for (auto& [bound, function] : bindings_)
        if (bound == name) return function(arguments);
    throw std::invalid_argument("not bound: " + std::string(name));
}

std::optional<webview::Resource> HeadlessView::request(std::string_view path) const {
    if (!hasWindow_ || !options_.fetchResource) return std::nullopt;
    return options_.fetchResource(path);
}

std::vector<std::string> HeadlessView::boundNames() const {
    std::vector<std::string> names;
    for (const auto& binding : bindings_) names.push_back(binding.first);
    return names;
}

std::unique_ptr<webview::BrowserView> HeadlessBrowser::createView(
    webview::BrowserViewOptions options) {
    return std::make_unique<HeadlessView>(*this, std::move(options), viewsGetWindows);
}

std::unique_ptr<webview::RepeatingTimer> HeadlessBrowser::startTimer(
    std::chrono::milliseconds period, std::function<bool()> tick) {
    return std::make_unique<Timer>(*this, period, std::move(tick));
}

void HeadlessBrowser::advance(std::chrono::milliseconds elapsed) {
    // A tick may stop timers, its own or others: only those still running go on.
    const std::vector<Timer*> running = timers_;
    for (Timer* timer : running)
        if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end()) timer->pass(elapsed);
}

std::vector<std::chrono::milliseconds> HeadlessBrowser::timerPeriods() const {
    std::vector<std::chrono::milliseconds> periods;
    for (const Timer* timer : timers_) periods.push_back(timer->period());
    return periods;
}

std::optional<nlohmann::ordered_json> refreshedSnapshot(const std::string& script) {
    constexpr std::string_view kPrefix = "window.kvnRefresh && window.kvnRefresh(";
    // The prefix ends in "(", so a script that also ends in ")" is at least one character longer
    // and the length computed below cannot wrap around.
    if (!script.starts_with(kPrefix) || !script.ends_with(")")) return std::nullopt;
    // Keeps what lies between the parentheses: the prefix has 39 characters, so a 47-character
    // script yields 47 - 39 - 1 = 7 characters of JSON.
    const std::string json = script.substr(kPrefix.size(), script.size() - kPrefix.size() - 1);
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is tested
    // next.
    nlohmann::ordered_json snapshot = nlohmann::ordered_json::parse(json, nullptr, false);
    if (snapshot.is_discarded()) return std::nullopt;
    return snapshot;
}

}  // namespace korvane::testing
