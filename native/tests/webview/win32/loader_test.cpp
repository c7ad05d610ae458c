// Starting WebView2 through a WebView2Loader.dll beside our module (this program's folder
// holds a stand-in one), which comes before the installed runtime.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fake_runtime.h"
#include "test_support.h"
#include "webview/win32/runtime_search.h"

namespace korvane::webview {
namespace {

using ::testing::ElementsAre;
using testing::FakeRuntime;

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeRuntime::instance().reset();
        // Cleared before a test as well as after it, so registrations left by an interrupted run
        // do not count.
        testing::removeRuntimeRegistrations();
    }
    void TearDown() override {
        // The view is local to the test body and already gone. Pumping lets answers that are still
        // queued run and release what they hold before the objects are counted.
        FakeRuntime::pumpFor(30);
        EXPECT_EQ(FakeRuntime::instance().liveObjects(), 0);
        testing::removeRuntimeRegistrations();
    }

    static std::unique_ptr<BrowserView> createView() {
        BrowserViewOptions options;
        options.fetchResource = [](std::string_view) { return std::optional<Resource>(); };
        return testing::systemPlatform().createView(std::move(options));
    }
};

TEST_F(LoaderTest, TheLoaderBesideTheModuleComesBeforeTheInstalledRuntime) {
    // An installed runtime is registered too, so "loader" below shows which one comes first and
    // not merely that there was no choice.
    const testing::RegisteredRuntime installed(HKEY_CURRENT_USER, kRuntimeChannels[0], testing::standInRuntimeFolder());
    std::unique_ptr<BrowserView> view = createView();
    ASSERT_NE(view->nativeWindow(), nullptr);
    FakeRuntime& fake = FakeRuntime::instance();
    ASSERT_EQ(fake.starts.size(), 1u);
    EXPECT_EQ(fake.starts[0].via, "loader");
    EXPECT_FALSE(fake.starts[0].browserFolderGiven);
    EXPECT_FALSE(fake.starts[0].optionsGiven);
    EXPECT_EQ(fake.starts[0].userDataFolder, testing::localAppDataFolder() + L"\\Korvane\\WebView2");
    // Navigation waits for the queued environment and controller answers, so messages are pumped
    // until it is recorded.
    ASSERT_TRUE(FakeRuntime::pumpUntil([&] { return !fake.navigations.empty(); }));
    EXPECT_THAT(fake.navigations, ElementsAre(L"https://korvane.localhost/"));
    view.reset();
    EXPECT_TRUE(fake.closed);
}

TEST_F(LoaderTest, ALoaderThatFindsNoRuntimeLeavesAnEmptyWindow) {
    // What the loader answers when no runtime is installed.
    FakeRuntime::instance().startResult = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::unique_ptr<BrowserView> view = createView();
    const auto window = static_cast<HWND>(view->nativeWindow());
    ASSERT_NE(window, nullptr);
    // Nothing is expected to happen, so there is no condition to wait for. After 50 ms of pumping,
    // "start" alone in calls shows that no controller was asked for and no second start was made.
    FakeRuntime::pumpFor(50);
    EXPECT_THAT(FakeRuntime::instance().calls, ElementsAre("start"));
    // Without a browser the view still has to work as a plain window that can be embedded and
    // hidden.
    const testing::HostWindow host(300, 200);
    EXPECT_TRUE(view->embedInto(host.handle()));
    EXPECT_EQ(GetParent(window), host.handle());
    view->setVisible(false);
    EXPECT_FALSE(IsWindowVisible(window));
}

}  // namespace
}  // namespace korvane::webview
