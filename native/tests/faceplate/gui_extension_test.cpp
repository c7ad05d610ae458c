// The GUI extension's fifteen operations: which windows it takes, its fixed size under the
// process-wide scale, and the faceplate's creation, embedding, showing and destruction.

#include <clap/clap.h>
#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "faceplate_fixture.h"
#include "plugin/gui.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(GuiExtension, IsOfferedWithTheHostLoopExtensionsOutsideWindows) {
    host::Host host("faceplate tests");
    InProcessPlugin plugin(host);
    const clap_plugin_t& p = plugin.plugin();
    // The pointer must be the very table the other tests call, so what they find about
    // kGuiExtension holds for what a host is given.
    EXPECT_EQ(p.get_extension(&p, CLAP_EXT_GUI), &kGuiExtension);
    // Windows' faceplate runs on the thread's own message loop; elsewhere it runs on the
    // host's, whose descriptor and timer callbacks it takes.
    const bool hostLoop = p.get_extension(&p, CLAP_EXT_POSIX_FD_SUPPORT) != nullptr &&
                          p.get_extension(&p, CLAP_EXT_TIMER_SUPPORT) != nullptr;
#ifdef _WIN32
    EXPECT_FALSE(hostLoop);
#else
    // Both extensions are needed here: hostLoop joins them with &&, so either one missing fails
    // the test.
    EXPECT_TRUE(hostLoop);
#endif
}

// One window request and its outcome. The same supported flag is expected of the support query, of
// create, and of whether the instance then has a faceplate.
struct ApiCase {
    const char* api;
    bool floating;
    bool supported;
};

// Win32 windows on Windows, X11 windows elsewhere, and only embedded ones.
TEST_F(FaceplateTest, TakesOnlyEmbeddedWindowsOfItsSystem) {
#ifdef _WIN32
    const bool win32 = true;
#else
    const bool win32 = false;
#endif
    // The win32 flag turns over the two embedded native rows, while the floating rows are refused
    // everywhere. The upper-case rows show that names are compared with case, and the last that a
    // null name is refused.
    const ApiCase cases[] = {
        {CLAP_WINDOW_API_WIN32, false, win32},  {CLAP_WINDOW_API_WIN32, true, false},
        {CLAP_WINDOW_API_X11, false, !win32},   {CLAP_WINDOW_API_X11, true, false},
        {CLAP_WINDOW_API_COCOA, false, false},  {CLAP_WINDOW_API_WAYLAND, true, false},
        {"WIN32", false, false},                {"X11", false, false},
        {nullptr, false, false},
    };
    for (const ApiCase& c : cases) {
        SCOPED_TRACE(c.api ? c.api : "null");
        EXPECT_EQ(kGuiExtension.is_api_supported(clap(), c.api, c.floating), c.supported);
        EXPECT_EQ(kGuiExtension.create(clap(), c.api, c.floating), c.supported);
        EXPECT_EQ(instance().gui() != nullptr, c.supported);
        // Runs after refused creations too. Without it the faceplate of a supported row would
        // still be there in the next one, and gui() would not be null where a refusal is expected.
        kGuiExtension.destroy(clap());
    }
    // Both start as the opposite of what is expected, so the checks pass only if the call wrote
    // them.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(kGuiExtension.get_preferred_api(clap(), &api, &floating));
    EXPECT_STREQ(api, win32 ? "win32" : "x11");
    EXPECT_FALSE(floating);
}

// The scale belongs to the process: every case starts from, and leaves, the initial 1.0.
class GuiSizeTest : public FaceplateTest {
protected:
    // Runs after a failed assertion as well. The plug-in is a member of the base class, so it is
    // still alive here and clap() can be used.
    ~GuiSizeTest() override { kGuiExtension.set_scale(clap(), 1.0); }

    // Takes the plug-in as an argument so that a second instance can be asked too. The zeros make
    // a call that writes nothing show up as a size of 0 by 0.
    std::pair<std::uint32_t, std::uint32_t> size(const clap_plugin_t* plugin) const {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        EXPECT_TRUE(kGuiExtension.get_size(plugin, &width, &height));
        return {width, height};
    }
};

struct ScaleCase {
    double scale;
    std::uint32_t width;
    std::uint32_t height;
};

TEST_F(GuiSizeTest, FollowsTheScaleTruncatedAndFallsBackToOne) {
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    // Must come before the first set_scale, as it checks the initial scale.
    EXPECT_EQ(size(clap()), Size(1000, 760));
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    // Truncation shows at 1.0015: 1000 gives 1001.5, hence 1001, and 760 gives 761.14, hence 761.
    // At 1e10 both sides exceed 32 bits and stop at the largest value. The order matters: 0.0
    // follows 1.25, -1.5 follows 2.0 and NaN follows 1.0015, so 1000 by 760 there proves a return
    // to 1.0 and not that the previous scale was kept.
    const ScaleCase cases[] = {
        {1.5, 1500, 1140}, {1.25, 1250, 950}, {0.0, 1000, 760},      {2.0, 2000, 1520},
        {-1.5, 1000, 760}, {1.0, 1000, 760},  {1.0015, 1001, 761},   {kNaN, 1000, 760},
        {kInfinity, 1000, 760}, {1e10, kLargest, kLargest},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.scale);
        // True even for the values that cannot be used; the fallback shows only in the size.
        EXPECT_TRUE(kGuiExtension.set_scale(clap(), c.scale));
        EXPECT_EQ(size(clap()), Size(c.width, c.height));
        // Whatever size a host asks for, the faceplate keeps its own.
        std::uint32_t width = 300;
        std::uint32_t height = 200;
        EXPECT_TRUE(kGuiExtension.adjust_size(clap(), &width, &height));
        EXPECT_EQ(Size(width, height), Size(c.width, c.height));
    }
}

// Each instance sets the scale once and the other reads it, so neither direction is taken for
// granted. No faceplate is created here: the size is answered without one.
TEST_F(GuiSizeTest, OneInstancesScaleIsEveryInstances) {
    InProcessPlugin other(host);
    EXPECT_TRUE(kGuiExtension.set_scale(&other.plugin(), 1.5));
    EXPECT_EQ(size(clap()), std::make_pair(1500u, 1140u));
    EXPECT_TRUE(kGuiExtension.set_scale(clap(), 1.25));
    EXPECT_EQ(size(&other.plugin()), std::make_pair(1250u, 950u));
}

TEST_F(GuiSizeTest, CannotBeResizedNorMadeTransient) {
    open();
    EXPECT_FALSE(kGuiExtension.can_resize(clap()));
    // Filled with recognisable values, so that the refusal below can be seen to leave them as they
    // were.
    clap_gui_resize_hints_t hints{true, true, true, 7, 9};
    EXPECT_FALSE(kGuiExtension.get_resize_hints(clap(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.aspect_ratio_width == 7);
    // Accepting a size is not applying it: the call succeeds, and the next line still finds 1000
    // by 760.
    EXPECT_TRUE(kGuiExtension.set_size(clap(), 640, 480));
    EXPECT_EQ(size(clap()), std::make_pair(1000u, 760u));
    const clap_window_t window = standInHostWindow(hostWindow);
    // Being transient is for floating windows, and the faceplate is only ever embedded.
    EXPECT_FALSE(kGuiExtension.set_transient(clap(), &window));
    kGuiExtension.suggest_title(clap(), "Korvane 1");
}

TEST_F(FaceplateTest, WithoutAFaceplateOnlyDestroyIsHarmless) {
    const clap_window_t window = standInHostWindow(hostWindow);
    kGuiExtension.destroy(clap());
    EXPECT_FALSE(kGuiExtension.set_parent(clap(), &window));
    EXPECT_FALSE(kGuiExtension.show(clap()));
    EXPECT_FALSE(kGuiExtension.hide(clap()));
    // The refused calls must not have created a view on the way.
    EXPECT_EQ(browser.liveViews(), 0);
}

TEST_F(FaceplateTest, CreatesTheViewBindsTheBridgeAndStartsTheTimer) {
    ASSERT_TRUE(create());
    ASSERT_EQ(browser.liveViews(), 1);
    const webview::BrowserViewOptions& options = view().options();
    EXPECT_FALSE(options.enableDeveloperTools);
    EXPECT_EQ(options.customUserAgent, "");
    EXPECT_FALSE(options.transparentBackground);
    // Asserted, as the loop below calls it and an empty function cannot be called.
    ASSERT_TRUE(options.acceptRequest);
    for (const char* url : {"https://example.com/", "about:blank", "https://korvane.localhost/x"})
        EXPECT_FALSE(options.acceptRequest(url)) << url;
    // The query must not get in the way of finding the file. Asserted first because the next line
    // dereferences the result.
    ASSERT_TRUE(view().request("/gui.js?v=2").has_value());
    EXPECT_EQ(view().request("/gui.js?v=2")->mimeType, "text/javascript");
    // Vectors compare element by element, so the order of the names is checked along with the
    // names.
    EXPECT_EQ(view().boundNames(),
              (std::vector<std::string>{"kvnInit", "kvnSet", "kvnGesture", "kvnPreset", "kvnNote"}));
    EXPECT_EQ(browser.timerPeriods(), std::vector<std::chrono::milliseconds>{33ms});
    // Created hidden and parentless.
    EXPECT_FALSE(view().visible());
    EXPECT_EQ(view().parent(), nullptr);

    // A second create keeps the first faceplate.
    const HeadlessView* first = browser.view();
    // Reports success although nothing new is made; the view's address and the counts below tell
    // that apart from a replacement.
    ASSERT_TRUE(create());
    EXPECT_EQ(browser.view(), first);
    EXPECT_EQ(browser.liveViews(), 1);
    EXPECT_EQ(browser.liveTimers(), 1);
}

TEST_F(FaceplateTest, EmbedsShowsWithAPushAndHides) {
    ASSERT_TRUE(create());
    const clap_window_t window = standInHostWindow(hostWindow);
    // A null window is refused without spoiling the faceplate, which takes a real one on the next
    // line.
    EXPECT_FALSE(kGuiExtension.set_parent(clap(), nullptr));
    ASSERT_TRUE(kGuiExtension.set_parent(clap(), &window));
    EXPECT_EQ(view().parent(), &hostWindow);
    // Embedding alone makes the view visible, but pushes nothing to the page; the push belongs to
    // show.
    EXPECT_TRUE(view().visible());
    EXPECT_TRUE(view().scripts.empty());

    ASSERT_TRUE(kGuiExtension.hide(clap()));
    EXPECT_FALSE(view().visible());
    EXPECT_TRUE(view().scripts.empty());
    // Shown any number of times, each time with the current values.
    for (int i = 0; i < 2; ++i) {
        // The first round shows a hidden view, the second one that is already visible. As pushes()
        // empties the scripts, each round counts only its own.
        ASSERT_TRUE(kGuiExtension.show(clap()));
        EXPECT_TRUE(view().visible());
        EXPECT_EQ(pushes().size(), 1u);
    }
}

// As when the browser cannot be brought up at all, or the platform has none.
TEST_F(FaceplateTest, AViewWithoutAWindowCannotBeEmbeddedButAnswersShowAndHide) {
    // The platform is exchanged only while the instance has no faceplate: each round destroys its
    // own before the next begins.
    for (const bool platformHasBrowser : {true, false}) {
        SCOPED_TRACE(platformHasBrowser ? "view without a window" : "no platform");
        browser.viewsGetWindows = false;
        instance().setBrowserPlatform(platformHasBrowser ? &browser : nullptr);
        // Creation succeeds all the same, and the instance holds a faceplate; it is set_parent
        // that tells the host there is nothing to embed.
        ASSERT_TRUE(create());
        ASSERT_NE(instance().gui(), nullptr);
        const clap_window_t window = standInHostWindow(hostWindow);
        EXPECT_FALSE(kGuiExtension.set_parent(clap(), &window));
        EXPECT_TRUE(kGuiExtension.show(clap()));
        EXPECT_TRUE(kGuiExtension.hide(clap()));
        // view() dereferences the browser's view, and the round without a platform has none.
        if (platformHasBrowser) {
            EXPECT_TRUE(view().boundNames().empty());
            EXPECT_TRUE(view().scripts.empty());
        }
        kGuiExtension.destroy(clap());
        EXPECT_EQ(instance().gui(), nullptr);
        EXPECT_EQ(browser.liveViews(), 0);
        EXPECT_EQ(browser.liveTimers(), 0);
    }
}

TEST_F(FaceplateTest, DestroyDetachesThenStopsTheTimerBeforeTheViewGoes) {
    open();
    // Drops what opening recorded, so that the comparison below sees the destruction alone. It is
    // ordered: the timer has to stop first, leaving no moment when it could tick with the view
    // already gone.
    browser.lifecycle.clear();
    kGuiExtension.destroy(clap());
    EXPECT_EQ(instance().gui(), nullptr);
    EXPECT_EQ(browser.lifecycle, (std::vector<std::string>{"timer stopped", "view destroyed"}));
    // The instance outlives its faceplate, and can open another.
    open();
    EXPECT_EQ(browser.liveViews(), 1);
}

TEST_F(FaceplateTest, AnInstanceDestroyedWithItsFaceplateOpenTearsItDown) {
    // Held by pointer so that the test picks the moment of destruction, while the browser is still
    // there to record it. The fixture's own instance opens nothing, so the one live view is this
    // instance's.
    auto other = std::make_unique<InProcessPlugin>(host);
    other->instance().setBrowserPlatform(&browser);
    ASSERT_TRUE(kGuiExtension.create(&other->plugin(), kFaceplateWindowApi, false));
    ASSERT_EQ(browser.liveViews(), 1);
    browser.lifecycle.clear();
    // The host's destroy call is left out on purpose: the instance has to do the same teardown, in
    // the same order.
    other.reset();
    EXPECT_EQ(browser.lifecycle, (std::vector<std::string>{"timer stopped", "view destroyed"}));
    EXPECT_EQ(browser.liveTimers(), 0);
}

}  // namespace
}  // namespace korvane::testing
