/*
 * Describes the binary contract with the WebView2 runtime, so that calls compile to the vtable
 * slots and exports the runtime provides. Control runs in stages: an exported function starts an
 * environment, the environment makes a controller for a parent window, and the controller gives
 * the web view. The first two results arrive through completion handlers, and later events through
 * handlers registered on the web view. The number behind a method is its slot, counted from 0 with
 * IUnknown's three methods first; adding, removing or reordering a virtual method shifts every
 * slot after it, and the compiler will not notice.
 */
#pragma once

// Our own declarations of the few WebView2 COM interfaces the browser view uses, with the
// interface ids of the released (1.0) API. Every interface keeps its full vtable up to the last
// method we call: a method we never call holds its slot as a placeholder named after the slot
// index (`unusedN`), so the used methods land on the slots the runtime implements. Interfaces
// of which we call nothing are declared empty. No interface has a virtual destructor (under
// GCC's ABI it would take two slots).
//
// All methods are __stdcall (STDMETHODCALLTYPE); BOOL is a 4-byte int, never bool.

#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

// Declared ahead because the handlers and event arguments below name these types before their
// definitions; pointers to them need no more.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions;  // never implemented: we pass no options
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;

// Four bytes in the order A, R, G, B; passed by value. A is 0 (transparent) or 255 (opaque).
struct COREWEBVIEW2_COLOR {
    // Order and size are part of the call: the four bytes travel together as one value. Opaque
    // black is {255, 0, 0, 0}, and all zeros is transparent.
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
    // Applies a filter to every kind of resource, be it a document, a script, an image or a fetch.
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    // The focus moves because the program asked for it, not because the user tabbed in from a
    // neighbouring control.
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// Handlers we implement. Pointers handed to Invoke are borrowed.

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Slots 0 to 2 are QueryInterface, AddRef and Release, hence 3. Check `result` before using
    // `environment`; to keep the environment after the call, take a reference, as ComRef::share
    // does.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;  // 3
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The second stage: on success the controller is kept with a reference of its own, and
    // get_CoreWebView2 on it leads to the web view.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;  // 3
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    // `id` names the registered script for a later removal. The string is borrowed like the
    // pointers, so copy it if it has to last beyond the call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;  // 3
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    // The value of the script's last expression, encoded as JSON: a script that yields the string
    // abc arrives as "abc" with its quotes, and undefined arrives as null.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR resultAsJson) = 0;  // 3
};

// Event arguments. Strings returned through LPWSTR* are CoTaskMemAlloc'ed and become ours.

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    // The out parameter hands over a reference that the receiver has to release; ComRef::put takes
    // it in.
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // 3
    // Placeholders have a body instead of being pure, so a class implementing the interface need
    // override only the methods in use.
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    // A request whose handler sets no response goes on to be loaded in the usual way. On x64 slot
    // 5 lies 40 bytes into the vtable; without the placeholder above, this call would land at 32.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
};

// Nothing is called on a response: it is made by CreateWebResourceResponse, passed to put_Response
// and released, for which IUnknown is enough.
struct ICoreWebView2WebResourceResponse : IUnknown {};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // The URI of the document that posted the message, by which a handler can tell its own page
    // from another.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    // E_INVALIDARG when the page posted something other than a string.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;  // 5
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused7() { return E_NOTIMPL; }
    // Cancelling has to happen before the handler returns; if it is not called, the navigation
    // goes ahead. Four placeholders, 4 to 7, separate it from get_Uri.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;  // 8
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    // The address the new window was to open, which a handler can read before it marks the request
    // as handled.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused5() { return E_NOTIMPL; }
    // Handled without a new window given: the opener gets a dummy window, nothing opens.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    // The same handler type serves add_NavigationStarting and add_FrameNavigationStarting, and the
    // arguments declared here do not tell which event was raised. Register separate handlers where
    // the difference matters.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;  // 3
};

// The runtime's objects.

struct ICoreWebView2Environment : IUnknown {
    // Asynchronous; the controller's window becomes a child of `parent`.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
    // `content` may be null; `headers` are raw header lines separated by CRLF, or null.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// Controls the browser's window inside its parent, while the page itself is reached through
// ICoreWebView2. Six of slots 3 to 25 are called; the others only keep the count right.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE unused3() { return E_NOTIMPL; }
    // Separate from the parent's own visibility: hiding the parent window does not by itself tell
    // the browser to stop rendering.
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE unused5() { return E_NOTIMPL; }
    // In client coordinates of the parent, with right and bottom as edges rather than sizes: 800
    // by 600 at the origin is {0, 0, 800, 600}. The browser does not follow the parent's size by
    // itself, so each resize needs a call.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE unused7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE unused13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused22() { return E_NOTIMPL; }
    // For a parent or one of its ancestors that moved while the bounds stayed the same. The
    // browser places popups and accessibility information by screen position and would otherwise
    // use the old one.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
    // Ends the web view: its methods fail and its events stop from then on, so anything still
    // needed from it has to be done before.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 24
    // Gives a new reference to the web view. It is the last slot of this interface, and the
    // derived one counts on from it.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) = 0;  // 25
};

// Reached by QueryInterface on the controller; absent from runtimes before version 89.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    // The derived interface continues the base's vtable, so its first slot is 26. A slot lost in
    // the base would shift these as well.
    virtual HRESULT STDMETHODCALLTYPE unused26() { return E_NOTIMPL; }
    // Shows before a page has painted and wherever the page leaves its background transparent.
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;  // 27
};

// The API pairs each of these settings as a getter followed by its setter, so the setters fall on
// even slots. Changes take effect with the next navigation; make them before Navigate if the first
// page is to have them.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE unused3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE unused13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
};

struct ICoreWebView2 : IUnknown {
    // The settings object is the web view's own, not a copy: a put_ call on it needs no writing
    // back.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unused4() { return E_NOTIMPL; }
    // Returns before the page has loaded. Handlers, filters and document scripts have to be in
    // place first to cover that page, and the address needs its scheme.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE unused6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;  // 7
    // Takes the token that the matching add_ call wrote, so the token has to be kept as long as
    // the handler is registered. The other add_ and remove_ pairs work the same way.
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE unused9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused16() { return E_NOTIMPL; }
    // Raised for frames inside the page, which add_NavigationStarting does not report; controlling
    // where both go takes both registrations.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE unused19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused26() { return E_NOTIMPL; }
    // Runs `script` in every document from the next navigation on, before the page's own
    // scripts. Asynchronous: the handler reports when the script is in place.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
    virtual HRESULT STDMETHODCALLTYPE unused28() { return E_NOTIMPL; }
    // Runs once in the document that is loaded now and is gone with it, unlike the script
    // registered through slot 27. The handler may be null when the result does not matter.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
    virtual HRESULT STDMETHODCALLTYPE unused30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused32() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused33() { return E_NOTIMPL; }
    // Raised when the page calls window.chrome.webview.postMessage.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;  // 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
    virtual HRESULT STDMETHODCALLTYPE unused36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused41() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused42() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused43() { return E_NOTIMPL; }
    // Raised when a page asks for another window, for instance through window.open or a link with
    // target _blank.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;  // 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;  // 45
    virtual HRESULT STDMETHODCALLTYPE unused46() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused47() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused48() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused49() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused50() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused51() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused52() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused53() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE unused54() { return E_NOTIMPL; }
    // Registering the handler is not enough: without a filter from AddWebResourceRequestedFilter
    // the event is never raised.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;  // 55
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;  // 56
    // `*` in the pattern matches any run of characters; only matching requests raise the event.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uriPattern, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;  // 57
};

// Declared extern because a namespace-scope const would otherwise be private to each source file.
// One shared object per id also lets ComHandler take it as a template argument by reference.
extern const IID IID_ICoreWebView2;
extern const IID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
extern const IID IID_ICoreWebView2Controller;
extern const IID IID_ICoreWebView2Controller2;
extern const IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
extern const IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
extern const IID IID_ICoreWebView2Environment;
extern const IID IID_ICoreWebView2ExecuteScriptCompletedHandler;
extern const IID IID_ICoreWebView2NavigationStartingEventArgs;
extern const IID IID_ICoreWebView2NavigationStartingEventHandler;
extern const IID IID_ICoreWebView2NewWindowRequestedEventArgs;
extern const IID IID_ICoreWebView2NewWindowRequestedEventHandler;
extern const IID IID_ICoreWebView2Settings;
extern const IID IID_ICoreWebView2WebMessageReceivedEventArgs;
extern const IID IID_ICoreWebView2WebMessageReceivedEventHandler;
extern const IID IID_ICoreWebView2WebResourceRequest;
extern const IID IID_ICoreWebView2WebResourceRequestedEventArgs;
extern const IID IID_ICoreWebView2WebResourceRequestedEventHandler;
extern const IID IID_ICoreWebView2WebResourceResponse;

// WebView2Loader.dll's export. Folder null: the installed runtime. Options may be null. The
// environment arrives later through the handler, on this thread's message loop.
using CreateCoreWebView2EnvironmentWithOptionsFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// Looked up by name at run time and cast to the type above, so a mismatch in name gives null, but
// one in the parameters shows only when the call goes wrong.
inline constexpr char kCreateEnvironmentExport[] = "CreateCoreWebView2EnvironmentWithOptions";

// The installed runtime's client DLL (EmbeddedBrowserWebView.dll) export that the loader
// calls. Runtime type 0 is the installed (Evergreen) runtime.
using CreateWebViewEnvironmentWithOptionsInternalFunction = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// Unlike the COM methods, this export takes a C++ bool first, and it has no parameter for a
// browser folder because its DLL already belongs to one runtime.
inline constexpr char kCreateEnvironmentInternalExport[] =
    "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int kInstalledRuntimeType = 0;
