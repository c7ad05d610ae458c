/*
 * Brings up a WebView2 browser in a window of its own through a chain of completions: the
 * constructor starts the environment, whose completion asks for a controller, whose completion
 * sets up settings, events and bindings. The first page is loaded only when no binding script is
 * still outstanding. From then on browser events drive the view: requests under the origin are
 * answered from options_.fetchResource, navigations elsewhere and new windows are put to
 * options_.acceptRequest, and messages from the origin's pages run bound functions. A null
 * window_, controller_ or webView_ tells the other methods how far the start has come.
 */
#include "webview/win32/webview2_view.h"

#include <shlwapi.h>

#include <climits>
#include <optional>
#include <string_view>

#include "webview/script_bindings.h"
#include "webview/win32/browser_profile.h"
#include "webview/win32/starts_with_ignoring_ascii_case.h"
#include "webview/win32/this_module.h"
#include "webview/win32/window_class.h"
#include "win32/co_task_memory.h"
#include "win32/utf16.h"

namespace korvane::webview {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneBrowserView";
constexpr int kInitialSize = 400;  // pixels, until the host gives the view its place
// What embedding keeps of the view window's style: everything but WS_POPUP, WS_CHILD,
// WS_VISIBLE, WS_BORDER, WS_DLGFRAME, WS_SYSMENU and WS_THICKFRAME.
constexpr LONG_PTR kEmbeddedStyleMask = 0x2F33FFFF;

using EnvironmentHandler = ComHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                      HRESULT, ICoreWebView2Environment*>;
using ControllerHandler = ComHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>;
using ScriptAddedHandler = ComHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                      HRESULT, LPCWSTR>;
using ScriptCompletedHandler = ComHandler<ICoreWebView2ExecuteScriptCompletedHandler,
                                          IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using ResourceHandler = ComHandler<ICoreWebView2WebResourceRequestedEventHandler,
                                   IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationHandler = ComHandler<ICoreWebView2NavigationStartingEventHandler,
                                     IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                     ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowHandler = ComHandler<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using MessageHandler = ComHandler<ICoreWebView2WebMessageReceivedEventHandler,
                                  IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                  ICoreWebView2WebMessageReceivedEventArgs*>;

// The root ends in a slash, so a longer host name that begins the same way, or the same host with
// a port, does not match.
bool isOnOrigin(std::wstring_view url) { return startsWithIgnoringAsciiCase(url, kOriginRoot); }

// The path of a URL under the origin, with its query and fragment, beginning with "/".
std::optional<std::string> pathOnOrigin(std::wstring_view url) {
    if (!isOnOrigin(url)) return std::nullopt;
    // The view's size leaves out the terminating null, so this is 26. Cutting at 25 keeps the
    // root's own slash: the root followed by "a.js?v=1" gives "/a.js?v=1", and the root alone
    // gives "/".
    constexpr std::size_t kRootLength = std::wstring_view(kOriginRoot).size();
    return win32::toUtf8(url.substr(kRootLength - 1));
}

}  // namespace

// Gives up only the view's own references; the runtime may hold others, so a handler can outlive
// this call. Detaching comes before Release, which may delete the handler.
void WebView2View::HandlerList::detachAll() {
    for (const Entry& entry : entries_) {
        entry.detach(entry.handler);
        entry.handler->Release();
    }
    // Emptying the list makes a second call harmless: the view's destructor calls this early, and
    // the list's own destructor calls it again.
    entries_.clear();
}

WebView2View::WebView2View(BrowserViewOptions options, const StartEnvironment& start)
    : options_(std::move(options)) {
    if (!start) return;
    registerWindowClass(kWindowClass, &WebView2View::windowProcedure);
    // Passing `this` as the last argument lets windowProcedure find the view from WM_NCCREATE on.
    // Messages sent during creation already reach it, but controller_ is still null then, so they
    // get the default treatment.
    window_ = CreateWindowExW(0, kWindowClass, L"Korvane", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                              kInitialSize, kInitialSize, nullptr, nullptr, thisModule(), this);
    if (window_ == nullptr) return;

    // WebView2 wants a single-threaded apartment; a host's main thread normally has one
    // already, and then this only counts one more user of it.
    comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    // Whatever fails from here on leaves the window empty.
    const std::optional<std::wstring> profile = browserProfileFolder();
    if (!profile) return;
    // The list owns the handler from here, so it is released with the view even if the completion
    // never comes.
    auto* handler = handlers_.make<EnvironmentHandler>(
        [this](HRESULT result, ICoreWebView2Environment* environment) {
            return environmentCreated(result, environment);
        });
    start(profile->c_str(), handler);
}

// The order matters. Callbacks are cut off first, event registrations are removed while webView_
// is still there to take the calls, and the controller is closed before its window is destroyed.
// The interface pointers are dropped before COM is uninitialized.
WebView2View::~WebView2View() {
    // A runtime object may still call a handler after this; detached, it does nothing.
    handlers_.detachAll();
    if (webView_) {
        for (const Registration& registration : registrations_)
            (webView_.get()->*registration.remove)(registration.token);
    }
    if (controller_) controller_->Close();
    webView_.reset();
    controller_.reset();
    environment_.reset();
    if (window_ != nullptr) destroyWindowOfClass(window_, kWindowClass);
    // Balances CoInitializeEx only where it succeeded. S_FALSE, for a thread already in such an
    // apartment, counts as success and needs its call here; a thread in the other apartment model
    // makes it fail, and then there is nothing to undo.
    if (comInitialized_) CoUninitialize();
}

// Second step of the start. A failure is answered with S_OK all the same: it shows only in
// controller_ and webView_ staying null.
HRESULT WebView2View::environmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) return S_OK;
    // The loader hands over an ICoreWebView2Environment; the runtime's client DLL a pointer
    // that answers for it.
    if (FAILED(environment->QueryInterface(IID_ICoreWebView2Environment, environment_.putVoid())))
        return S_OK;
    auto* handler = handlers_.make<ControllerHandler>(
        [this](HRESULT result, ICoreWebView2Controller* controller) {
            return controllerCreated(result, controller);
        });
    environment_->CreateCoreWebView2Controller(window_, handler);
    return S_OK;
}

// Last step of the start. Settings and event handlers must be in place before the first
// navigation, or that page would load without them and its requests would not be answered here.
HRESULT WebView2View::controllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) return S_OK;
    // The argument is only lent for the length of the callback, while the view needs the
    // controller until its destructor.
    controller_ = win32::ComPtr<ICoreWebView2Controller>::share(controller);
    if (FAILED(controller_->get_CoreWebView2(webView_.put())) || !webView_) return S_OK;

    applySettings();
    fitContentToWindow();
    controller_->put_IsVisible(TRUE);
    addEventHandlers();
    // Installs what bind() collected while there was no browser. Later calls to bind() install
    // their own script.
    for (const auto& binding : bindings_) installBinding(binding.first);
    // Needed for a view without bindings, where no completion would ever start the navigation.
    // With scripts outstanding it does nothing yet.
    navigateOnceBindingsAreIn();
    return S_OK;
}

// The user agent stays the browser's own: choosing one takes a later settings interface
// (ICoreWebView2Settings2) that this view does not declare, and the faceplate asks for none.
void WebView2View::applySettings() {
    win32::ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webView_->get_Settings(settings.put())) && settings) {
        settings->put_AreDevToolsEnabled(options_.enableDeveloperTools ? TRUE : FALSE);
        // The default menu offers reloading, saving and printing the page; without developer
        // tools the faceplate has no use for it.
        settings->put_AreDefaultContextMenusEnabled(options_.enableDeveloperTools ? TRUE : FALSE);
    }
    // The background color belongs to a later controller interface, so it is asked for separately;
    // a runtime without it keeps its default background.
    const win32::ComPtr<ICoreWebView2Controller2> controller2 =
        controller_.as<ICoreWebView2Controller2, IID_ICoreWebView2Controller2>();
    if (controller2) {
        // The first member is alpha: four zeros are fully transparent, four times 255 is opaque
        // white.
        const COREWEBVIEW2_COLOR background = options_.transparentBackground
                                                  ? COREWEBVIEW2_COLOR{0, 0, 0, 0}
                                                  : COREWEBVIEW2_COLOR{255, 255, 255, 255};
        controller2->put_DefaultBackgroundColor(background);
    }
}

void WebView2View::addEventHandlers() {
    // One handler serves every ExecuteScript call, since the results are ignored. It is made
    // before the message handler is subscribed, because answering a bound call uses it.
    scriptCompleted_ = handlers_.make<ScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; });

    // The same handler is subscribed twice, so a frame inside a page is held to the same rule as
    // the page itself.
    auto* navigation = handlers_.make<NavigationHandler>(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return checkNavigation(args); });
    subscribe(&ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting, navigation);
    subscribe(&ICoreWebView2::add_FrameNavigationStarting, &ICoreWebView2::remove_FrameNavigationStarting,
              navigation);

    subscribe(&ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
              handlers_.make<NewWindowHandler>([this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                  return checkNewWindow(args);
              }));

    subscribe(&ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
              handlers_.make<MessageHandler>([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                  return runBoundCall(args);
              }));

    const std::wstring everythingOnOrigin = std::wstring(kOriginRoot) + L"*";
    // WebView2 raises WebResourceRequested only for URLs that match a filter; without this line
    // the subscription below would stay silent. The trailing * covers every path under the origin.
    webView_->AddWebResourceRequestedFilter(everythingOnOrigin.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    subscribe(&ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
              handlers_.make<ResourceHandler>(
                  [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                      return answerResourceRequest(args);
                  }));
}

// Adds a function that pages can call by name, or replaces the one of that name. Fails only when
// the view has no window.
bool WebView2View::bind(const std::string& name, BoundFunction function) {
    if (window_ == nullptr) return false;
    for (auto& binding : bindings_) {
        if (binding.first == name) {
            // No new script is needed: runBoundCall looks the function up by name at each call, so
            // pages already loaded reach the new one too.
            binding.second = std::move(function);
            return true;
        }
    }
    bindings_.emplace_back(name, std::move(function));
    // Before the browser is ready the binding waits in the list; after, it reaches the
    // documents loaded from now on.
    if (webView_) installBinding(name);
    return true;
}

void WebView2View::installBinding(const std::string& name) {
    // Counted before the request is made, so that the completion always finds its own binding in
    // the count.
    ++bindingsBeingInstalled_;
    auto* handler = handlers_.make<ScriptAddedHandler>([this](HRESULT, LPCWSTR) {
        // A script the browser refused is not waited for: the page loads without it.
        --bindingsBeingInstalled_;
        navigateOnceBindingsAreIn();
        return S_OK;
    });
    if (FAILED(webView_->AddScriptToExecuteOnDocumentCreated(win32::toUtf16(bindingScript(name)).c_str(), handler))) {
        // The request was refused at once, so its count is taken back here. Detaching keeps the
        // handler from taking it back a second time.
        handler->detach();
        --bindingsBeingInstalled_;
    }
}

// Called after each step that may have been the last one missing. With two bindings the count is 2
// when controllerCreated calls this, so nothing happens; the completions bring it to 1 and then 0,
// and the second one navigates. A binding added later also passes through here, but navigated_
// keeps it from reloading the page.
void WebView2View::navigateOnceBindingsAreIn() {
    if (navigated_ || bindingsBeingInstalled_ > 0 || !webView_ || !options_.fetchResource) return;
    navigated_ = true;
    webView_->Navigate(kOriginRoot);
}

// Unlike a binding, a script that comes too early is dropped, not kept for later.
void WebView2View::evaluateScript(const std::string& script) {
    // Before the browser is ready there is no document to run it in.
    if (webView_) executeScript(script);
}

// webView_ must be set. evaluateScript checks it, and runBoundCall runs only from an event of
// webView_.
void WebView2View::executeScript(const std::string& script) {
    webView_->ExecuteScript(win32::toUtf16(script).c_str(), scriptCompleted_);
}

bool WebView2View::embedInto(void* parentWindow) {
    const auto parent = static_cast<HWND>(parentWindow);
    if (window_ == nullptr || !IsWindow(parent)) return false;
    SetParent(window_, parent);
    // WS_POPUP and WS_CHILD exclude each other, so the mask clears the one before the other is
    // added: a style of WS_POPUP alone, 0x80000000, becomes 0x50000000.
    const LONG_PTR style = (GetWindowLongPtrW(window_, GWL_STYLE) & kEmbeddedStyleMask) | WS_CHILD | WS_VISIBLE;
    SetWindowLongPtrW(window_, GWL_STYLE, style);
    RECT client{};
    GetClientRect(parent, &client);
    // SWP_FRAMECHANGED makes the system apply the new style to the frame. The change of size
    // arrives as WM_SIZE, which resizes the browser if it is up; otherwise controllerCreated fits
    // it later.
    SetWindowPos(window_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return true;
}

void WebView2View::setVisible(bool visible) {
    if (window_ != nullptr) ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
}

void WebView2View::fitContentToWindow() {
    if (!controller_) return;
    RECT client{};
    GetClientRect(window_, &client);
    controller_->put_Bounds(client);
}

HRESULT WebView2View::answerResourceRequest(ICoreWebView2WebResourceRequestedEventArgs* args) {
    win32::ComPtr<ICoreWebView2WebResourceRequest> request;
    win32::CoTaskMemory<wchar_t> url;
    if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(url.put())))
        return S_OK;

    std::optional<Resource> resource;
    if (const std::optional<std::string> path = pathOnOrigin(url.text()); path && options_.fetchResource) {
        // No exception may cross into the runtime that made this call; a fetch that throws counts
        // as a missing resource and becomes a 404.
        try {
            resource = options_.fetchResource(*path);
        } catch (...) {
            resource.reset();
        }
    }
    // The stream takes its length as a UINT, and the cast below would cut a larger size short.
    if (resource && resource->bytes.size() > UINT_MAX) resource.reset();

    // Every request under the origin gets an answer here: one left alone would go on to the
    // network (the loopback address).
    win32::ComPtr<ICoreWebView2WebResourceResponse> response;
    if (resource) {
        // An empty vector's data() may be null, so a dummy byte lends its address. The length
        // passed is still 0, and the page gets a 200 with an empty body.
        static constexpr BYTE kNoBytes[1] = {};
        IStream* body = SHCreateMemStream(resource->bytes.empty() ? kNoBytes : resource->bytes.data(),
                                          UINT(resource->bytes.size()));
        if (body == nullptr) return S_OK;
        // Header lines are joined by CR LF with none after the last: the content type comes first,
        // then one "name: value" line for each served-file header.
        std::string headers = "Content-Type: " + resource->mimeType;
        for (const auto& [name, value] : kServedFileHeaders)
            headers.append("\r\n").append(name).append(": ").append(value);
        environment_->CreateWebResourceResponse(body, 200, L"OK", win32::toUtf16(headers).c_str(), response.put());
        body->Release();
    } else {
        environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
    }
    if (response) args->put_Response(response.get());
    return S_OK;
}

// Refusal is the default: without a callback, or when it throws, the answer is no.
bool WebView2View::requestAccepted(const wchar_t* url) const {
    if (!options_.acceptRequest) return false;
    try {
        return options_.acceptRequest(win32::toUtf8(url));
    } catch (...) {
        return false;
    }
}

HRESULT WebView2View::checkNavigation(ICoreWebView2NavigationStartingEventArgs* args) {
    win32::CoTaskMemory<wchar_t> url;
    if (FAILED(args->get_Uri(url.put()))) return S_OK;
    const std::wstring_view target = url.text();
    // The view's own pages and the blank page pass without asking the host; about:blank must match
    // exactly.
    if (target == L"about:blank" || isOnOrigin(target)) return S_OK;
    if (!requestAccepted(url.text())) args->put_Cancel(TRUE);
    return S_OK;
}

// Here addresses on the origin are put to the host as well. An accepted request is left unhandled,
// so WebView2 opens its own window for it.
HRESULT WebView2View::checkNewWindow(ICoreWebView2NewWindowRequestedEventArgs* args) {
    win32::CoTaskMemory<wchar_t> url;
    args->get_Uri(url.put());
    // Handled without a window of ours: nothing opens.
    if (!requestAccepted(url.text())) args->put_Handled(TRUE);
    return S_OK;
}

HRESULT WebView2View::runBoundCall(ICoreWebView2WebMessageReceivedEventArgs* args) {
    win32::CoTaskMemory<wchar_t> source;
    win32::CoTaskMemory<wchar_t> message;
    // Only documents on the origin may call bound functions; a message from any other page is
    // dropped without a reply.
    if (FAILED(args->get_Source(source.put())) || !isOnOrigin(source.text())) return S_OK;
    // Fails for a message that is not a string, which is then ignored.
    if (FAILED(args->TryGetWebMessageAsString(message.put()))) return S_OK;
    const std::optional<BoundCall> call = parseBoundCall(win32::toUtf8(message.text()));
    if (!call) return S_OK;

    // Stays empty when the name is unknown or the function throws; settleScript gets it in either
    // case, so the page is answered then too.
    std::optional<nlohmann::ordered_json> result;
    for (const auto& binding : bindings_) {
        if (binding.first != call->name) continue;
        // A copy: the function may bind further functions, which can move the list.
        const BoundFunction function = binding.second;
        try {
            result = function(call->arguments);
        } catch (...) {
            result.reset();
        }
        // Leaving at once is required, not just quicker: if the function bound another one, the
        // loop's iterator may no longer be valid.
        break;
    }
    executeScript(settleScript(call->id, result));
    return S_OK;
}

LRESULT CALLBACK WebView2View::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WebView2View* view = windowObject<WebView2View>(window, message, lParam);
    // Until the controller exists, and once the window has let go of its view, every message gets
    // the default treatment.
    if (view != nullptr && view->controller_) {
        switch (message) {
        case WM_SIZE:
            view->fitContentToWindow();
            return 0;
        case WM_MOVE:
            // Lets the browser place its pop-ups (menus, pickers) over the moved window.
            view->controller_->NotifyParentWindowPositionChanged();
            return 0;
        case WM_SETFOCUS:
            // The browser's content has windows of its own, so focus given to this one must be
            // passed on for the page to get the keyboard.
            view->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace korvane::webview
