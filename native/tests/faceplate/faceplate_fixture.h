#pragma once

// An instance made in the test program with its faceplate on a headless browser: the GUI
// extension as a host calls it, the page's calls through the view, and the host events the
// instance sends back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "headless_browser.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"
#include "plugin/extensions.h"

namespace korvane::host {

// So that failures show the events readably.
inline void PrintTo(const ParamEvent& e, std::ostream* out) {
    *out << "{type " << e.type << ", id 0x" << std::hex << e.paramId << std::dec << ", " << e.value << "}";
}

}  // namespace korvane::host

namespace korvane::testing {

using nlohmann::ordered_json;

using SentEvent = host::ParamEvent;

class FaceplateTest : public ::testing::Test {
protected:
    FaceplateTest() { instance().setBrowserPlatform(&browser); }

    const clap_plugin_t* clap() const { return &plugin.plugin(); }
    PluginInstance& instance() const { return plugin.instance(); }
    HeadlessView& view() const { return *browser.view(); }

    bool create() const { return kGuiExtension.create(clap(), kFaceplateWindowApi, false); }
    // Creates the faceplate, embeds it into a stand-in host window and shows it; the page has
    // seen nothing yet.
    void open() {
        ASSERT_TRUE(create());
        ASSERT_NE(browser.view(), nullptr);
        const clap_window_t window = standInHostWindow(hostWindow);
        ASSERT_TRUE(kGuiExtension.set_parent(clap(), &window));
        ASSERT_TRUE(kGuiExtension.show(clap()));
        view().scripts.clear();
    }

    // A call of the page; nothing when its promise is rejected.
    std::optional<ordered_json> call(const char* name, ordered_json arguments = ordered_json::array()) {
        return view().call(name, arguments);
    }

    // The parameter events waiting for the host, collected the way a host that is not
    // processing collects them.
    std::vector<SentEvent> flushed() const {
        host::EventList in;
        host::EventList out;
        plugin.flush(in, out);
        return host::paramEvents(out);
    }

    // The snapshots the faceplate pushed to the page since the last look.
    std::vector<ordered_json> pushes() const {
        std::vector<ordered_json> snapshots;
        for (const std::string& script : view().scripts) {
            const std::optional<ordered_json> snapshot = refreshedSnapshot(script);
            EXPECT_TRUE(snapshot.has_value()) << script;
            if (snapshot) snapshots.push_back(*snapshot);
        }
        view().scripts.clear();
        return snapshots;
    }

    host::Host host{"faceplate tests"};
    HeadlessBrowser browser;
    int hostWindow = 0;  // its address stands for the host's window
    // Made after the browser and gone before it: the faceplate's view and timer belong to it.
    InProcessPlugin plugin{host};
};

}  // namespace korvane::testing
