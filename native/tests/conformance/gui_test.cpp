// The GUI as hosts open and close it, on many instances at once: sizes and scale, create, the
// host's window where it has one, show, hide and destroy, each with the answer a host relies
// on. Windows hosts give Win32 windows, Linux hosts X11 ones. (The Linux faceplate in a real
// X11 window has its own tests; here its program finds no display and the area stays empty.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "clap/ext/gui.h"
#include "conformance.h"
#ifdef _WIN32
#include "host_window.h"
#endif

namespace korvane::conformance {
namespace {

const clap_plugin_gui* guiOf(const Instance& instance) {
    const clap_plugin& plugin = instance.plugin->plugin();
    return static_cast<const clap_plugin_gui*>(plugin.get_extension(&plugin, CLAP_EXT_GUI));
}

#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
constexpr const char* kOtherApi = CLAP_WINDOW_API_X11;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
constexpr const char* kOtherApi = CLAP_WINDOW_API_WIN32;
#endif

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

Size sizeOf(const clap_plugin_gui& gui, const clap_plugin& plugin) {
    Size size;
    EXPECT_TRUE(gui.get_size(&plugin, &size.width, &size.height));
    return size;
}

TEST(Gui, ManyInstancesOpenAndCloseTheirFaceplates) {
    constexpr int kInstances = 24;
    constexpr int kRounds = 3;
#ifdef _WIN32
    const std::unique_ptr<HostWindow> window = HostWindow::open();
    if (!window) std::cout << "No display: set_parent is not tried.\n";
#else
    // Seventy faceplate programs need no display to show that the plug-in answers.
    ::unsetenv("DISPLAY");
#endif
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < kInstances; ++i) instances.push_back(std::make_unique<Instance>());

    for (int round = 0; round < kRounds; ++round) {
        // One instance's scale is the whole process's.
        const double scale = round == 1 ? 1.5 : 1.0;
        const Size expected = round == 1 ? Size{1500, 1140} : Size{1000, 760};
        const clap_plugin_gui* first = guiOf(*instances[0]);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->set_scale(&instances[0]->plugin->plugin(), scale));

        for (const auto& instance : instances) {
            const clap_plugin& plugin = instance->plugin->plugin();
            const clap_plugin_gui* gui = guiOf(*instance);
            ASSERT_NE(gui, nullptr);
            EXPECT_TRUE(gui->is_api_supported(&plugin, kWindowApi, false));
            EXPECT_FALSE(gui->is_api_supported(&plugin, kWindowApi, true));
            EXPECT_FALSE(gui->create(&plugin, kOtherApi, false));
            EXPECT_FALSE(gui->show(&plugin));  // nothing created yet
            EXPECT_EQ(sizeOf(*gui, plugin), expected);
            ASSERT_TRUE(gui->create(&plugin, kWindowApi, false));
            EXPECT_TRUE(gui->create(&plugin, kWindowApi, false));
            EXPECT_FALSE(gui->can_resize(&plugin));
            Size asked{640, 480};
            EXPECT_TRUE(gui->adjust_size(&plugin, &asked.width, &asked.height));
            EXPECT_EQ(asked, expected);
#ifdef _WIN32
            if (window) {
                clap_window_t parent{CLAP_WINDOW_API_WIN32, {}};
                parent.win32 = window->handle();
                // No WebView2 runtime here: the view has no window to embed.
                EXPECT_FALSE(gui->set_parent(&plugin, &parent));
            }
#endif
            EXPECT_TRUE(gui->show(&plugin));
            EXPECT_TRUE(gui->hide(&plugin));
            EXPECT_TRUE(gui->show(&plugin));
        }
        // Closed in another order than opened; the last round leaves them open for the
        // instances' own destruction to tear down.
        if (round + 1 == kRounds) break;
        for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
            const clap_plugin& plugin = (*it)->plugin->plugin();
            const clap_plugin_gui* gui = guiOf(**it);
            gui->destroy(&plugin);
            gui->destroy(&plugin);
            EXPECT_FALSE(gui->hide(&plugin));
        }
    }
}

}  // namespace
}  // namespace korvane::conformance
