#pragma once

// The browser view on Windows: a window of our own that WebView2's controller draws into.
//
// Construction creates the window as a hidden 400 x 400 top-level pop-up and asks WebView2
// for an environment; the environment, the controller and the browser then come up
// asynchronously on this thread's message loop. When the browser is ready the view installs
// its bindings as document-created scripts, waits until the browser confirms them, and
// navigates to the root of its own origin, whose every request it answers from the fetch
// function. Without WebView2, or without a window, the view has no native side at all; a
// start that fails later leaves the window empty.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "webview/browser_view.h"
#include "webview/win32/com_handler.h"
#include "webview/win32/runtime_search.h"
#include "webview/win32/webview2.h"
#include "win32/com_ptr.h"

namespace korvane::webview {

// The virtual origin. Chromium treats every *.localhost name as the loopback address and
// never asks a name server, and every request under it is answered here.
inline constexpr wchar_t kOriginRoot[] = L"https://korvane.localhost/";

class WebView2View final : public BrowserView {
public:
    // `start` may be empty (no WebView2 found): the view then has no native window.
    WebView2View(BrowserViewOptions options, const StartEnvironment& start);
    ~WebView2View() override;

    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;

    void* nativeWindow() const override { return window_; }
    bool bind(const std::string& name, BoundFunction function) override;
    void evaluateScript(const std::string& script) override;
    bool embedInto(void* parentWindow) override;
    void setVisible(bool visible) override;

private:
    // Every handler given to the runtime, so that the view can detach them when it goes.
    class HandlerList {
    public:
        HandlerList() = default;
        HandlerList(const HandlerList&) = delete;
        HandlerList& operator=(const HandlerList&) = delete;
        ~HandlerList() { detachAll(); }

        template <typename Handler, typename Function>
        Handler* make(Function function) {
            Handler* handler = Handler::create(std::move(function));
            entries_.push_back({handler, [](IUnknown* h) { static_cast<Handler*>(h)->detach(); }});
            return handler;
        }
        void detachAll();

    private:
        struct Entry {
            IUnknown* handler;  // our reference
            void (*detach)(IUnknown*);
        };
        std::vector<Entry> entries_;
    };

    using RemoveHandler = HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(EventRegistrationToken);
    struct Registration {
        RemoveHandler remove;
        EventRegistrationToken token;
    };

    // Adds an event handler, to be removed again when the view goes.
    template <typename Handler>
    void subscribe(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                   RemoveHandler remove, std::type_identity_t<Handler>* handler) {
        EventRegistrationToken token{};
        if (SUCCEEDED((webView_.get()->*add)(handler, &token))) registrations_.push_back({remove, token});
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HRESULT environmentCreated(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT controllerCreated(HRESULT result, ICoreWebView2Controller* controller);
    void applySettings();
    void addEventHandlers();
    void installBinding(const std::string& name);
    void navigateOnceBindingsAreIn();
    void fitContentToWindow();

    HRESULT answerResourceRequest(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT checkNavigation(ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT checkNewWindow(ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT runBoundCall(ICoreWebView2WebMessageReceivedEventArgs* args);
    bool requestAccepted(const wchar_t* url) const;
    void executeScript(const std::string& script);

    BrowserViewOptions options_;
    std::vector<std::pair<std::string, BoundFunction>> bindings_;  // in the order bound
    HWND window_ = nullptr;
    bool comInitialized_ = false;
    HandlerList handlers_;
    ICoreWebView2ExecuteScriptCompletedHandler* scriptCompleted_ = nullptr;  // in handlers_
    win32::ComPtr<ICoreWebView2Environment> environment_;
    win32::ComPtr<ICoreWebView2Controller> controller_;
    win32::ComPtr<ICoreWebView2> webView_;
    std::vector<Registration> registrations_;
    int bindingsBeingInstalled_ = 0;
    bool navigated_ = false;
};

}  // namespace korvane::webview
