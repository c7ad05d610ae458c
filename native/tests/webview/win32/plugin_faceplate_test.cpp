// Korvane.clap's faceplate in a host, as a Windows user gets it: the plug-in alone in its
// folder, with no WebView2 at all, or with an installed runtime (the stand-in client DLL
// found through the registry, handing everything to the fake runtime in this host).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clap/ext/gui.h"
#include "engine/param_table.h"
#include "fake_runtime.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"
#include "test_support.h"
#include "webview/script_bindings.h"
#include "webview/win32/runtime_search.h"
#include "win32/utf16.h"

namespace korvane::webview {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::FakeRuntime;
using testing::HostWindow;
using json = nlohmann::ordered_json;

// refreshedSnapshot matches this text at the start of a script and uses its length to find where
// the JSON begins, so it has to stay identical to what the plug-in sends.
constexpr char kRefreshCall[] = "window.kvnRefresh && window.kvnRefresh(";

// A function-local static: the module object is made at the first call, shared by the tests of
// this file, and outlives each fixture's HostedPlugin, which is constructed from it.
const host::PluginModule& module() {
    static const host::PluginModule plugin(KORVANE_PLUGIN_PATH);
    return plugin;
}

// Binary mode keeps the font bytes as they are, with no line-end translation. A file that cannot
// be opened reads as an empty string, which the caller has to rule out itself.
std::string pageFile(const std::string& name) {
    std::ifstream file(std::string(KORVANE_PAGE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The snapshot a kvnRefresh script carries.
std::optional<json> refreshedSnapshot(const std::wstring& script) {
    const std::string text = win32::toUtf8(script);
    // The prefix test comes first, so back() is never reached with an empty string.
    if (text.rfind(kRefreshCall, 0) != 0 || text.back() != ')') return std::nullopt;
    // Takes what stands between the prefix and the closing parenthesis. The prefix is 39
    // characters, so a script ending in "({})" is 42 long and substr(39, 2) gives "{}". With
    // exceptions switched off, broken JSON comes back as a discarded value, which is why callers
    // also ask is_object().
    const std::size_t start = std::string_view(kRefreshCall).size();
    return json::parse(text.substr(start, text.size() - start - 1), nullptr, false);
}

class PluginFaceplateTest : public ::testing::Test {
protected:
    // The registry is cleared before the plug-in exists, so a leftover entry cannot decide whether
    // a runtime is found. A test that wants one registers it before gui->create.
    void SetUp() override {
        fake().reset();
        testing::removeRuntimeRegistrations();
        host_ = std::make_unique<host::Host>("korvane faceplate host");
        plugin_ = std::make_unique<host::HostedPlugin>(module(), *host_, "co.tessaline.korvane");
        ASSERT_TRUE(plugin_->init());
        gui = static_cast<const clap_plugin_gui*>(plugin().get_extension(&plugin(), CLAP_EXT_GUI));
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // The plug-in goes before the count, and the short pump lets work still queued on the
        // message loop finish. Counting straight after the reset could report objects that are
        // about to be released.
        plugin_.reset();
        FakeRuntime::pumpFor(30);
        EXPECT_EQ(fake().liveObjects(), 0);
        testing::removeRuntimeRegistrations();
    }

    static FakeRuntime& fake() { return FakeRuntime::instance(); }
    const clap_plugin& plugin() const { return plugin_->plugin(); }
    // The window handle travels in the win32 member of the CLAP window union, and the api string
    // tells the plug-in which member to read. Returns the plug-in's own answer, so false means
    // nothing was embedded.
    bool setParent(HWND window) const {
        clap_window_t parent{CLAP_WINDOW_API_WIN32, {}};
        parent.win32 = window;
        return gui->set_parent(&plugin(), &parent);
    }
    // The view window the faceplate put into the host's window.
    static HWND embeddedView(const HostWindow& host) { return GetWindow(host.handle(), GW_CHILD); }

    const clap_plugin_gui* gui = nullptr;
    std::unique_ptr<host::Host> host_;
    // Constructed with a reference to *host_, so it is declared after host_ and is destroyed
    // before it.
    std::unique_ptr<host::HostedPlugin> plugin_;
};

TEST_F(PluginFaceplateTest, WithoutWebView2TheGuiOpensWithNothingToEmbed) {
    ASSERT_TRUE(gui->create(&plugin(), CLAP_WINDOW_API_WIN32, false));
    const HostWindow host(1000, 760);
    // Having nothing to embed shows up here and not in create, show or hide, which still report
    // success.
    EXPECT_FALSE(setParent(host.handle()));
    EXPECT_TRUE(gui->show(&plugin()));
    EXPECT_TRUE(gui->hide(&plugin()));
    // Gives a delayed start the time to appear before the checks that no view window and no
    // browser start exist.
    FakeRuntime::pumpFor(100);
    EXPECT_EQ(embeddedView(host), nullptr);
    EXPECT_TRUE(fake().starts.empty());
    gui->destroy(&plugin());
}

TEST_F(PluginFaceplateTest, WithTheInstalledRuntimeThePageLoadsFromThePlugin) {
    const testing::RegisteredRuntime installed(HKEY_CURRENT_USER, kRuntimeChannels[0],
                                               testing::standInRuntimeFolder());
    ASSERT_TRUE(gui->create(&plugin(), CLAP_WINDOW_API_WIN32, false));
    // The browser comes up in steps on the message loop, so the test pumps until the first
    // navigation. Everything checked next has happened by then.
    ASSERT_TRUE(FakeRuntime::pumpUntil([] { return !fake().navigations.empty(); }));
    EXPECT_EQ(fake().starts.at(0).via, "runtime client");
    // ElementsAre also fixes the order and the number of the scripts: a sixth binding, or two
    // swapped ones, fails here.
    EXPECT_THAT(fake().documentScripts,
                ElementsAre(win32::toUtf16(bindingScript("kvnInit")), win32::toUtf16(bindingScript("kvnSet")),
                            win32::toUtf16(bindingScript("kvnGesture")), win32::toUtf16(bindingScript("kvnPreset")),
                            win32::toUtf16(bindingScript("kvnNote"))));
    EXPECT_THAT(fake().navigations, ElementsAre(L"https://korvane.localhost/"));
    EXPECT_EQ(fake().devToolsEnabled, FALSE);

    // The compiled-in files, as the page asks for them.
    struct FileCase {
        const wchar_t* url;
        const char* file;  // null: not served
        const char* mimeType;
    };
    // Query and fragment do not take part in the lookup: gui.js?v=2 serves gui.js and VT323.ttf#x
    // serves VT323.ttf. Names match by exact case, so GUI.JS is a 404. The start page answers at
    // "/" but not at /index.html, and a folder is not served.
    const FileCase files[] = {
        {L"https://korvane.localhost/", "index.html", "text/html"},
        {L"https://korvane.localhost/gui.js?v=2", "gui.js", "text/javascript"},
        {L"https://korvane.localhost/parameters.json", "parameters.json", "application/json"},
        {L"https://korvane.localhost/fonts/Orbitron.ttf", "fonts/Orbitron.ttf", "font/ttf"},
        {L"https://korvane.localhost/fonts/PressStart2P.ttf", "fonts/PressStart2P.ttf", "font/ttf"},
        {L"https://korvane.localhost/fonts/VT323.ttf#x", "fonts/VT323.ttf", "font/ttf"},
        {L"https://korvane.localhost/GUI.JS", nullptr, nullptr},
        {L"https://korvane.localhost/index.html", nullptr, nullptr},
        {L"https://korvane.localhost/fonts/", nullptr, nullptr},
    };
    for (const FileCase& c : files) {
        const testing::ResourceAnswer answer = fake().request(c.url);
        const std::string url = win32::toUtf8(c.url);
        if (c.file == nullptr) {
            EXPECT_EQ(answer.status, 404) << url;
            EXPECT_EQ(answer.reason, L"Not Found") << url;
            EXPECT_TRUE(answer.body.empty()) << url;
            continue;
        }
        EXPECT_EQ(answer.status, 200) << url;
        EXPECT_EQ(answer.headers, win32::toUtf16(std::string("Content-Type: ") + c.mimeType) +
                                      L"\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *")
            << url;
        // The expected bytes come from the page folder on disk. Without the check for an empty
        // string, a missing source file would equal an empty answer and pass.
        const std::string expected = pageFile(c.file);
        EXPECT_FALSE(expected.empty()) << c.file;
        // Compared inside EXPECT_TRUE so that a mismatch prints the URL and the size, not the
        // contents of a whole font.
        EXPECT_TRUE(answer.body == expected) << url << ": " << answer.body.size() << " bytes served";
    }
    // The page stays on its origin.
    EXPECT_TRUE(fake().navigationCancelled(L"https://example.com/"));
    // A new-window request marked as handled opens no browser window of its own.
    EXPECT_TRUE(fake().newWindowHandled(L"https://example.com/"));

    const HostWindow host(1000, 760);
    // Embedding comes after the page has loaded, so the view has to be resized from its earlier
    // size to the 1000 by 760 client area.
    ASSERT_TRUE(setParent(host.handle()));
    const HWND view = embeddedView(host);
    ASSERT_NE(view, nullptr);
    RECT client{};
    GetClientRect(view, &client);
    EXPECT_EQ(client.right, 1000);
    EXPECT_EQ(client.bottom, 760);

    // show pushes every value to the page.
    fake().executedScripts.clear();
    ASSERT_TRUE(gui->show(&plugin()));
    // One script carries the whole state; a separate script for each parameter would fail this
    // count.
    ASSERT_EQ(fake().executedScripts.size(), 1u);
    const std::optional<json> snapshot = refreshedSnapshot(fake().executedScripts[0]);
    ASSERT_TRUE(snapshot && snapshot->is_object()) << win32::toUtf8(fake().executedScripts[0]);
    // The count is tied to the parameter table: adding or removing a parameter means changing 97.
    // The empty preset and the false edited flag describe a freshly made plug-in.
    EXPECT_EQ(snapshot->at("values").size(), 97u);
    EXPECT_EQ(snapshot->at("values").at("cutoff"), 1800.0);
    EXPECT_EQ(snapshot->at("preset"), "");
    EXPECT_EQ(snapshot->at("edited"), false);

    // A bound call from the page reaches the plug-in and settles with its answer.
    fake().executedScripts.clear();
    fake().postMessage(L"https://korvane.localhost/", LR"({"id":1,"name":"kvnSet","args":["cutoff",99999]})");
    // The value out of range is accepted and settled with null; it is not refused. No refresh is
    // sent back in the same step, since the settling script is the only one run.
    EXPECT_THAT(fake().executedScripts, ElementsAre(win32::toUtf16(settleScript(1, json()))));
    const clap_id cutoff = kParams[paramIndexByKey("cutoff")].clapId;
    // The 99999 sent by the page was limited to 16000 before it was stored.
    EXPECT_EQ(plugin_->value(cutoff), 16000.0);

    // A change from the host reaches the page within a timer period.
    fake().executedScripts.clear();
    // The event goes through the plug-in's flush, the path for parameter changes while no audio is
    // processed. The page learns of it only once the message loop runs, hence the pump with a
    // limit of 1000 ms.
    host::EventList in;
    host::EventList out;
    in.push(host::paramValueEvent(0, cutoff, 600.0));
    plugin_->flush(in, out);
    ASSERT_TRUE(FakeRuntime::pumpUntil([] { return !fake().executedScripts.empty(); }, 1000));
    const std::optional<json> refreshed = refreshedSnapshot(fake().executedScripts[0]);
    ASSERT_TRUE(refreshed && refreshed->is_object());
    EXPECT_EQ(refreshed->at("values").at("cutoff"), 600.0);

    ASSERT_TRUE(gui->hide(&plugin()));
    // hide leaves the view window in existence; destroy closes the browser and removes the window,
    // as the last two checks show.
    EXPECT_FALSE(IsWindowVisible(view));
    gui->destroy(&plugin());
    EXPECT_TRUE(fake().closed);
    EXPECT_FALSE(IsWindow(view));
}

}  // namespace
}  // namespace korvane::webview
