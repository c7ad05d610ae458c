// The Linux faceplate in a real X11 host window under Xvfb: Korvane.clap loaded as a
// workstation loads it, its program korvane-faceplate showing the page inside the host's
// window, and the host's view of it: the events synthetic input produces, what a host
// change shows, several instances, many openings and closings, and the program or the
// host's window going away under it, or a plug-in without its program.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "clap/factory/preset-discovery.h"
#include "engine/param_table.h"
#include "x11_host.h"

namespace korvane::x11host {
namespace {

constexpr const char* kProgram = "korvane-faceplate";

// AddressSanitizer holds freed blocks in quarantine, so the host's resident memory grows
// without any leak; there its leak check at exit stands in for the bound on growth.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentGrowthShowsLeaks = false;
#else
constexpr bool kResidentGrowthShowsLeaks = true;
#endif

const host::PluginModule& module() {
    static const host::PluginModule plugin(KORVANE_PLUGIN_PATH);
    return plugin;
}

// Where the page draws what the tests use, in the window at scale 1.
constexpr int kCutoffX = 80, kCutoffY = 313;        // the cutoff knob's cap
constexpr int kNextPresetX = 958, kNextPresetY = 44;  // the ">" preset button
constexpr int kHeaderX = 240, kHeaderY = 40;          // the tag line, where nothing reacts

using SentEvents = std::vector<host::ParamEvent>;

clap_id clapIdOf(const char* key) { return kParams[paramIndexByKey(key)].clapId; }

std::vector<std::uint32_t> area(const Pixels& pixels, int left, int top, int width, int height) {
    std::vector<std::uint32_t> found;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) found.push_back(pixels.at(x, y));
    return found;
}

// From 0 (black) to 255 (white), over the pixels.
double meanBrightness(const std::vector<std::uint32_t>& pixels) {
    double sum = 0.0;
    for (const std::uint32_t pixel : pixels) sum += ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3.0;
    return sum / double(pixels.size());
}

// The badge's name is written, in Orbitron: the last of the page's fonts to arrive, and
// until it has, its text is not drawn at all.
bool badgeLettered(const Pixels& pixels) {
    const std::vector<std::uint32_t> badge = area(pixels, 40, 30, 90, 20);
    return std::count_if(badge.begin(), badge.end(), [](std::uint32_t pixel) {
               return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) > 180 && (pixel & 0xFF) > 150;
           }) >= 100;
}

// The cutoff knob with its arc.
std::vector<std::uint32_t> cutoffKnob(const Pixels& pixels) {
    return area(pixels, kCutoffX - 40, kCutoffY - 40, 80, 80);
}

// The preset menu in the display, which shows the chosen preset's name.
std::vector<std::uint32_t> presetMenu(const Pixels& pixels) { return area(pixels, 700, 30, 240, 30); }

int countOf(const SentEvents& events, std::uint16_t type, clap_id id) {
    return int(std::count_if(events.begin(), events.end(),
                             [&](const auto& e) { return e.type == type && e.paramId == id; }));
}

int countOf(const SentEvents& events, std::uint16_t type) {
    return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.type == type; }));
}

// The state text saved with this preset name and edited flag.
bool savedWith(HostedFaceplate& instance, const std::string& preset, bool edited) {
    const std::string expected = "\npreset " + preset + "\nedited " + (edited ? "1" : "0") + "\n";
    return instance.hosted().save().value_or("").find(expected) != std::string::npos;
}

std::vector<pid_t> programs() { return childProcesses(kProgram); }

// The web processes the program runs the page in.
std::vector<pid_t> webProcessesOf(pid_t program) {
    std::vector<pid_t> found;
    for (const pid_t pid : descendantProcesses(program))
        if (commandOf(pid) == "WebKitWebProces") found.push_back(pid);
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

    bool waitForPage(const HostWindow& window) { return waitForFaceplate(reactor, window); }

    // The page is drawn with all its fonts and has stopped changing (the first refresh is
    // shown): what input lands on is where the tests expect it.
    bool waitForSettledPage(const HostWindow& window) {
        if (!waitForPage(window)) return false;
        Pixels last = window.capture();
        Clock::time_point since = Clock::now();
        return reactor.runUntil(
            [&] {
                Pixels now = window.capture();
                if (now.rgb != last.rgb) {
                    last = std::move(now);
                    since = Clock::now();
                }
                return badgeLettered(last) && Clock::now() - since >= 300ms;
            },
            30s);
    }

    bool waitForNoChildren() { return x11host::waitForNoChildren(reactor); }

    // Collects the instance's parameter events into `events` until `enough` holds of them;
    // false when it does not within the limit.
    bool collectUntil(HostedFaceplate& instance, SentEvents& events,
                      const std::function<bool(const SentEvents&)>& enough) {
        return reactor.runUntil(
            [&] {
                for (const auto& e : instance.takeSentEvents()) events.push_back(e);
                return enough(events);
            },
            30s);
    }

    SentEvents eventsUntil(HostedFaceplate& instance, const std::function<bool(const SentEvents&)>& enough) {
        SentEvents events;
        EXPECT_TRUE(collectUntil(instance, events, enough)) << "the host did not get the events";
        return events;
    }

    // The cutoff knob dragged upwards with the mouse, 10 pixels at a time, each step once the
    // host has the value of the one before (so that the page sees every step, however
    // loaded the machine); what the host got for it.
    SentEvents dragCutoffUp(HostedFaceplate& instance, const HostWindow& window, int distance) {
        const clap_id cutoff = clapIdOf("cutoff");
        SentEvents events;
        display.movePointer(window.x() + kCutoffX, window.y() + kCutoffY);
        display.button(true);
        const bool begun = collectUntil(instance, events, [&](const SentEvents& sent) {
            return countOf(sent, CLAP_EVENT_PARAM_GESTURE_BEGIN, cutoff) > 0;
        });
        for (int moved = 10; begun && moved <= distance; moved += 10) {
            const int values = countOf(events, CLAP_EVENT_PARAM_VALUE, cutoff);
            display.movePointer(window.x() + kCutoffX, window.y() + kCutoffY - moved);
            EXPECT_TRUE(collectUntil(instance, events, [&](const SentEvents& sent) {
                return countOf(sent, CLAP_EVENT_PARAM_VALUE, cutoff) > values;
            })) << "no value for the step to " << moved << " pixels";
        }
        display.button(false);
        EXPECT_TRUE(collectUntil(instance, events, [&](const SentEvents& sent) {
            return countOf(sent, CLAP_EVENT_PARAM_GESTURE_END, cutoff) > 0;
        })) << "the drag did not end";
        return events;
    }

    void click(const HostWindow& window, int x, int y) {
        display.movePointer(window.x() + x, window.y() + y);
        display.button(true);
        display.button(false);
    }

    // A key pressed and let go.
    void type(const char* keysym) {
        display.key(keysym, true);
        display.key(keysym, false);
    }

    Display display;
    Reactor reactor;
    std::vector<std::unique_ptr<HostedFaceplate>> instances;
};

TEST_F(FaceplateX11Test, ThePageInTheHostWindowTalksToThePlugin) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForSettledPage(window)) << "the page never appeared";
    const Pixels shot = window.capture();
    shot.save(KORVANE_SCREENSHOT_DIR "/faceplate.ppm");
    // Menus come in the panel's dark colours, not in the light ones of the system's theme.
    EXPECT_LT(meanBrightness(area(shot, 652, 133, 80, 14)), 100.0) << "the Sample menu";
    instance.takeSentEvents();
    const clap_id cutoff = clapIdOf("cutoff");

    // A host change moves the knob.
    const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
    instance.flushValue(cutoff, 300.0);
    EXPECT_TRUE(reactor.runUntil([&] { return cutoffKnob(window.capture()) != knob; }, 20s))
        << "the knob did not follow the host";

    // The host's window has the keyboard: keys typed with the pointer over the faceplate play
    // the engine, before anything was clicked.
    display.movePointer(window.x() + kHeaderX, window.y() + kHeaderY);
    EXPECT_EQ(instance.process(), 0.0f) << "silent before the key";
    display.key("a", true);
    EXPECT_TRUE(reactor.runUntil([&] { return instance.process() > 0.001f; }, 20s)) << "no note";
    display.key("a", false);

    // A knob drag: one gesture, its values, its end, as on Windows.
    const std::vector<std::uint32_t> menu = presetMenu(window.capture());
    const double before = instance.hosted().value(cutoff).value();
    const SentEvents drag = dragCutoffUp(instance, window, 60);
    ASSERT_FALSE(drag.empty());
    EXPECT_EQ(drag.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_GESTURE_BEGIN, cutoff), 1);
    EXPECT_EQ(countOf(drag, CLAP_EVENT_PARAM_VALUE, cutoff), 6);
    EXPECT_EQ(drag.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_GT(instance.hosted().value(cutoff).value(), before);

    // The page has the keyboard focus as in a browser window of its own: once the drag's
    // readout has gone from the display, Tab moves the focus from the dragged knob to the
    // next, which shows its readout there and takes the arrow keys.
    ASSERT_TRUE(reactor.runUntil([&] { return presetMenu(window.capture()) == menu; }, 20s));
    type("Tab");
    EXPECT_TRUE(reactor.runUntil([&] { return presetMenu(window.capture()) != menu; }, 20s))
        << "the focused knob shows no readout";
    type("Up");
    const clap_id resonance = clapIdOf("resonance");
    const SentEvents keys = eventsUntil(instance, [&](const SentEvents& events) {
        return countOf(events, CLAP_EVENT_PARAM_VALUE, resonance) > 0;
    });
    EXPECT_EQ(countOf(keys, CLAP_EVENT_PARAM_VALUE, cutoff), 0);

    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

// A preset chosen with the mouse reaches the host as on Windows: every one of the 97 values as
// a gesture of its own, with the preset's values, then the preset's name with the edited flag
// cleared; the next knob turn marks it edited. The display shows every choice: the page goes
// on painting after the mouse was pressed in it.
TEST_F(FaceplateX11Test, APresetChosenWithTheMouseReachesTheHost) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForSettledPage(window));
    instance.takeSentEvents();
    // ">" goes from "Choose a sound..." to the first preset, then to the next.
    for (const char* name : {"Init", "Supersaw Lead"}) {
        SCOPED_TRACE(name);
        host::Host referenceHost("reference");
        host::HostedPlugin reference(module(), referenceHost, "co.tessaline.korvane");
        ASSERT_TRUE(reference.init());
        ASSERT_TRUE(reference.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, name));

        const std::vector<std::uint32_t> menu = presetMenu(window.capture());
        const int dirtyMarks = instance.host().markDirtyCalls();
        click(window, kNextPresetX, kNextPresetY);
        const SentEvents events = eventsUntil(instance, [](const SentEvents& sent) {
            return countOf(sent, CLAP_EVENT_PARAM_GESTURE_END) >= kParamCount;
        });
        for (const ParamInfo& param : kParams) {
            std::vector<std::uint16_t> types;
            double sent = -1.0;
            for (const auto& e : events) {
                if (e.paramId != param.clapId) continue;
                types.push_back(e.type);
                if (e.type == CLAP_EVENT_PARAM_VALUE) sent = e.value;
            }
            EXPECT_EQ(types, (std::vector<std::uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                         CLAP_EVENT_PARAM_GESTURE_END}))
                << param.id;
            EXPECT_EQ(sent, reference.value(param.clapId).value()) << param.id;
            EXPECT_EQ(instance.hosted().value(param.clapId), reference.value(param.clapId)) << param.id;
        }
        EXPECT_TRUE(reactor.runUntil([&] { return savedWith(instance, name, false); }, 20s));
        EXPECT_GT(instance.host().markDirtyCalls(), dirtyMarks);
        EXPECT_TRUE(reactor.runUntil([&] { return presetMenu(window.capture()) != menu; }, 20s))
            << "the display does not show the preset";
    }
    dragCutoffUp(instance, window, 20);
    EXPECT_TRUE(reactor.runUntil([&] { return savedWith(instance, "Supersaw Lead", true); }, 20s));

    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

// Hidden, the faceplate leaves the host's window empty and still follows the host; shown
// again, it shows what changed meanwhile.
TEST_F(FaceplateX11Test, AHiddenFaceplateComesBackUpToDate) {
    HostWindow window(display, 0, 0);
    HostedFaceplate& instance = makeInstance();
    ASSERT_TRUE(instance.open(window));
    ASSERT_TRUE(waitForSettledPage(window));
    const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
    const clap_plugin& plugin = instance.plugin();
    ASSERT_TRUE(instance.gui().hide(&plugin));
    EXPECT_TRUE(reactor.runUntil([&] { return !showsFaceplate(window.capture()); }, 20s)) << "still shown";
    instance.flushValue(clapIdOf("cutoff"), 300.0);
    ASSERT_TRUE(instance.gui().show(&plugin));
    EXPECT_TRUE(reactor.runUntil(
        [&] {
            const Pixels shown = window.capture();
            return showsFaceplate(shown) && cutoffKnob(shown) != knob;
        },
        20s))
        << "not shown again with the host's change";
    instance.close();
    EXPECT_TRUE(waitForNoChildren());
}

// Korvane.clap without its program beside it: the host gets a faceplate with nothing to embed
// (as on Windows without WebView2), and the plug-in plays on.
TEST_F(FaceplateX11Test, WithoutItsProgramTheFaceplateStaysEmpty) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvane-alone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(KORVANE_PLUGIN_PATH, folder / "Korvane.clap",
                               std::filesystem::copy_options::overwrite_existing);
    {
        const host::PluginModule alone((folder / "Korvane.clap").string());
        HostedFaceplate instance(alone, {});
        HostWindow window(display, 0, 0);
        const clap_plugin& plugin = instance.plugin();
        EXPECT_TRUE(instance.gui().create(&plugin, CLAP_WINDOW_API_X11, false));
        clap_window_t parent{CLAP_WINDOW_API_X11, {}};
        parent.x11 = window.id();
        EXPECT_FALSE(instance.gui().set_parent(&plugin, &parent));
        EXPECT_TRUE(instance.gui().show(&plugin));
        EXPECT_TRUE(instance.gui().hide(&plugin));
        EXPECT_TRUE(childProcesses().empty());
        instance.flushValue(clapIdOf("cutoff"), 500.0);
        EXPECT_EQ(instance.hosted().value(clapIdOf("cutoff")), 500.0);
        instance.close();
    }
    std::filesystem::remove_all(folder);
}

// The host's loop without descriptor watching, and without timers too: slower, still working.
TEST_F(FaceplateX11Test, WorksInHostsWithoutDescriptorOrTimerSupport) {
    const HostOffer offers[] = {{false, true}, {false, false}};
    for (const HostOffer& offer : offers) {
        SCOPED_TRACE(offer.timerSupport ? "timers only" : "neither");
        HostWindow window(display, 0, 0);
        HostedFaceplate& instance = makeInstance(offer);
        ASSERT_TRUE(instance.open(window));
        ASSERT_TRUE(waitForSettledPage(window));
        const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
        instance.flushValue(clapIdOf("cutoff"), 20.0);
        EXPECT_TRUE(reactor.runUntil([&] { return cutoffKnob(window.capture()) != knob; }, 20s));
        instance.takeSentEvents();
        const SentEvents drag = dragCutoffUp(instance, window, 40);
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
    ASSERT_TRUE(waitForSettledPage(left));
    ASSERT_TRUE(waitForSettledPage(right));
    EXPECT_EQ(programs().size(), 2u);
    first.takeSentEvents();
    second.takeSentEvents();
    // A drag in the right window reaches the second instance only.
    const SentEvents drag = dragCutoffUp(second, right, 40);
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
    if (kResidentGrowthShowsLeaks) {
        EXPECT_LT(growth, kAllowedGrowthKilobytes);
    }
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
    // Its refresh timer goes on with nothing to push to.
    const int ticks = instance.timerTicks();
    EXPECT_TRUE(reactor.runUntil([&] { return instance.timerTicks() >= ticks + 3; }, 10s));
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
    // The window goes on showing the crashed page's last picture: the new page is up once it
    // shows a value that changed after the crash.
    const std::vector<std::uint32_t> knob = cutoffKnob(window.capture());
    instance.flushValue(clapIdOf("cutoff"), 20.0);
    ASSERT_TRUE(reactor.runUntil([&] { return cutoffKnob(window.capture()) != knob; }, 30s));
    ASSERT_TRUE(waitForSettledPage(window));
    instance.takeSentEvents();
    const SentEvents drag = dragCutoffUp(instance, window, 40);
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
