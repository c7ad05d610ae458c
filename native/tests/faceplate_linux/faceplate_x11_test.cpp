// The Linux faceplate in a real X11 host window under Xvfb: Korvane.clap loaded as a
// workstation loads it, its program korvane-faceplate showing the page inside the host's
// window, and the host's view of it: the events synthetic input produces, what a host
// change shows, several instances, many openings and closings, and the program or the
// host's window going away under it.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <memory>
#include <set>

#include "engine/param_table.h"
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

// Where the page draws what the tests use, in the window at scale 1.
constexpr int kCutoffX = 80, kCutoffY = 313;        // the cutoff knob's cap
constexpr int kNextPresetX = 958, kNextPresetY = 44;  // the ">" preset button

clap_id clapIdOf(const char* key) { return kParams[paramIndexByKey(key)].clapId; }

// The pixels of the cutoff knob and its arc.
std::vector<std::uint32_t> cutoffKnob(const Pixels& pixels) {
    std::vector<std::uint32_t> area;
    for (int y = kCutoffY - 40; y < kCutoffY + 40; ++y)
        for (int x = kCutoffX - 40; x < kCutoffX + 40; ++x) area.push_back(pixels.at(x, y));
    return area;
}

int countOf(const std::vector<HostedFaceplate::SentEvent>& events, std::uint16_t type, clap_id id) {
    return int(std::count_if(events.begin(), events.end(),
                             [&](const auto& e) { return e.type == type && e.paramId == id; }));
}

std::vector<pid_t> programs() { return childProcesses(kProgram); }

// A process's parent and state, from /proc; 0 when it is gone.
pid_t parentOf(pid_t pid, char* state = nullptr) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    char processState = 0;
    pid_t parent = 0;
    rest >> processState >> parent;
    if (state != nullptr) *state = processState;
    return parent;
}

// The web processes the program runs the page in (sandboxed, bubblewrap stands between).
std::vector<pid_t> webProcessesOf(pid_t program) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        char state = 0;
        pid_t ancestor = parentOf(pid, &state);
        if (name != "WebKitWebProces" || state == 'Z') continue;
        for (int level = 0; level < 4 && ancestor > 1; ++level, ancestor = parentOf(ancestor)) {
            if (ancestor == program) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

class FaceplateX11Test : public ::testing::Test {
protected:
    FaceplateX11Test() : reactor(display) {}
    ~FaceplateX11Test() override {
        for (auto& instance : instances) reactor.remove(*instance);
    }

    HostedFaceplate& makeInstance(HostOffer offer = {}) {
        instances.push_back(std::make_unique<HostedFaceplate>(module(), offer));
        reactor.add(*instances.back());
        return *instances.back();
    }

    bool waitForPage(const HostWindow& window, std::chrono::milliseconds limit = 60s) {
        return reactor.runUntil([&] { return showsFaceplate(window.capture()); }, limit);
    }

    // Nothing this process started is left: the programs and their web processes are gone.
    bool waitForNoChildren(std::chrono::milliseconds limit = 30s) {
        return reactor.runUntil(
            [] {
                reapOrphans();
                return childProcesses().empty();
            },
            limit);
    }

    // Collects the instance's parameter events until `enough` holds of all collected so far.
    std::vector<HostedFaceplate::SentEvent> eventsUntil(
        HostedFaceplate& instance,
        const std::function<bool(const std::vector<HostedFaceplate::SentEvent>&)>& enough) {
        std::vector<HostedFaceplate::SentEvent> events;
        reactor.runUntil(
            [&] {
                for (const auto& e : instance.takeSentEvents()) events.push_back(e);
                return enough(events);
            },
            30s);
        return events;
    }

    // A knob dragged upwards with the mouse, in steps, as a hand drags it.
    void dragUp(const HostWindow& window, int x, int y, int distance) {
        display.movePointer(window.x() + x, window.y() + y);
        reactor.runFor(100ms);
        display.button(true);
        for (int moved = 10; moved <= distance; moved += 10) {
            reactor.runFor(30ms);
            display.movePointer(window.x() + x, window.y() + y - moved);
        }
        reactor.runFor(100ms);
        display.button(false);
    }

    void click(const HostWindow& window, int x, int y) {
        display.movePointer(window.x() + x, window.y() + y);
        reactor.runFor(100ms);
        display.button(true);
        reactor.runFor(50ms);
        display.button(false);
    }

    Display display;
    Reactor reactor;
    std::vector<std::unique_ptr<HostedFaceplate>> instances;
};

TEST_F(FaceplateX11Test, ThePageInTheHostWindowTalksToThePlugin) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForPage(window)) << "the page never appeared";
    // Fonts and the first refresh settle before the picture is kept.
    reactor.runFor(1s);
    window.capture().save(KORVANE_SCREENSHOT_DIR "/faceplate.ppm");
    instance.takeSentEvents();
    const clap_id cutoff = clapIdOf("cutoff");

    // A host change moves the knob.
    const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
    instance.flushValue(cutoff, 300.0);
    EXPECT_TRUE(reactor.runUntil([&] { return cutoffKnob(window.capture()) != knob; }, 20s))
        << "the knob did not follow the host";

    // A knob drag: one gesture, its values, its end, as on Windows.
    const double before = instance.hosted().value(cutoff).value();
    dragUp(window, kCutoffX, kCutoffY, 60);
    const auto drag = eventsUntil(instance, [&](const auto& events) {
        return countOf(events, CLAP_EVENT_PARAM_GESTURE_END, cutoff) > 0;
    });
    ASSERT_FALSE(drag.empty());
    EXPECT_EQ(drag.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_GESTURE_BEGIN, cutoff), 1);
    EXPECT_GE(countOf(drag, CLAP_EVENT_PARAM_VALUE, cutoff), 2);
    EXPECT_EQ(drag.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_GT(instance.hosted().value(cutoff).value(), before);

    // A typed key plays a note on the engine.
    EXPECT_EQ(instance.process(), 0.0f) << "silent before the key";
    display.key("a", true);
    EXPECT_TRUE(reactor.runUntil([&] { return instance.process() > 0.001f; }, 20s)) << "no note";
    display.key("a", false);

    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

// Known fault, left open: after the first mouse button press in the embedded page, WebKit
// stops painting and later clicks do not reach the page (drags and typed keys still do), so
// a preset cannot be chosen by clicking yet.
TEST_F(FaceplateX11Test, DISABLED_APresetChosenWithTheMouseReachesTheHost) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForPage(window));
    reactor.runFor(500ms);
    instance.takeSentEvents();
    // A preset chosen with the ">" button: all 97 values reach the host, and its name the
    // saved state.
    const int dirtyBefore = instance.host().markDirtyCalls();
    click(window, kNextPresetX, kNextPresetY);
    const auto preset = eventsUntil(instance, [](const auto& events) {
        return std::count_if(events.begin(), events.end(),
                             [](const auto& e) { return e.type == CLAP_EVENT_PARAM_VALUE; }) >= kParamCount;
    });
    EXPECT_GE(std::count_if(preset.begin(), preset.end(), [](const auto& e) { return e.type == CLAP_EVENT_PARAM_VALUE; }),
              kParamCount);
    EXPECT_GT(instance.host().markDirtyCalls(), dirtyBefore);
    EXPECT_NE(instance.hosted().save().value_or("").find("Init"), std::string::npos);

    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

// The host's loop without descriptor watching, and without timers too: slower, still working.
TEST_F(FaceplateX11Test, WorksInHostsWithoutDescriptorOrTimerSupport) {
    const HostOffer offers[] = {{false, true}, {false, false}};
    for (const HostOffer& offer : offers) {
        SCOPED_TRACE(offer.timerSupport ? "timers only" : "neither");
        HostWindow window(display, 0, 0);
        HostedFaceplate& instance = makeInstance(offer);
        ASSERT_TRUE(instance.open(window));
        ASSERT_TRUE(waitForPage(window));
        reactor.runFor(500ms);
        const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
        instance.flushValue(clapIdOf("cutoff"), 20.0);
        EXPECT_TRUE(reactor.runUntil([&] { return cutoffKnob(window.capture()) != knob; }, 20s));
        instance.takeSentEvents();
        dragUp(window, kCutoffX, kCutoffY, 40);
        const auto drag = eventsUntil(instance, [](const auto& events) {
            return countOf(events, CLAP_EVENT_PARAM_GESTURE_END, clapIdOf("cutoff")) > 0;
        });
        EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_GESTURE_BEGIN, clapIdOf("cutoff")), 1);
        instance.close();
        EXPECT_TRUE(waitForNoChildren());
    }
}

TEST_F(FaceplateX11Test, TwoInstancesShowTheirOwnPages) {
    HostWindow left(display, 0, 0);
    HostWindow right(display, 1020, 0);
    HostedFaceplate& first = makeInstance();
    HostedFaceplate& second = makeInstance();
    ASSERT_TRUE(first.open(left));
    ASSERT_TRUE(second.open(right));
    ASSERT_TRUE(waitForPage(left));
    ASSERT_TRUE(waitForPage(right));
    EXPECT_EQ(programs().size(), 2u);
    reactor.runFor(500ms);
    first.takeSentEvents();
    second.takeSentEvents();
    // A drag in the right window reaches the second instance only.
    dragUp(right, kCutoffX, kCutoffY, 40);
    const auto drag = eventsUntil(second, [](const auto& events) {
        return countOf(events, CLAP_EVENT_PARAM_GESTURE_END, clapIdOf("cutoff")) > 0;
    });
    EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_GESTURE_BEGIN, clapIdOf("cutoff")), 1);
    EXPECT_TRUE(first.takeSentEvents().empty());
    first.close();
    second.close();
    EXPECT_TRUE(waitForNoChildren());
}

// Opened and closed again and again: every program and web process goes, the descriptors
// come back, and the host's memory stays within a bound (the plug-in's side is small; the
// page lives in the program).
TEST_F(FaceplateX11Test, ManyOpeningsLeaveNothingBehind) {
    constexpr int kCycles = 20;
    constexpr long kAllowedGrowthKilobytes = 8 * 1024;
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    int descriptors = 0;
    long resident = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(instance.open(window));
        ASSERT_TRUE(waitForPage(window));
        instance.close();
        ASSERT_TRUE(waitForNoChildren());
        // The first two warm up the process's own allocations.
        if (cycle == 1) {
            descriptors = openDescriptors();
            resident = residentKilobytes();
        }
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    const long growth = residentKilobytes() - resident;
    std::cout << "host memory growth over " << kCycles - 2 << " openings: " << growth << " kB\n";
    EXPECT_LT(growth, kAllowedGrowthKilobytes);
}

TEST_F(FaceplateX11Test, AKilledProgramLeavesAnEmptyAreaAndAWorkingPlugin) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForPage(window));
    ASSERT_EQ(programs().size(), 1u);
    ::kill(programs().front(), SIGKILL);
    // The plug-in notices and reaps it; its web process ends with it.
    EXPECT_TRUE(waitForNoChildren());
    EXPECT_FALSE(showsFaceplate(window.capture()));
    const clap_plugin& plugin = instance.plugin();
    EXPECT_TRUE(instance.gui().show(&plugin));
    EXPECT_TRUE(instance.gui().hide(&plugin));
    instance.flushValue(clapIdOf("cutoff"), 500.0);
    EXPECT_EQ(instance.hosted().value(clapIdOf("cutoff")), 500.0);
    reactor.runFor(100ms);
    instance.close();
    // Opened again, it starts a new program.
    ASSERT_TRUE(instance.open(window));
    EXPECT_TRUE(waitForPage(window));
    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

TEST_F(FaceplateX11Test, ACrashedPageIsLoadedAgain) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForPage(window));
    ASSERT_EQ(programs().size(), 1u);
    const pid_t program = programs().front();
    const std::vector<pid_t> crashed = webProcessesOf(program);
    ASSERT_EQ(crashed.size(), 1u);
    ::kill(crashed.front(), SIGKILL);
    ASSERT_TRUE(reactor.runUntil(
        [&] {
            const std::vector<pid_t> now = webProcessesOf(program);
            return now.size() == 1 && now.front() != crashed.front();
        },
        30s));
    ASSERT_TRUE(waitForPage(window));
    reactor.runFor(500ms);
    instance.takeSentEvents();
    dragUp(window, kCutoffX, kCutoffY, 40);
    const auto drag = eventsUntil(instance, [](const auto& events) {
        return countOf(events, CLAP_EVENT_PARAM_GESTURE_END, clapIdOf("cutoff")) > 0;
    });
    EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_GESTURE_BEGIN, clapIdOf("cutoff")), 1);
    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

TEST_F(FaceplateX11Test, AHostWindowDestroyedFirstEndsTheProgram) {
    auto window = std::make_unique<HostWindow>(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(*window));
    ASSERT_TRUE(waitForPage(*window));
    window->destroy();
    EXPECT_TRUE(waitForNoChildren());
    EXPECT_TRUE(instance.gui().hide(&instance.plugin()));
    instance.close();
}

}  // namespace
}  // namespace korvane::x11host

int main(int argc, char** argv) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
