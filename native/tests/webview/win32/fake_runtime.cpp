/*
 * Plays the WebView2 runtime for a view under test: the exported start function passes a request
 * to the one FakeRuntime, which answers with a fake environment, from which the view gets a fake
 * controller and its web view. Calls made on those fakes are recorded in FakeRuntime's public
 * fields, where a test reads them. Asynchronous answers are queued and run one per window message,
 * so they happen only while the thread pumps messages. In the other direction, a test raises an
 * event through FakeRuntime, which runs the registered handlers at once with a fake args object
 * and reads back what they set.
 */
#include "fake_runtime.h"

#include <objbase.h>

#include <cstring>
#include <deque>
#include <utility>

#include "stand_in_hook.h"
#include "win32/com_object.h"

namespace korvane::webview::testing {
namespace {

FakeRuntime& runtime() { return FakeRuntime::instance(); }

// The caller owns the copy. It comes from CoTaskMemAlloc because callers of COM getters free such
// strings with CoTaskMemFree. The + 1 takes in the terminating null: 3 characters need 4 * 2 = 8
// bytes.
LPWSTR taskMemCopy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
}

// A fake object of the runtime, counted while it lives so that a test sees what a view did
// not release.
template <typename Interface, const IID& kInterfaceId>
class Fake : public win32::ComObject<Interface, kInterfaceId> {
public:
    // The count follows construction and destruction, not references, so an object with one leaked
    // reference and one with five each show as one live object.
    Fake() { runtime().objectCreated(); }

protected:
    ~Fake() override { runtime().objectDestroyed(); }
};

// A view's handler held by the fake until it is removed or the browser closes. When the fake
// lets go of its last registration of it, no one else should hold it any more.
void releaseHandler(IUnknown* handler, ULONG otherRegistrations) {
    // Release returns the references that are left. Up to otherRegistrations of them belong to the
    // fake's own remaining registrations; more means someone else holds the handler. With one
    // other registration, a result of 1 is expected and 2 is counted as kept alive.
    runtime().handlerReleased(handler->Release() > otherRegistrations);
}

// Keeps the answer in plain form: CreateWebResourceResponse fills it in, and
// FakeResourceArgs::answer reads it back through a downcast.
class FakeResponse final : public Fake<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
public:
    ResourceAnswer answer;
};

class FakeRequest final : public Fake<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
public:
    explicit FakeRequest(std::wstring url) : url_(std::move(url)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = taskMemCopy(url_);
        return S_OK;
    }

private:
    std::wstring url_;
};

class FakeResourceArgs final
    : public Fake<ICoreWebView2WebResourceRequestedEventArgs, IID_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit FakeResourceArgs(std::wstring url) : url_(std::move(url)) {}
    ~FakeResourceArgs() override {
        if (response_ != nullptr) response_->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        *request = new FakeRequest(url_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        // The new response is retained before the old one is released, so setting the same object
        // twice cannot destroy it in between. A null response takes back an earlier one.
        if (response != nullptr) response->AddRef();
        if (response_ != nullptr) response_->Release();
        response_ = response;
        return S_OK;
    }
    // Every response comes from the fake environment.
    ResourceAnswer answer() const {
        // With no response set, the default value goes back with answered false, which tells a
        // test that the view stayed silent.
        return response_ != nullptr ? static_cast<FakeResponse*>(response_)->answer : ResourceAnswer{};
    }

private:
    std::wstring url_;
    ICoreWebView2WebResourceResponse* response_ = nullptr;
};

class FakeNavigationArgs final
    : public Fake<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit FakeNavigationArgs(std::wstring url) : url_(std::move(url)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = taskMemCopy(url_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        // BOOL is an int, so any non-zero value counts as true. When several handlers set it, the
        // last call wins.
        cancelled = cancel != FALSE;
        return S_OK;
    }
    bool cancelled = false;

private:
    std::wstring url_;
};

class FakeNewWindowArgs final
    : public Fake<ICoreWebView2NewWindowRequestedEventArgs, IID_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit FakeNewWindowArgs(std::wstring url) : url_(std::move(url)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = taskMemCopy(url_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        this->handled = handled != FALSE;
        return S_OK;
    }
    bool handled = false;

private:
    std::wstring url_;
};

class FakeMessageArgs final
    : public Fake<ICoreWebView2WebMessageReceivedEventArgs, IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // A null text becomes an empty optional, which is kept apart from an empty string: L"" still
    // reads back as a string, while null makes TryGetWebMessageAsString fail.
    FakeMessageArgs(std::wstring source, const wchar_t* text)
        : source_(std::move(source)), text_(text != nullptr ? std::optional<std::wstring>(text) : std::nullopt) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = taskMemCopy(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
        if (!text_) {
            *message = nullptr;
            return E_INVALIDARG;
        }
        *message = taskMemCopy(*text_);
        return S_OK;
    }

private:
    std::wstring source_;
    std::optional<std::wstring> text_;
};

// Holds no state of its own. The values go straight to FakeRuntime and outlive this object, so
// get_Settings can hand out a new one on each call.
class FakeSettings final : public Fake<ICoreWebView2Settings, IID_ICoreWebView2Settings> {
public:
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
        runtime().devToolsEnabled = enabled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
        runtime().contextMenusEnabled = enabled;
        return S_OK;
    }
};

// Tags a registration with its event, since all kinds share one list in FakeWebView. The kind also
// fixes which handler interface raise may cast to; Navigation and FrameNavigation use the same
// one.
enum class EventKind { Navigation, FrameNavigation, NewWindow, Message, Resource };

}  // namespace

// Stands outside the unnamed namespace because the header declares FakeWebView and FakeController
// in korvane::webview::testing; inside it they would be different types.
class FakeWebView final : public Fake<ICoreWebView2, IID_ICoreWebView2> {
public:
    // Lets go of handlers that are still registered when the last reference goes. Once Close has
    // emptied the list, this does nothing.
    ~FakeWebView() override { releaseAllHandlers(); }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = new FakeSettings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        runtime().calls.push_back("navigate");
        runtime().navigations.push_back(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add(EventKind::Navigation, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        return remove(EventKind::Navigation, token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        return add(EventKind::FrameNavigation, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
        return remove(EventKind::FrameNavigation, token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        runtime().calls.push_back("add-script");
        runtime().documentScripts.push_back(script);
        // This reference keeps the handler alive until the posted answer has run, as the caller
        // may drop its own once this call returns.
        handler->AddRef();
        runtime().post([handler] {
            // Recorded before the handler runs, so in calls it comes ahead of whatever the handler
            // goes on to ask for, such as "navigate".
            runtime().calls.push_back("script-added");
            handler->Invoke(S_OK, L"script");
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        runtime().calls.push_back("execute");
        runtime().executedScripts.push_back(script);
        // The handler is optional; without one the script is recorded and nothing is posted. With
        // one, the result is the JSON text null whatever the script was.
        if (handler != nullptr) {
            handler->AddRef();
            runtime().post([handler] {
                handler->Invoke(S_OK, L"null");
                handler->Release();
            });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add(EventKind::Message, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
        return remove(EventKind::Message, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return add(EventKind::NewWindow, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
        return remove(EventKind::NewWindow, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return add(EventKind::Resource, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        return remove(EventKind::Resource, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        runtime().calls.push_back("filter");
        // Pattern and context are joined by a space so that a test compares both as one string:
        // the pattern L"x*" with context 0 is stored as L"x* 0".
        runtime().resourceFilters.push_back(std::wstring(uri) + L" " + std::to_wstring(int(context)));
        return S_OK;
    }

    // Playing the browser: every handler of the kind, in the order added.
    template <typename Handler, typename Args>
    void raise(EventKind kind, Args* args) {
        // Handler must be the interface that was registered for this kind, since the cast is
        // unchecked. The loop runs over a copy of the list, so a handler that registers another
        // one does not disturb it, and the new one is first called at the next raise.
        for (const Registration& registration : handlersOf(kind))
            static_cast<Handler*>(registration.handler)->Invoke(this, args);
    }

    void releaseAllHandlers() {
        // The list is emptied before any handler is released, so a remove call made from a
        // handler's destructor finds no entry instead of changing a list that is being walked.
        const std::vector<Registration> released = std::exchange(registrations_, {});
        for (auto it = released.begin(); it != released.end(); ++it) {
            ULONG later = 0;
            // Counts the references this loop has yet to give back for the same handler. One
            // registered three times gets 2, 1 and 0, so only a reference beyond those is
            // reported.
            for (auto other = it + 1; other != released.end(); ++other) later += other->handler == it->handler;
            releaseHandler(it->handler, later);
        }
    }

private:
    // Each entry in the list owns one reference to its handler, taken by add and given back
    // through releaseHandler. The copies made by handlersOf own none.
    struct Registration {
        EventKind kind;
        INT64 token;
        IUnknown* handler;
    };

    HRESULT add(EventKind kind, IUnknown* handler, EventRegistrationToken* token) {
        handler->AddRef();
        // Tokens count up from 1 across all kinds and are not reused, so 0 names no registration.
        registrations_.push_back({kind, ++lastToken_, handler});
        if (token != nullptr) token->value = lastToken_;
        return S_OK;
    }
    HRESULT remove(EventKind kind, EventRegistrationToken token) {
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            // Kind and token must both match: a token from one event given to another event's
            // remove function ends in E_INVALIDARG.
            if (it->kind == kind && it->token == token.value) {
                // The pointer is read out first because erase invalidates the iterator. The others
                // are counted after the erase, so the removed entry is not among them.
                IUnknown* handler = it->handler;
                registrations_.erase(it);
                ULONG others = 0;
                for (const Registration& registration : registrations_) others += registration.handler == handler;
                releaseHandler(handler, others);
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    std::vector<Registration> handlersOf(EventKind kind) const {
        std::vector<Registration> matching;
        for (const Registration& registration : registrations_)
            if (registration.kind == kind) matching.push_back(registration);
        return matching;
    }

    std::vector<Registration> registrations_;
    INT64 lastToken_ = 0;
};

class FakeController final : public Fake<ICoreWebView2Controller2, IID_ICoreWebView2Controller> {
public:
    // An empty STATIC child of parent stands for the browser's own window until put_Bounds gives
    // it a size. The controller keeps the reference the web view is created with.
    explicit FakeController(HWND parent)
        : browserWindow_(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                         GetModuleHandleW(nullptr), nullptr)),
          webView_(new FakeWebView) {
        runtime().setBrowser(this, webView_);
    }
    ~FakeController() override {
        // FakeRuntime holds plain pointers, so they are cleared before the web view can go. Events
        // raised afterwards find no browser and return their defaults.
        runtime().setBrowser(nullptr, nullptr);
        // Close, or the destruction of the parent window, may already have destroyed this window.
        if (IsWindow(browserWindow_)) DestroyWindow(browserWindow_);
        webView_->Release();
    }

    HWND browserWindow() const { return browserWindow_; }
    FakeWebView* webView() const { return webView_; }

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
        runtime().visible = isVisible;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        runtime().bounds.push_back({bounds.left, bounds.top, bounds.right, bounds.bottom});
        // RECT holds edges while MoveWindow takes a size: left 10 and right 110 give a width of
        // 100.
        MoveWindow(browserWindow_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                   TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
        runtime().calls.push_back("focus");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        runtime().calls.push_back("parent-moved");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        runtime().calls.push_back("close");
        runtime().closed = true;
        // Handlers are let go at Close and not at the last Release, so one that is still held
        // elsewhere at this moment is counted. The controller itself lives on, and browserReady
        // stays true until its destructor runs.
        webView_->releaseAllHandlers();
        DestroyWindow(browserWindow_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override {
        // Unlike get_Settings, this returns the same object each time, so the caller gets a
        // reference of its own to release.
        webView_->AddRef();
        *webView = webView_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
        runtime().backgroundColor = color;
        return S_OK;
    }

protected:
    // The base is given the ID of ICoreWebView2Controller. The newer ID is answered only while
    // offersController2 is set, which lets a test play a runtime without
    // put_DefaultBackgroundColor. The flag is read at each query, not when the controller is
    // created.
    bool answers(REFIID id) const override {
        return Fake::answers(id) || (IsEqualIID(id, IID_ICoreWebView2Controller2) && runtime().offersController2);
    }

private:
    HWND browserWindow_;
    FakeWebView* webView_;
};

namespace {

class FakeEnvironment final : public Fake<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        runtime().calls.push_back("controller");
        runtime().controllerParent = parent;
        handler->AddRef();
        // The controller is created inside the answer, so no browser exists yet when this call
        // returns. The handler must take its own reference: the one held here is dropped right
        // after Invoke, and without another the controller and its window are gone again.
        runtime().post([parent, handler] {
            auto* controller = new FakeController(parent);
            handler->Invoke(S_OK, controller);
            controller->Release();
            handler->Release();
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        auto* fake = new FakeResponse;
        fake->answer.answered = true;
        fake->answer.status = statusCode;
        fake->answer.reason = reasonPhrase != nullptr ? reasonPhrase : L"";
        fake->answer.headers = headers != nullptr ? headers : L"";
        if (content != nullptr) {
            char buffer[4096];
            ULONG read = 0;
            // The stream is drained here, from its current position, until a read fails or brings
            // nothing. With full reads, 5000 bytes arrive as 4096 and 904, and an empty read ends
            // the loop. Appending by length keeps zero bytes in the body.
            while (SUCCEEDED(content->Read(buffer, sizeof(buffer), &read)) && read > 0)
                fake->answer.body.append(buffer, read);
        }
        *response = fake;
        return S_OK;
    }
};

// Runs the fake's answers one per posted message, in order.
constexpr wchar_t kDispatcherClass[] = L"KorvaneFakeRuntimeDispatcher";
// Windows leaves the messages from WM_APP up to applications, so this number does not clash with a
// system message.
constexpr UINT kAnswerMessage = WM_APP + 1;
std::deque<std::function<void()>> posted;

LRESULT CALLBACK dispatcherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kAnswerMessage) return DefWindowProcW(window, message, wParam, lParam);
    // After a reset, messages for dropped answers may still be pending. They find the queue empty,
    // or run a newer answer a little early but still in order.
    if (!posted.empty()) {
        // The answer is taken off the queue before it runs, because it may post more answers or
        // pump messages and so enter this procedure again.
        std::function<void()> answer = std::move(posted.front());
        posted.pop_front();
        answer();
    }
    return 0;
}

// Created at first use and then kept. Windows delivers a window's messages on the thread that
// created it, so the first answer has to be posted from the thread that pumps. HWND_MESSAGE makes
// it a message-only window, which is not visible.
HWND dispatcher() {
    static HWND window = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = dispatcherProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kDispatcherClass;
        RegisterClassExW(&windowClass);
        return CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

}  // namespace

FakeRuntime& FakeRuntime::instance() {
    static FakeRuntime fake;
    return fake;
}

void FakeRuntime::reset() {
    held_.clear();
    // This queue lives outside the object, so the assignment below would not empty it.
    posted.clear();
    // Objects from before the reset may still be alive. With 2 of them, a count put back to 0
    // would end at -2 once they are destroyed; keeping it also leaves them visible to the next
    // check.
    const int live = liveObjects_;
    *this = FakeRuntime();
    liveObjects_ = live;
}

void FakeRuntime::post(std::function<void()> answer) {
    // The flag is looked at when an answer is posted. Held ones have no window message yet, so
    // pumping does not run them, while an answer that was already delivered runs even if the flag
    // is set afterwards.
    if (holdAnswers) {
        held_.push_back(std::move(answer));
        return;
    }
    deliver(std::move(answer));
}

void FakeRuntime::deliver(std::function<void()> answer) {
    posted.push_back(std::move(answer));
    PostMessageW(dispatcher(), kAnswerMessage, 0, 0);
}

void FakeRuntime::releaseAnswers() {
    // Cleared first, so that later answers go straight through. The held ones keep their order and
    // are only queued here; they run when the thread next pumps.
    holdAnswers = false;
    for (auto& answer : std::exchange(held_, {})) deliver(std::move(answer));
}

bool FakeRuntime::pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        // The queue is drained before done is asked, so done sees the effect of the pending
        // answers. It is asked at least once, even with a timeout of 0.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Wakes for new input or after 10 ms, so a condition that depends on time alone is asked
        // again without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void FakeRuntime::pumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // The passing of time is the condition itself. The extra 1000 ms keep pumpUntil's own limit
    // from ending the wait first.
    pumpUntil([&] { return GetTickCount() - start >= milliseconds; }, milliseconds + 1000);
}

HRESULT FakeRuntime::start(const EnvironmentStart& start,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    calls.push_back("start");
    starts.push_back(start);
    // Stands for a start call that fails by itself: the attempt is recorded, but the handler is
    // neither retained nor called.
    if (FAILED(startResult)) return startResult;
    handler->AddRef();
    // environmentResult is copied now, so changing it later affects later starts and not this
    // answer.
    post([handler, result = environmentResult] {
        if (SUCCEEDED(result)) {
            auto* environment = new FakeEnvironment;
            handler->Invoke(S_OK, environment);
            environment->Release();
        } else {
            handler->Invoke(result, nullptr);
        }
        handler->Release();
    });
    return S_OK;
}

void FakeRuntime::setBrowser(FakeController* controller, FakeWebView* webView) {
    controller_ = controller;
    webView_ = webView;
}

bool FakeRuntime::browserReady() const { return controller_ != nullptr; }

HWND FakeRuntime::browserWindow() const { return controller_ != nullptr ? controller_->browserWindow() : nullptr; }

// Goes to the handlers whatever filters were recorded; whether a filter covers the url has to be
// checked in resourceFilters.
ResourceAnswer FakeRuntime::request(const std::wstring& url) {
    if (webView_ == nullptr) return {};
    auto* args = new FakeResourceArgs(url);
    webView_->raise<ICoreWebView2WebResourceRequestedEventHandler>(EventKind::Resource, args);
    // Copied out before Release, which may destroy the args object. Args that a handler retained
    // live on and show in liveObjects.
    const ResourceAnswer answer = args->answer();
    args->Release();
    return answer;
}

// False also comes back when there is no browser, so a test that expects an allowed navigation
// needs browserReady to tell the two apart.
bool FakeRuntime::navigationCancelled(const std::wstring& url, bool inFrame) {
    if (webView_ == nullptr) return false;
    auto* args = new FakeNavigationArgs(url);
    webView_->raise<ICoreWebView2NavigationStartingEventHandler>(
        inFrame ? EventKind::FrameNavigation : EventKind::Navigation, args);
    const bool cancelled = args->cancelled;
    args->Release();
    return cancelled;
}

bool FakeRuntime::newWindowHandled(const std::wstring& url) {
    if (webView_ == nullptr) return false;
    auto* args = new FakeNewWindowArgs(url);
    webView_->raise<ICoreWebView2NewWindowRequestedEventHandler>(EventKind::NewWindow, args);
    const bool handled = args->handled;
    args->Release();
    return handled;
}

// A message has no answer to read back, so a test looks at its effects, such as executedScripts.
void FakeRuntime::postMessage(const std::wstring& source, const wchar_t* text) {
    if (webView_ == nullptr) return;
    auto* args = new FakeMessageArgs(source, text);
    webView_->raise<ICoreWebView2WebMessageReceivedEventHandler>(EventKind::Message, args);
    args->Release();
}

}  // namespace korvane::webview::testing

// What the stand-in DLLs call.
extern "C" __declspec(dllexport) HRESULT korvaneStandInStart(
    const char* via, bool browserFolderGiven, PCWSTR userDataFolder, bool optionsGiven, bool checkRunningInstance,
    int runtimeType, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using korvane::webview::testing::FakeRuntime;
    // A null folder becomes an empty string, because std::wstring cannot be built from a null
    // pointer.
    return FakeRuntime::instance().start({via, browserFolderGiven, userDataFolder != nullptr ? userDataFolder : L"",
                                          optionsGiven, checkRunningInstance, runtimeType},
                                         handler);
}
// With C linkage the exported name says nothing about the parameters, so a signature that drifts
// from the hook type is caught here, at compile time.
static_assert(std::is_same_v<decltype(&korvaneStandInStart), StandInHook>);
