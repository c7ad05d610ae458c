#pragma once

// A small X11 host for Korvane's Linux faceplate, for tests and benchmarks under Xvfb: a
// top-level window per instance, a reactor that offers the plug-in the host's descriptor
// watching and timers (either can be withheld) and answers its callback requests, the
// plug-in's parameter events as a host collects them, and the screen as pixels and as
// synthetic input (XTest). Main thread only.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clap/ext/gui.h"
#include "clap/ext/posix-fd-support.h"
#include "clap/ext/timer-support.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"
#include "host/process_block.h"

namespace korvane::x11host {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Writes a binary PPM file.
    void save(const std::string& path) const;
};

class Display {
public:
    // Throws std::runtime_error without a display.
    Display();
    ~Display();
    ::Display* get() const { return display_; }
    int fd() const { return ConnectionNumber(display_); }
    // Handles what has arrived; X errors (a window that went away) are counted, not fatal.
    void drain();
    // Synthetic input, in root coordinates.
    void movePointer(int x, int y);
    void button(bool down);
    void key(const char* keysym, bool down);

private:
    ::Display* display_;
};

// A top-level window of the host's, mapped, 1000 × 760, at a fixed place on the screen, with
// the keyboard focus, as a window manager gives it to the window a user works in.
class HostWindow {
public:
    HostWindow(Display& display, int x, int y);
    ~HostWindow();
    Window id() const { return window_; }
    int x() const { return x_; }
    int y() const { return y_; }
    // The host destroys its window (with whatever is embedded in it).
    void destroy();
    // What the window shows, children included.
    Pixels capture() const;

private:
    Display& display_;
    Window window_;
    int x_;
    int y_;
};

struct HostOffer {
    bool fdSupport = true;
    bool timerSupport = true;
};

// One instance of the plug-in in this host.
class HostedFaceplate {
public:
    // From a plug-in module the host loaded, or from the factory of one linked into this
    // program.
    HostedFaceplate(const host::PluginModule& module, HostOffer offer)
        : HostedFaceplate(module.factory(), offer) {}
    HostedFaceplate(const clap_plugin_factory& factory, HostOffer offer);
    ~HostedFaceplate();

    const clap_plugin& plugin() const { return plugin_->plugin(); }
    host::HostedPlugin& hosted() { return *plugin_; }
    const clap_plugin_gui& gui() const { return *gui_; }
    host::Host& host() { return host_; }

    // create, set_parent and show; false when one of them is refused.
    bool open(const HostWindow& window);
    void close() { gui_->destroy(&plugin()); }

    // One block of audio with these input events; collects the plug-in's output events.
    // Returns the block's peak level.
    float process(const std::vector<clap_event_param_value>& params = {});
    // Every parameter event the plug-in sent since the last look (through process or flush).
    std::vector<host::ParamEvent> takeSentEvents();
    // How many times the host has run one of the plug-in's timers.
    int timerTicks() const { return timerTicks_; }
    // A host change of one parameter, as a host that is not processing sends it.
    void flushValue(clap_id paramId, double value);

private:
    friend class Reactor;
    void collect(const host::EventList& out);

    host::Host host_;
    clap_host_posix_fd_support_t fdSupport_;
    clap_host_timer_support_t timerSupport_;
    std::unique_ptr<host::HostedPlugin> plugin_;
    const clap_plugin_gui* gui_ = nullptr;
    const clap_plugin_posix_fd_support* pluginFds_ = nullptr;
    const clap_plugin_timer_support* pluginTimers_ = nullptr;
    std::map<int, clap_posix_fd_flags_t> fds_;
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    std::map<clap_id, Timer> timers_;
    clap_id nextTimer_ = 1;
    int timerTicks_ = 0;
    int callbacksServed_ = 0;
    host::ProcessBlock block_{2, 512};
    std::vector<host::ParamEvent> sent_;
};

// Runs the host's main loop: the display, and every instance's descriptors, timers and
// callback requests.
class Reactor {
public:
    explicit Reactor(Display& display) : display_(display) {}
    void add(HostedFaceplate& instance) { instances_.push_back(&instance); }
    void remove(HostedFaceplate& instance);
    // Runs until `done` answers true or the time is up; answers whether it did.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
    void dispatch(int timeoutMs);

    Display& display_;
    std::vector<HostedFaceplate*> instances_;
};

// The faceplate's colours fill the window: the page is drawn.
bool showsFaceplate(const Pixels& pixels);

// Runs the host's loop until the window shows the faceplate; false when it does not within
// the limit.
bool waitForFaceplate(Reactor& reactor, const HostWindow& window, std::chrono::milliseconds limit = 60s);
// Runs the host's loop until nothing this process started is left (the programs and their web
// processes). Orphans that came to this process as their subreaper are reaped here; the
// programs are the plug-in's to reap.
bool waitForNoChildren(Reactor& reactor, std::chrono::milliseconds limit = 30s);

// The processes this one started (direct children), and with `named`, only those whose
// command is that name.
std::vector<pid_t> childProcesses(const std::string& named = "");
// Every living process below `root`: its children, theirs, and so on.
std::vector<pid_t> descendantProcesses(pid_t root);
// A process's command name as the kernel keeps it (at most 15 characters); empty when it is
// gone.
std::string commandOf(pid_t pid);
// This process's resident memory, in kB, and its open descriptors.
long residentKilobytes();
int openDescriptors();
// A process's memory in kB: its proportional share of the pages it maps (shared pages split
// among their users), and its private pages.
struct ProcessMemory {
    long proportionalKilobytes = 0;
    long privateKilobytes = 0;
};
ProcessMemory memoryOf(pid_t pid);

}  // namespace korvane::x11host
