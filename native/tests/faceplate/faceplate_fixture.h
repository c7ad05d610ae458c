#pragma once

// An instance made in the test program with its faceplate on a headless browser: the GUI
// extension as a host calls it, the page's calls through the view, and the host events the
// instance sends back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "headless_browser.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "in_process_plugin.h"
#include "plugin/extensions.h"

namespace korvane::testing {

using nlohmann::ordered_json;

// A parameter event the instance sent the host, as a host would log it.
struct SentEvent {
    std::uint16_t type;  // CLAP_EVENT_PARAM_GESTURE_BEGIN, _VALUE or _GESTURE_END
    clap_id paramId;
    double value;  // 0 for gestures
    bool operator==(const SentEvent&) const = default;
};

inline void PrintTo(const SentEvent& e, std::ostream* out) {
    *out << "{type " << e.type << ", id 0x" << std::hex << e.paramId << std::dec << ", " << e.value << "}";
}

inline std::vector<SentEvent> sentEvents(const host::EventList& out) {
    std::vector<SentEvent> events;
    for (std::uint32_t i = 0; i < out.size(); ++i) {
        const clap_event_header& header = *out.get(i);
        if (header.type == CLAP_EVENT_PARAM_VALUE) {
            const auto& value = out.as<clap_event_param_value>(i);
            events.push_back({header.type, value.param_id, value.value});
        } else {
            events.push_back({header.type, out.as<clap_event_param_gesture>(i).param_id, 0.0});
        }
    }
    return events;
}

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
        return sentEvents(out);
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
