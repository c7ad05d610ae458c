#pragma once

// A fake WebView2 runtime inside the test program. The stand-in DLLs (a WebView2Loader.dll,
// and a runtime client EmbeddedBrowserWebView.dll found through the registry) hand every
// environment request on to it through the program's export `korvaneStandInStart`. It
// implements our declared interfaces far enough to record what a view asks of it, delivers
// its asynchronous answers through the thread's message loop like the real runtime, and lets
// a test play the browser's part: requests, navigations, new windows, page messages.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webview/win32/webview2.h"

namespace korvane::webview::testing {

// How a stand-in DLL was called.
struct EnvironmentStart {
    std::string via;  // "loader" or "runtime client"
    bool browserFolderGiven = false;
    std::wstring userDataFolder;
    bool optionsGiven = false;
    bool checkRunningInstance = false;  // runtime client only
    int runtimeType = -1;               // runtime client only
};

// An answer the view gave to a resource request.
struct ResourceAnswer {
    bool answered = false;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
};

struct RecordedBounds {
    LONG left, top, right, bottom;
};

class FakeRuntime {
public:
    // The one runtime of the test program, emptied by `reset`.
    static FakeRuntime& instance();
    void reset();

    // How the next start goes: the stand-in's own return value, and the result the
    // environment handler gets later.
    HRESULT startResult = S_OK;
    HRESULT environmentResult = S_OK;
    bool offersController2 = true;
    // While held, asynchronous answers wait until `releaseAnswers`.
    bool holdAnswers = false;
    void releaseAnswers();

    // Runs the thread's message loop until `done` or the time is up; true when done.
    static bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
    // Runs it for a while, for what must not happen.
    static void pumpFor(DWORD milliseconds);

    // What was asked, in order: "start", "controller", "script-added", "navigate",
    // "execute", "filter", "close", ... (see the .cpp for the texts).
    std::vector<std::string> calls;
    std::vector<EnvironmentStart> starts;
    HWND controllerParent = nullptr;
    std::vector<std::wstring> documentScripts;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> executedScripts;
    std::vector<std::wstring> resourceFilters;
    std::vector<RecordedBounds> bounds;
    std::optional<BOOL> visible;
    std::optional<BOOL> devToolsEnabled;
    std::optional<BOOL> contextMenusEnabled;
    std::optional<COREWEBVIEW2_COLOR> backgroundColor;
    bool closed = false;

    // True once a browser (controller and its web view) exists.
    bool browserReady() const;
    // The browser's own child window inside the view window, kept at the controller's bounds.
    HWND browserWindow() const;

    // Playing the browser. Each runs the view's handlers at once and reports what they did.
    ResourceAnswer request(const std::wstring& url);
    bool navigationCancelled(const std::wstring& url, bool inFrame = false);
    bool newWindowHandled(const std::wstring& url);
    // A message posted by a page at `source`; a null text is a message that is no string.
    void postMessage(const std::wstring& source, const wchar_t* text);

    // Objects of the fake that are still alive, and handlers it let go that were still
    // held by someone else.
    int liveObjects() const { return liveObjects_; }
    int handlersKeptAlive() const { return handlersKeptAlive_; }

    // Internal to the fake.
    void post(std::function<void()> answer);
    void objectCreated() { ++liveObjects_; }
    void objectDestroyed() { --liveObjects_; }
    void handlerReleased(bool keptAliveElsewhere) {
        if (keptAliveElsewhere) ++handlersKeptAlive_;
    }
    HRESULT start(const EnvironmentStart& start,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
    void setBrowser(class FakeController* controller, class FakeWebView* webView);

private:
    FakeRuntime() = default;
    void deliver(std::function<void()> answer);

    std::vector<std::function<void()>> held_;
    class FakeController* controller_ = nullptr;  // not owned
    class FakeWebView* webView_ = nullptr;        // not owned
    int liveObjects_ = 0;
    int handlersKeptAlive_ = 0;
};

}  // namespace korvane::webview::testing
