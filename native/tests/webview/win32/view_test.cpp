// The WebView2 browser view against the fake runtime, reached as a user's machine offers it:
// the installed runtime's client DLL, found through the updater's registry entry. The host
// window is a real window (the tests run under Xvfb).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_runtime.h"
#include "test_support.h"
#include "webview/script_bindings.h"
#include "webview/win32/runtime_search.h"
#include "win32/utf16.h"

namespace korvane::webview {
namespace {

using ::testing::ElementsAre;
using testing::FakeRuntime;
using testing::HostWindow;
using testing::RegisteredRuntime;
using testing::ResourceAnswer;

constexpr wchar_t kRoot[] = L"https://korvane.localhost/";
// Follows the Content-Type line of a served file. The expected headers of a 404 are empty, so it
// does not apply there.
constexpr wchar_t kServedHeaders[] = L"\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *";

// What the view's own calls look like in the fake's log, from "start" on.
std::vector<std::string> callsFrom(const std::vector<std::string>& calls, const std::string& first) {
    // Copies the log from the first match on; when the call was never made, the result is empty.
    auto begin = std::find(calls.begin(), calls.end(), first);
    return {begin, calls.end()};
}

// A call that was never logged gives calls.size(), not -1. A test for presence therefore compares
// the result with the size.
std::ptrdiff_t indexOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

class BrowserViewTest : public ::testing::Test {
protected:
    // The runtime is registered before any test creates a view, because the view looks for it on
    // creation. A view made without an entry has no native window.
    void SetUp() override {
        fake().reset();
        testing::removeRuntimeRegistrations();
        registered_ = std::make_unique<RegisteredRuntime>(HKEY_CURRENT_USER, kRuntimeChannels[0],
                                                          testing::standInRuntimeFolder());
    }

    void TearDown() override {
        // The view has to be gone before the counts, since it holds the runtime's objects and its
        // handlers refer back to it. The pump lets outstanding releases on the message loop
        // finish.
        view.reset();
        FakeRuntime::pumpFor(30);
        EXPECT_EQ(fake().liveObjects(), 0) << "runtime objects the view did not release";
        EXPECT_EQ(fake().handlersKeptAlive(), 0) << "handlers still referenced after the view went";
        registered_.reset();
    }

    static FakeRuntime& fake() { return FakeRuntime::instance(); }

    // The functions capture this fixture, so a view made with them must not outlive it; TearDown
    // destroys the view first.
    BrowserViewOptions options() {
        BrowserViewOptions options;
        options.fetchResource = [this](std::string_view path) -> std::optional<Resource> {
            // Copied into a string, because the string_view owns nothing and the log is read after
            // the call has returned.
            fetchedPaths.emplace_back(path);
            // A throwing fetch and an unknown path are separate ways to fail, and both are
            // expected to end as a 404.
            if (path == "/throw") throw std::runtime_error("no");
            const auto file = files.find(std::string(path));
            if (file == files.end()) return std::nullopt;
            return file->second;
        };
        // Logs the question before answering, so a test can tell a URL the filter refused from one
        // that was never put to it. A single URL is accepted.
        options.acceptRequest = [this](std::string_view url) {
            filteredUrls.emplace_back(url);
            return url == "https://accepted.example/";
        };
        return options;
    }

    void createView(BrowserViewOptions viewOptions) {
        view = testing::systemPlatform().createView(std::move(viewOptions));
        // Null when the platform found no runtime. The tests keep this copy of the handle to ask
        // about the window after the view is gone.
        window = static_cast<HWND>(view->nativeWindow());
    }

    // A view whose browser is up, with the page's first navigation made.
    void createLoadedView(const std::vector<std::string>& bindings = {}) {
        // An ASSERT in this helper leaves the helper and not the calling test, which then goes on
        // with the failure recorded.
        createView(options());
        ASSERT_NE(window, nullptr);
        // Bound before the message loop runs, so the scripts are registered ahead of the first
        // navigation.
        for (const std::string& name : bindings)
            ASSERT_TRUE(view->bind(name, [this, name](const nlohmann::ordered_json& arguments) -> std::optional<nlohmann::ordered_json> {
                // The name picks the outcome: "echo" returns its arguments, "throws" raises an
                // exception, and any other name returns no value, which settles the call like a
                // failure.
                boundCalls.push_back(name + " " + arguments.dump());
                if (name == "echo") return arguments;
                if (name == "throws") throw std::runtime_error("no");
                return std::nullopt;
            }));
        ASSERT_TRUE(FakeRuntime::pumpUntil([] { return !fake().navigations.empty(); }));
    }

    // The font holds the bytes 0, 255, 10 and 13, which text handling would cut short or change.
    // "/empty" separates a file without content, served with 200, from a missing one.
    std::map<std::string, Resource> files{
        {"/", {{'<', 'p', '>'}, "text/html"}},
        {"/fonts/A.ttf", {{0, 1, 0, 255, 10, 13}, "font/ttf"}},
        {"/empty", {{}, "application/json"}},
    };
    std::vector<std::string> fetchedPaths;
    std::vector<std::string> filteredUrls;
    std::vector<std::string> boundCalls;
    std::unique_ptr<BrowserView> view;
    HWND window = nullptr;

private:
    std::unique_ptr<RegisteredRuntime> registered_;
};

TEST_F(BrowserViewTest, StartsAsAHiddenPopUpAndTheInstalledRuntimeWithAPerUserProfile) {
    createView(options());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), nullptr);
    // Masking the three bits and comparing with WS_POPUP proves in one step that the window is
    // neither a child nor visible.
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_POPUP | WS_CHILD | WS_VISIBLE), WS_POPUP);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.right - frame.left, 400);
    EXPECT_EQ(frame.bottom - frame.top, 400);

    ASSERT_EQ(fake().starts.size(), 1u);
    const testing::EnvironmentStart& start = fake().starts[0];
    EXPECT_EQ(start.via, "runtime client");
    EXPECT_TRUE(start.checkRunningInstance);
    EXPECT_EQ(start.runtimeType, 0);
    EXPECT_FALSE(start.optionsGiven);
    EXPECT_EQ(start.userDataFolder, testing::localAppDataFolder() + L"\\Korvane\\WebView2");
    const DWORD attributes = GetFileAttributesW(start.userDataFolder.c_str());
    // Needed next to the directory check: INVALID_FILE_ATTRIBUTES has every bit set, so the
    // directory bit alone would also pass for a missing folder.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Nothing happens before the message loop runs.
    EXPECT_THAT(fake().calls, ElementsAre("start"));
}

TEST_F(BrowserViewTest, InstallsTheBindingsBeforeNavigatingToItsOrigin) {
    // Both bindings exist before the browser does, so the view has to keep them until there is one
    // to install them in.
    createLoadedView({"kvnInit", "kvnSet"});
    EXPECT_EQ(fake().controllerParent, window);
    EXPECT_THAT(fake().documentScripts,
                ElementsAre(win32::toUtf16(bindingScript("kvnInit")), win32::toUtf16(bindingScript("kvnSet"))));
    // The navigation waits until the browser confirmed both scripts.
    EXPECT_THAT(callsFrom(fake().calls, "add-script"),
                ElementsAre("add-script", "add-script", "script-added", "script-added", "navigate"));
    EXPECT_THAT(fake().navigations, ElementsAre(kRoot));
    EXPECT_THAT(fake().resourceFilters, ElementsAre(std::wstring(kRoot) + L"* 0"));
    // The filter has to be in place first, otherwise the request for the start page would go to
    // the network instead of the fetch function.
    EXPECT_LT(indexOf(fake().calls, "filter"), indexOf(fake().calls, "navigate"));

    // Settings and content, from before the first navigation.
    EXPECT_EQ(fake().devToolsEnabled, FALSE);
    EXPECT_EQ(fake().contextMenusEnabled, FALSE);
    ASSERT_TRUE(fake().backgroundColor.has_value());
    // An alpha of 255 is fully opaque.
    EXPECT_EQ(fake().backgroundColor->A, 255);
    EXPECT_EQ(fake().visible, TRUE);
    // The bounds are set without any resize of the window, from its initial client area of 400 by
    // 400.
    ASSERT_FALSE(fake().bounds.empty());
    EXPECT_EQ(fake().bounds.back().right, 400);
    EXPECT_EQ(fake().bounds.back().bottom, 400);
}

TEST_F(BrowserViewTest, ABindingMadeAfterTheBrowserCameUpReachesLaterDocuments) {
    createLoadedView({"kvnInit"});
    ASSERT_TRUE(view->bind("kvnLate", [](const nlohmann::ordered_json&) { return nlohmann::ordered_json(); }));
    // The script is installed at once, although the page has already been navigated to.
    ASSERT_TRUE(FakeRuntime::pumpUntil([] { return fake().documentScripts.size() == 2; }));
    EXPECT_EQ(fake().documentScripts[1], win32::toUtf16(bindingScript("kvnLate")));
    // Leaves time for an unwanted second navigation. A late binding must not reload the page,
    // which would lose its state.
    FakeRuntime::pumpFor(30);
    EXPECT_EQ(fake().navigations.size(), 1u);
}

TEST_F(BrowserViewTest, AnOlderRuntimeWithoutTheBackgroundColourStillLoadsThePage) {
    // The background colour needs a newer controller interface. When the runtime does not offer it
    // the colour is skipped, and coming up continues as usual.
    fake().offersController2 = false;
    createLoadedView();
    EXPECT_FALSE(fake().backgroundColor.has_value());
    EXPECT_THAT(fake().navigations, ElementsAre(kRoot));
}

TEST_F(BrowserViewTest, AnswersEveryRequestOnItsOriginFromTheFetchFunction) {
    createLoadedView();
    struct RequestCase {
        const wchar_t* url;
        const char* path;
        int status;
        const wchar_t* reason;
        std::wstring headers;
        std::string body;
    };
    // The path reaches the fetch function with query and fragment still on it, as "/gui.js?v=2#x"
    // shows; ignoring them is left to that function. The font's body is given with its length of
    // 6, because it starts with a null byte that would otherwise end the string.
    const RequestCase cases[] = {
        {L"https://korvane.localhost/", "/", 200, L"OK", L"Content-Type: text/html" + std::wstring(kServedHeaders),
         "<p>"},
        {L"https://korvane.localhost/fonts/A.ttf", "/fonts/A.ttf", 200, L"OK",
         L"Content-Type: font/ttf" + std::wstring(kServedHeaders), std::string("\0\1\0\xff\n\r", 6)},
        {L"https://korvane.localhost/empty", "/empty", 200, L"OK",
         L"Content-Type: application/json" + std::wstring(kServedHeaders), ""},
        {L"https://korvane.localhost/gui.js?v=2#x", "/gui.js?v=2#x", 404, L"Not Found", L"", ""},
        {L"https://korvane.localhost/missing", "/missing", 404, L"Not Found", L"", ""},
        {L"https://korvane.localhost/throw", "/throw", 404, L"Not Found", L"", ""},
    };
    for (const RequestCase& c : cases) {
        fetchedPaths.clear();
        const ResourceAnswer answer = fake().request(c.url);
        const std::string url = win32::toUtf8(c.url);
        EXPECT_TRUE(answer.answered) << url;
        // Checks the path and also that each request asks the fetch function exactly once.
        EXPECT_THAT(fetchedPaths, ElementsAre(c.path)) << url;
        EXPECT_EQ(answer.status, c.status) << url;
        EXPECT_EQ(answer.reason, c.reason) << url;
        EXPECT_EQ(answer.headers, c.headers) << url;
        EXPECT_EQ(answer.body, c.body) << url;
    }
}

TEST_F(BrowserViewTest, KeepsThePageOnItsOriginUnlessTheFilterAllowsIt) {
    createLoadedView();
    struct NavigationCase {
        const wchar_t* url;
        bool inFrame;
        bool cancelled;
        bool filterAsked;
    };
    // Scheme and host compare without regard to case, but both must match in full:
    // korvane.localhost.example.com merely begins with the origin's host, and http is another
    // origin. about:blank passes without a question, and frames follow the same rules as the page.
    const NavigationCase cases[] = {
        {L"https://korvane.localhost/", false, false, false},
        {L"HTTPS://Korvane.LocalHost/gui.js", false, false, false},
        {L"about:blank", false, false, false},
        {L"about:blank", true, false, false},
        {L"https://korvane.localhost/frame.html", true, false, false},
        {L"https://example.com/", false, true, true},
        {L"https://example.com/", true, true, true},
        {L"https://korvane.localhost.example.com/", false, true, true},
        {L"http://korvane.localhost/", false, true, true},
        {L"https://accepted.example/", false, false, true},
    };
    for (const NavigationCase& c : cases) {
        filteredUrls.clear();
        const std::string url = win32::toUtf8(c.url);
        EXPECT_EQ(fake().navigationCancelled(c.url, c.inFrame), c.cancelled) << url << (c.inFrame ? " (frame)" : "");
        // An empty log is checked too: the filter must not be asked about URLs the view allows by
        // itself.
        EXPECT_EQ(filteredUrls, c.filterAsked ? std::vector<std::string>{url} : std::vector<std::string>{}) << url;
    }

    // Every new window is put to the filter, on the origin or not.
    for (const wchar_t* url : {L"https://korvane.localhost/other.html", L"https://example.com/"}) {
        filteredUrls.clear();
        // Handled means the view has dealt with the request and no window opens. This holds even
        // for a page on the view's own origin, unlike an ordinary navigation.
        EXPECT_TRUE(fake().newWindowHandled(url)) << win32::toUtf8(url);
        EXPECT_THAT(filteredUrls, ElementsAre(win32::toUtf8(url)));
    }
    // An accepted URL is left unhandled, so the runtime goes on with its default behaviour.
    EXPECT_FALSE(fake().newWindowHandled(L"https://accepted.example/"));
}

TEST_F(BrowserViewTest, WithoutAFilterEverythingOffTheOriginIsRefused) {
    BrowserViewOptions noFilter = options();
    // With no function set, the answer for a foreign URL is the same as a refusal.
    noFilter.acceptRequest = nullptr;
    createView(std::move(noFilter));
    ASSERT_TRUE(FakeRuntime::pumpUntil([] { return !fake().navigations.empty(); }));
    EXPECT_TRUE(fake().navigationCancelled(L"https://accepted.example/"));
    EXPECT_TRUE(fake().newWindowHandled(L"https://accepted.example/"));
    // The origin does not depend on the filter, so the page itself still loads.
    EXPECT_FALSE(fake().navigationCancelled(L"https://korvane.localhost/"));
}

TEST_F(BrowserViewTest, BoundCallsRunInOrderAndSettleTheirPromises) {
    createLoadedView({"echo", "fails", "throws"});
    struct CallCase {
        const wchar_t* source;
        const wchar_t* message;  // null: a message that is no string
        const char* called;      // what the bound function saw, or null
        std::optional<std::string> settled;
    };
    // A call with a numeric id from the page's origin is settled even when it fails: ids 2, 3 and
    // 4 get a settling script without a value, so their promises do not hang. A foreign source, a
    // message that is no string, broken JSON and the string id "7" run no function and get no
    // answer.
    const CallCase cases[] = {
        {kRoot, LR"({"id":1,"name":"echo","args":[0.5,"cutoff",null]})", R"(echo [0.5,"cutoff",null])",
         settleScript(1, nlohmann::ordered_json::parse(R"([0.5,"cutoff",null])"))},
        {L"https://korvane.localhost/index.html", LR"({"id":2,"name":"fails","args":[]})", "fails []",
         settleScript(2, std::nullopt)},
        {kRoot, LR"({"id":3,"name":"throws","args":[1]})", "throws [1]", settleScript(3, std::nullopt)},
        {kRoot, LR"({"id":4,"name":"unbound","args":[]})", nullptr, settleScript(4, std::nullopt)},
        {L"https://example.com/", LR"({"id":5,"name":"echo","args":[]})", nullptr, std::nullopt},
        {kRoot, nullptr, nullptr, std::nullopt},
        {kRoot, L"{\"id\":6,\"name\":\"echo\"", nullptr, std::nullopt},
        {kRoot, LR"({"id":"7","name":"echo","args":[]})", nullptr, std::nullopt},
    };
    for (const CallCase& c : cases) {
        boundCalls.clear();
        fake().executedScripts.clear();
        const std::string message = c.message != nullptr ? win32::toUtf8(c.message) : "(no string)";
        // The call runs and settles before postMessage returns, so the checks follow without
        // pumping.
        fake().postMessage(c.source, c.message);
        if (c.called != nullptr) {
            EXPECT_THAT(boundCalls, ElementsAre(c.called)) << message;
        } else {
            EXPECT_TRUE(boundCalls.empty()) << message;
        }
        if (c.settled) {
            EXPECT_THAT(fake().executedScripts, ElementsAre(win32::toUtf16(*c.settled))) << message;
        } else {
            EXPECT_TRUE(fake().executedScripts.empty()) << message;
        }
    }

    // Calls run one after another as the page made them.
    boundCalls.clear();
    // For id 10 the pieces join to {"id":10,"name":"echo","args":[10]}, so the argument in the log
    // tells which call ran.
    for (int id = 10; id < 13; ++id)
        fake().postMessage(kRoot, win32::toUtf16(R"({"id":)" + std::to_string(id) + R"(,"name":"echo","args":[)" +
                                        std::to_string(id) + "]}")
                                      .c_str());
    EXPECT_THAT(boundCalls, ElementsAre("echo [10]", "echo [11]", "echo [12]"));
}

TEST_F(BrowserViewTest, EvaluatesScriptInThePageWithoutWaiting) {
    createView(options());
    // Before the browser is up there is no page, and the script is dropped.
    view->evaluateScript("window.early()");
    // From here the page exists. The check at the end expects one script, which also proves that
    // the early one was not kept and run later.
    ASSERT_TRUE(FakeRuntime::pumpUntil([] { return !fake().navigations.empty(); }));
    // The letter outside ASCII checks the conversion from UTF-8 to UTF-16 on the way to the
    // browser.
    const std::string refresh = R"(window.kvnRefresh && window.kvnRefresh({"preset":"Ä"}))";
    view->evaluateScript(refresh);
    EXPECT_THAT(fake().executedScripts, ElementsAre(win32::toUtf16(refresh)));
}

TEST_F(BrowserViewTest, EmbedsIntoAHostWindowAsAChildFillingItsClientArea) {
    // Loading first means that embedding has to move a browser that is already up, not just an
    // empty window.
    createLoadedView();
    HostWindow host(1000, 760);
    ASSERT_NE(host.handle(), nullptr);
    // A style bit outside the cleared ones survives embedding.
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_CLIPCHILDREN | WS_BORDER);

    ASSERT_TRUE(view->embedInto(host.handle()));
    EXPECT_EQ(GetParent(window), host.handle());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // The pop-up has become a visible child in one call; setVisible was not needed for that.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    EXPECT_EQ(style & (WS_POPUP | WS_BORDER | WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME), 0);
    // Measured in the host's client coordinates, so 0, 0 means flush with the client area, inside
    // the title bar and borders.
    const RECT placed = testing::rectangleInParent(window);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, 1000);
    EXPECT_EQ(placed.bottom, 760);
    EXPECT_TRUE(IsWindowVisible(window));

    // The browser content follows the view window.
    ASSERT_FALSE(fake().bounds.empty());
    EXPECT_EQ(fake().bounds.back().right, 1000);
    EXPECT_EQ(fake().bounds.back().bottom, 760);
    // SetWindowPos sends the size message before it returns, so the new bounds can be checked
    // without pumping.
    SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(fake().bounds.back().right, 640);
    EXPECT_EQ(fake().bounds.back().bottom, 480);
    RECT browser{};
    // The browser's own window is measured as well, since the logged bounds alone would not show
    // that the content was resized.
    GetClientRect(fake().browserWindow(), &browser);
    EXPECT_EQ(browser.right, 640);
    EXPECT_EQ(browser.bottom, 480);

    // Focus given to the view goes on into the browser.
    SetFocus(window);
    // indexOf gives the size of the log for a missing call, so a smaller result means that "focus"
    // was logged.
    EXPECT_LT(std::size_t(indexOf(fake().calls, "focus")), fake().calls.size());

    view->setVisible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    view->setVisible(true);
    EXPECT_TRUE(IsWindowVisible(window));

    // A null window is refused; the view remains usable and is destroyed normally in the next
    // step.
    EXPECT_FALSE(view->embedInto(nullptr));
    view.reset();
    // The view destroys its own child window and leaves the host's alone.
    EXPECT_TRUE(IsWindow(host.handle()));
}

TEST_F(BrowserViewTest, GoesWithItsWindowAndEverythingItHeld) {
    createLoadedView({"kvnInit"});
    HostWindow host(300, 200);
    ASSERT_TRUE(view->embedInto(host.handle()));
    // Runs a bound call first, so that the view is destroyed after its message and script paths
    // have been used, not just after starting.
    fake().postMessage(kRoot, LR"({"id":1,"name":"kvnInit","args":[]})");
    view.reset();
    EXPECT_TRUE(fake().closed);
    // The fixture's copy of the handle is used here, as the view that owned the window no longer
    // exists.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsWindow(host.handle()));
    // TearDown checks that every runtime object and handler is gone.
}

TEST_F(BrowserViewTest, AViewDestroyedWhileTheBrowserComesUpIgnoresItsLateArrival) {
    struct LateCase {
        const char* name;
        const char* lastCallBeforeDestruction;
    };
    // The start has two answers to wait for, first the environment and then the controller. The
    // view is destroyed once in each of these waits.
    for (const LateCase c : {LateCase{"environment", "start"}, LateCase{"controller", "controller"}}) {
        fake().reset();
        // Answers are held back from the start, so the test and not the message loop decides how
        // far the browser gets.
        fake().holdAnswers = true;
        createView(options());
        // The environment case skips this loop, since "start" is already the last call. The
        // controller case releases the environment, holds answers again at once, and pumps until
        // the view has asked for the controller; without the new hold the controller would arrive
        // too.
        while (fake().calls.back() != c.lastCallBeforeDestruction) {
            fake().releaseAnswers();
            fake().holdAnswers = true;
            ASSERT_TRUE(FakeRuntime::pumpUntil([&] { return fake().calls.back() == c.lastCallBeforeDestruction; }))
                << c.name;
        }
        view.reset();
        const std::size_t callsBefore = fake().calls.size();
        // The answer is delivered to a view that no longer exists. Its handler must outlive the
        // view without touching it, make no further call on the runtime, and let go of the object
        // it receives.
        fake().releaseAnswers();
        FakeRuntime::pumpFor(50);
        EXPECT_EQ(fake().calls.size(), callsBefore) << c.name;
        EXPECT_EQ(fake().liveObjects(), 0) << c.name;
    }
}

TEST_F(BrowserViewTest, AStartThatFailsLaterLeavesAnEmptyWindow) {
    // The start itself is accepted and the failure arrives later through the handler, so the view
    // already has its window by then.
    fake().environmentResult = E_FAIL;
    createView(options());
    ASSERT_NE(window, nullptr);
    // Accepted, because at this point the view cannot know that the browser will never come up.
    EXPECT_TRUE(view->bind("kvnInit", [](const nlohmann::ordered_json&) { return nlohmann::ordered_json(); }));
    FakeRuntime::pumpFor(50);
    // After the failure nothing more is asked of the runtime and the start is not repeated.
    EXPECT_THAT(fake().calls, ElementsAre("start"));
    HostWindow host(300, 200);
    // The window alone can still be embedded and hidden. A script is dropped, just as it is before
    // a browser is up.
    EXPECT_TRUE(view->embedInto(host.handle()));
    EXPECT_EQ(GetParent(window), host.handle());
    view->setVisible(false);
    view->evaluateScript("window.kvnRefresh && window.kvnRefresh({})");
    EXPECT_TRUE(fake().executedScripts.empty());
}

// Stands outside the fixture, whose SetUp would register a runtime.
TEST(BrowserViewWithoutWebView2, HasNoNativeSide) {
    FakeRuntime::instance().reset();
    testing::removeRuntimeRegistrations();
    BrowserViewOptions options;
    options.fetchResource = [](std::string_view) { return std::optional<Resource>(); };
    std::unique_ptr<BrowserView> view = testing::systemPlatform().createView(std::move(options));
    // Without a runtime createView still returns an object, not null. A caller learns of the
    // missing native side from the null window and from bind and embedInto returning false.
    EXPECT_EQ(view->nativeWindow(), nullptr);
    EXPECT_FALSE(view->bind("kvnInit", [](const nlohmann::ordered_json&) { return nlohmann::ordered_json(); }));
    HostWindow host(300, 200);
    EXPECT_FALSE(view->embedInto(host.handle()));
    // These calls return nothing and so cannot report the missing window; they have to do nothing
    // without one.
    view->setVisible(true);
    view->setVisible(false);
    view->evaluateScript("window.kvnRefresh && window.kvnRefresh({})");
    FakeRuntime::pumpFor(30);
    EXPECT_TRUE(FakeRuntime::instance().starts.empty());
    // The refused embedding left no child window behind in the host.
    EXPECT_EQ(GetWindow(host.handle(), GW_CHILD), nullptr);
}

}  // namespace
}  // namespace korvane::webview
