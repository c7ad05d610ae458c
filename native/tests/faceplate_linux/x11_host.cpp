/*
 * Plays the host's side for plug-in instances on a real X connection and looks at the outcome
 * through pixels and /proc. An instance enters itself in a map keyed by its clap_host, so the
 * plug-in's C callbacks can find it and record descriptors and timers there. Reactor::dispatch
 * reads those records, polls, and calls back into the plug-in; nothing registered runs unless
 * runUntil, or a wait built on it, is turning the loop. Instances are added to the reactor by
 * pointer and must be removed before they are destroyed.
 */
#include "x11_host.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "clap/ext/params.h"

namespace korvane::x11host {
namespace {

constexpr int kWidth = 1000;
// The faceplate's program, as the kernel names its processes (15 characters at most).
constexpr const char* kProgramName = "korvane-faceplate";
constexpr int kHeight = 760;

// Xlib's default handler ends the process on an error. A handler is set for the whole process, so
// it also covers other code here that uses Xlib.
int ignoreXError(::Display*, XErrorEvent*) { return 0; }

// The pointers are not owned: the constructor of HostedFaceplate enters them and its destructor
// takes them out.
std::map<const clap_host*, HostedFaceplate*>& instancesByHost() {
    static std::map<const clap_host*, HostedFaceplate*> instances;
    return instances;
}

// at() throws for an unknown host, where [] would insert a null pointer that is then dereferenced.
HostedFaceplate& instanceOf(const clap_host* host) { return *instancesByHost().at(host); }

}  // namespace

void Pixels::save(const std::string& path) const {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    for (const std::uint32_t pixel : rgb) {
        // The conversion to char keeps the low eight bits, so 0x123456 is written as 12, 34, 56,
        // red first as PPM wants it.
        const char bytes[3] = {char(pixel >> 16), char(pixel >> 8), char(pixel)};
        file.write(bytes, 3);
    }
}

Display::Display() : display_(XOpenDisplay(nullptr)) {
    // The server may still be letting go of the clients of an earlier test.
    for (int tries = 0; display_ == nullptr && tries < 100; ++tries) {
        ::usleep(50000);
        // With 50 ms before each of up to 100 further tries, the wait adds up to about five
        // seconds.
        display_ = XOpenDisplay(nullptr);
    }
    if (display_ == nullptr) throw std::runtime_error("no X display");
    // A window that the plug-in's program or the host destroyed may still be named in a
    // request: that is no failure of the host.
    XSetErrorHandler(ignoreXError);
}

Display::~Display() { XCloseDisplay(display_); }

// Events are read and thrown away. XNextEvent blocks on an empty queue, hence the question to
// XPending before each one.
void Display::drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

// The -1 means the screen the pointer is on. The flush sends the request at once instead of
// leaving it in Xlib's buffer until the loop next runs.
void Display::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

void Display::button(bool down) {
    XTestFakeButtonEvent(display_, 1, down, CurrentTime);
    XFlush(display_);
}

// Takes a keysym's name, such as "Return", and presses only the key that carries it. Modifiers are
// not added: a shifted character needs its own call for the Shift key first.
void Display::key(const char* keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(keysym)), down, CurrentTime);
    XFlush(display_);
}

HostWindow::HostWindow(Display& display, int x, int y) : display_(display), x_(x), y_(y) {
    ::Display* d = display.get();
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, kWidth, kHeight, 0, 0, 0x202020);
    // Selected before the window is mapped; otherwise MapNotify could be missed and the loop below
    // would wait without end.
    XSelectInput(d, window_, StructureNotifyMask);
    XMapWindow(d, window_);
    // Mapped before anything is embedded in it.
    for (XEvent event;;) {
        XWindowEvent(d, window_, StructureNotifyMask, &event);
        if (event.type == MapNotify) break;
    }
    // The server refuses the focus to a window that is not viewable, and ignoreXError would hide
    // the refusal, so this has to follow MapNotify.
    XSetInputFocus(d, window_, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

HostWindow::~HostWindow() { destroy(); }

// May be called repeatedly: the id is set to 0, so the destructor does nothing after an explicit
// call. XSync waits until the server has carried out the destruction.
void HostWindow::destroy() {
    if (window_ == 0) return;
    XDestroyWindow(display_.get(), window_);
    XSync(display_.get(), False);
    window_ = 0;
}

Pixels HostWindow::capture() const {
    Pixels pixels;
    // The window's whole area must lie on the screen and be viewable, or the request fails. The
    // caller then gets empty Pixels, which showsFaceplate answers with false.
    XImage* image = XGetImage(display_.get(), window_, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.width = kWidth;
    pixels.height = kHeight;
    pixels.rgb.resize(std::size_t(kWidth) * kHeight);
    // XGetPixel takes care of the image's byte order and row padding. The mask drops what lies
    // above the 24 colour bits, and the result is 0xRRGGBB on a visual with red in the high byte.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.rgb[std::size_t(y) * kWidth + std::size_t(x)] =
                std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

HostedFaceplate::HostedFaceplate(const clap_plugin_factory& factory, HostOffer offer)
    : host_("Korvane X11 test host") {
    // The lambdas capture nothing, so they convert to C function pointers and reach their instance
    // through the host pointer. Registering a descriptor twice replaces its flags but answers
    // false, since only a new entry counts as success.
    fdSupport_.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t flags) {
        return instanceOf(h).fds_.insert_or_assign(fd, flags).second;
    };
    fdSupport_.modify_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t flags) {
        auto& fds = instanceOf(h).fds_;
        const auto it = fds.find(fd);
        if (it == fds.end()) return false;
        it->second = flags;
        return true;
    };
    fdSupport_.unregister_fd = [](const clap_host* h, int fd) { return instanceOf(h).fds_.erase(fd) == 1; };
    // A period of 1 ms becomes 5 and one of 5000 becomes 1000. Ids count up from 1 and are not
    // handed out again after unregistering, so an id that dispatch has noted cannot come to mean a
    // newer timer.
    timerSupport_.register_timer = [](const clap_host* h, std::uint32_t period, clap_id* id) {
        HostedFaceplate& self = instanceOf(h);
        // A host keeps its timers at a sensible pace.
        const auto milliseconds = std::chrono::milliseconds(std::clamp<std::uint32_t>(period, 5, 1000));
        *id = self.nextTimer_++;
        self.timers_[*id] = {milliseconds, Clock::now() + milliseconds};
        return true;
    };
    timerSupport_.unregister_timer = [](const clap_host* h, clap_id id) {
        return instanceOf(h).timers_.erase(id) == 1;
    };
    if (offer.fdSupport) host_.offerExtension(CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport_);
    if (offer.timerSupport) host_.offerExtension(CLAP_EXT_TIMER_SUPPORT, &timerSupport_);
    // Must precede the plug-in's creation and init, which may already register timers or
    // descriptors; instanceOf would throw for them.
    instancesByHost()[host_.clapHost()] = this;

    plugin_ = std::make_unique<host::HostedPlugin>(factory, host_, "co.tessaline.korvane");
    if (!plugin_->init() || !plugin_->activate(48000.0, 1, 512) || !plugin_->startProcessing())
        throw std::runtime_error("the plug-in did not start");
    const clap_plugin& p = plugin();
    // CLAP allows get_extension only after init. The plug-in's halves are required even if the
    // offer withholds the host's, and dispatch calls them without a check for null.
    gui_ = static_cast<const clap_plugin_gui*>(p.get_extension(&p, CLAP_EXT_GUI));
    pluginFds_ = static_cast<const clap_plugin_posix_fd_support*>(p.get_extension(&p, CLAP_EXT_POSIX_FD_SUPPORT));
    pluginTimers_ = static_cast<const clap_plugin_timer_support*>(p.get_extension(&p, CLAP_EXT_TIMER_SUPPORT));
    if (gui_ == nullptr || pluginFds_ == nullptr || pluginTimers_ == nullptr)
        throw std::runtime_error("the plug-in offers no X11 GUI");
}

HostedFaceplate::~HostedFaceplate() {
    // The plug-in goes first, while its map entry, fds_ and timers_ still exist, because its
    // teardown may unregister through the callbacks. Left to member order, fds_ and timers_ would
    // be destroyed before it.
    plugin_.reset();
    instancesByHost().erase(host_.clapHost());
}

// Stops at the first refusal. If set_parent or show refuses, the GUI has already been created and
// is still to be ended with close().
bool HostedFaceplate::open(const HostWindow& window) {
    const clap_plugin& p = plugin();
    if (!gui_->create(&p, CLAP_WINDOW_API_X11, false)) return false;
    clap_window_t parent{CLAP_WINDOW_API_X11, {}};
    parent.x11 = window.id();
    return gui_->set_parent(&p, &parent) && gui_->show(&p);
}

float HostedFaceplate::process(const std::vector<clap_event_param_value>& params) {
    // The block is reused from call to call, so events of the previous one must go. CLAP wants
    // input events in time order; they are pushed as given, so the caller's order counts.
    block_.in.clear();
    block_.out.clear();
    for (const clap_event_param_value& event : params) block_.in.push(event);
    block_.run(*plugin_, 512);
    collect(block_.out);
    // The peak is the largest absolute sample over both channels. The 512 frames match the maximum
    // given to activate and the size of block_.
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t i = 0; i < 512; ++i) peak = std::max(peak, std::abs(block_.output.channel(c)[i]));
    return peak;
}

void HostedFaceplate::flushValue(clap_id paramId, double value) {
    host::EventList in;
    host::EventList out;
    in.push(host::paramValueEvent(0, paramId, value));
    plugin_->flush(in, out);
    collect(out);
}

// Appends, so events from process, flushValue and takeSentEvents stay in one list in the order
// they were collected.
void HostedFaceplate::collect(const host::EventList& out) {
    for (const host::ParamEvent& event : host::paramEvents(out)) sent_.push_back(event);
}

std::vector<host::ParamEvent> HostedFaceplate::takeSentEvents() {
    // What waits in the plug-in's queue comes with a flush, as a host collects it.
    host::EventList in;
    host::EventList out;
    plugin_->flush(in, out);
    collect(out);
    // The exchange leaves sent_ empty, so an event is handed out once.
    return std::exchange(sent_, {});
}

// Only the pointer is dropped; an instance that was not added changes nothing. Not for use inside
// a plug-in callback, since dispatch is then iterating over instances_.
void Reactor::remove(HostedFaceplate& instance) {
    instances_.erase(std::remove(instances_.begin(), instances_.end(), &instance), instances_.end());
}

// The condition is asked before the clock, so one that already holds succeeds even with a limit of
// zero, and the last round is still judged. The time can be overrun by the length of one round.
bool Reactor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) return false;
        dispatch(5);
    }
    return true;
}

void Reactor::dispatch(int timeoutMs) {
    // Entry 0 is the display and has no owner; the two vectors run in parallel by index. They are
    // a copy, because callbacks may change fds_ during the round. Events Xlib has already read
    // into its queue no longer make the socket readable, so the poll must not wait while XPending
    // reports some.
    std::vector<pollfd> entries{{display_.fd(), POLLIN, 0}};
    std::vector<HostedFaceplate*> owners{nullptr};
    for (HostedFaceplate* instance : instances_) {
        for (const auto& [fd, flags] : instance->fds_) {
            short events = 0;
            if (flags & CLAP_POSIX_FD_READ) events |= POLLIN;
            if (flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
            entries.push_back({fd, events, 0});
            owners.push_back(instance);
        }
    }
    ::poll(entries.data(), entries.size(), XPending(display_.get()) > 0 ? 0 : timeoutMs);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].revents == 0) continue;
        HostedFaceplate& instance = *owners[i];
        // It may have been unregistered by an earlier callback of this round.
        if (instance.fds_.count(entries[i].fd) == 0) continue;
        clap_posix_fd_flags_t flags = 0;
        if (entries[i].revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (entries[i].revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        // poll reports these two without being asked, so a descriptor registered with no flags can
        // still be told of an error. A hang-up with data left passes both READ and ERROR.
        if (entries[i].revents & (POLLERR | POLLHUP)) flags |= CLAP_POSIX_FD_ERROR;
        instance.pluginFds_->on_fd(&instance.plugin(), entries[i].fd, flags);
    }
    const Clock::time_point now = Clock::now();
    for (HostedFaceplate* instance : instances_) {
        // Due ids are gathered first, because on_timer may add or remove timers and so change the
        // map being walked. For the same reason each id is looked up again before its call.
        std::vector<clap_id> due;
        for (auto& [id, timer] : instance->timers_) {
            if (timer.due <= now) {
                // Counted from now and not from the missed time: a 10 ms timer that is 35 ms late
                // runs once, then again 10 ms later, with no burst to catch up.
                timer.due = now + timer.period;
                due.push_back(id);
            }
        }
        for (const clap_id id : due) {
            if (instance->timers_.count(id) == 0) continue;
            ++instance->timerTicks_;
            instance->pluginTimers_->on_timer(&instance->plugin(), id);
        }
        // Compares running totals, so several requests between two rounds are answered by one
        // call. The total is stored before the call, which leaves a request made inside
        // on_main_thread for the next round.
        const int asked = instance->host_.requestCallbackCalls();
        if (asked != instance->callbacksServed_) {
            instance->callbacksServed_ = asked;
            instance->plugin().on_main_thread(&instance->plugin());
        }
    }
    // Unread events would keep the display's socket readable, and each later poll would return at
    // once.
    display_.drain();
}

bool showsFaceplate(const Pixels& pixels) {
    if (pixels.rgb.empty()) return false;
    std::size_t orange = 0;
    for (const std::uint32_t pixel : pixels.rgb) {
        const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
        // A pixel of 0xE08030 (224, 128, 48) counts, as red leads green by 96. The bare window's
        // 0x202020 fails on red alone.
        if (r > 170 && g > 50 && g < 180 && b < 100 && r - g > 60) ++orange;
    }
    // More than a tenth of the pixels must match: of 1000 × 760 = 760,000, at least 76,001.
    return orange * 10 > pixels.rgb.size();
}

bool waitForFaceplate(Reactor& reactor, const HostWindow& window, std::chrono::milliseconds limit) {
    return reactor.runUntil([&] { return showsFaceplate(window.capture()); }, limit);
}

bool waitForNoChildren(Reactor& reactor, std::chrono::milliseconds limit) {
    // The name has 17 characters, so it is cut to "korvane-facepla", the form commandOf returns.
    const std::string program = std::string(kProgramName).substr(0, 15);
    return reactor.runUntil(
        [&] {
            // WNOHANG passes over children that are still running. The plug-in's programs are left
            // alone, because reaping one here would take its exit status from the plug-in.
            for (const pid_t pid : childProcesses())
                if (commandOf(pid) != program) ::waitpid(pid, nullptr, WNOHANG);
            // Ended children that nobody has reaped still count, so this also waits for the
            // plug-in to reap its own.
            return childProcesses().empty();
        },
        limit);
}

namespace {

// A file of /proc whole, or empty: a process may end while its files are read, and a stream
// would throw then.
std::string procFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    // Reads until the end or an error, as files in /proc do not tell their size beforehand.
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(count));
    ::close(fd);
    return text;
}

struct ProcessStatus {
    std::string command;
    char state = 0;
    pid_t parent = 0;
};

// From /proc/<pid>/stat, "pid (command) state parent ...", whose command may hold spaces and
// parentheses; nothing for a process that is gone.
std::optional<ProcessStatus> statusOf(pid_t pid) {
    const std::string stat = procFile("/proc/" + std::to_string(pid) + "/stat");
    // First opening and last closing parenthesis: "12 (a) b) S 1" gives the command "a) b" and
    // leaves "S 1" for the state and the parent. The check on close + 2 keeps substr from throwing
    // on a text cut short.
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size()) return std::nullopt;
    ProcessStatus status;
    status.command = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    rest >> status.state >> status.parent;
    return status;
}

std::map<pid_t, ProcessStatus> allProcesses() {
    std::map<pid_t, ProcessStatus> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* entry = ::readdir(proc)) {
        // Names that are not numbers, such as "self" or ".", give 0 and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        if (std::optional<ProcessStatus> status = statusOf(pid)) processes.emplace(pid, std::move(*status));
    }
    ::closedir(proc);
    return processes;
}

}  // namespace

std::vector<pid_t> childProcesses(const std::string& named) {
    std::vector<pid_t> children;
    const pid_t self = ::getpid();
    for (const auto& [pid, status] : allProcesses()) {
        if (status.parent != self) continue;
        // The kernel keeps 15 characters of a command's name.
        if (!named.empty() && status.command != named.substr(0, 15)) continue;
        children.push_back(pid);
    }
    return children;
}

std::vector<pid_t> descendantProcesses(pid_t root) {
    // One reading of /proc serves the whole walk, so a process started meanwhile may be absent.
    // The list of parents works as a stack, and root itself is not in the result.
    const std::map<pid_t, ProcessStatus> processes = allProcesses();
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& [pid, status] : processes) {
            if (status.parent != parent || status.state == 'Z') continue;
            found.push_back(pid);
            parents.push_back(pid);
        }
    }
    return found;
}

std::string commandOf(pid_t pid) {
    const std::optional<ProcessStatus> status = statusOf(pid);
    return status ? status->command : std::string();
}

ProcessMemory memoryOf(pid_t pid) {
    ProcessMemory memory;
    std::istringstream rollup(procFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string line; std::getline(rollup, line);) {
        // The header line matches none of the prefixes, so whatever number is read from it goes
        // unused. The colon in "Pss:" keeps out longer names such as Pss_Anon.
        const long kilobytes = std::atol(line.c_str() + line.find(':') + 1);
        if (line.rfind("Pss:", 0) == 0) memory.proportionalKilobytes = kilobytes;
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            memory.privateKilobytes += kilobytes;
    }
    // Both figures stay 0 when the file could not be read, for instance because the process has
    // ended.
    return memory;
}

long residentKilobytes() {
    std::istringstream status(procFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    // Skipping the six characters of "VmRSS:" leaves the number, and atol passes over the blanks
    // before it.
    return 0;
}

int openDescriptors() {
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return 0;
    while (const dirent* entry = ::readdir(fds))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(fds);
    return count - 1;  // the directory's own descriptor
}

}  // namespace korvane::x11host
