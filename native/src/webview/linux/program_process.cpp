#include "webview/linux/program_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace korvane::webview::faceplate {
namespace {

// Closes a descriptor when it goes out of scope.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) ::close(fd);
    }
};

// Signals the host may have changed for itself, back to their defaults for the program.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM,
                                   SIGUSR1, SIGUSR2};

}  // namespace

std::unique_ptr<ProgramProcess> ProgramProcess::start(const std::string& path, int& socket) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    Closer ours{ends[0]};
    Closer theirs{ends[1]};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return nullptr;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    // The program gets its end as descriptor 3 and none of the host's other descriptors.
    ::posix_spawn_file_actions_adddup2(&actions, theirs.fd, kProgramSocketFd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, kProgramSocketFd + 1);
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : kDefaultSignals) sigaddset(&signals, signal);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int status = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (status != 0) return nullptr;

    const int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Without a process descriptor it cannot be ended safely later: end it now.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return nullptr;
    }
    socket = ours.fd;
    ours.fd = -1;
    return std::unique_ptr<ProgramProcess>(new ProgramProcess(pidfd));
}

ProgramProcess::~ProgramProcess() { end(std::chrono::milliseconds(0)); }

void ProgramProcess::end(std::chrono::milliseconds grace) {
    if (pidfd_ < 0) return;
    pollfd exited{pidfd_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&exited, 1, int(grace.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) ::pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
    // A host that reaps every child may have taken it already (ECHILD).
    siginfo_t info;
    while (::waitid(P_PIDFD, id_t(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
    }
    ::close(pidfd_);
    pidfd_ = -1;
}

}  // namespace korvane::webview::faceplate
