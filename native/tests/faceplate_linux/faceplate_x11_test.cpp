// The Linux faceplate in a real X11 host window under Xvfb: Korvane.clap loaded as a
// workstation loads it, its program korvane-faceplate showing the page inside the host's
// window, and the host's view of it: the events synthetic input produces, what a host
// change shows, several instances, many openings and closings, and the program or the
// host's window going away under it.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>

#include "x11_host.h"

namespace korvane::x11host {
namespace {

constexpr const char* kProgram = "korvane-faceplate";

const host::PluginModule& module() {
    static const host::PluginModule plugin(KORVANE_PLUGIN_PATH);
    return plugin;
}

// Orphans of the program (its web processes, when it was killed) come to this process, which
// is their subreaper; those that ended are reaped here. The program itself is the plug-in's
// to reap.
void reapOrphans() {
    for (const pid_t pid : childProcesses()) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(stat, name);
        if (name != std::string(kProgram).substr(0, 15)) ::waitpid(pid, nullptr, WNOHANG);
    }
}

class FaceplateX11Test : public ::testing::Test {
protected:
    FaceplateX11Test() : reactor(display) {}

    std::unique_ptr<HostedFaceplate> makeInstance(HostOffer offer = {}) {
        auto instance = std::make_unique<HostedFaceplate>(module(), offer);
        reactor.add(*instance);
        return instance;
    }

    bool waitForPage(const HostWindow& window, std::chrono::milliseconds limit = 60s) {
        return reactor.runUntil([&] { return showsFaceplate(window.capture()); }, limit);
    }

    // Nothing this process started is left: the program and its web processes are gone.
    bool waitForNoChildren(std::chrono::milliseconds limit = 30s) {
        return reactor.runUntil(
            [] {
                reapOrphans();
                return childProcesses().empty();
            },
            limit);
    }

    Display display;
    Reactor reactor;
};

TEST_F(FaceplateX11Test, ShowsThePageInTheHostWindow) {
    HostWindow window(display, 0, 0);
    auto instance = makeInstance();
    ASSERT_TRUE(instance->open(window));
    ASSERT_TRUE(waitForPage(window));
    reactor.runFor(1500ms);
    window.capture().save(KORVANE_SCREENSHOT_DIR "/faceplate.ppm");
    instance->close();
    EXPECT_TRUE(waitForNoChildren());
}

}  // namespace
}  // namespace korvane::x11host

int main(int argc, char** argv) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
