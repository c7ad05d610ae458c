#pragma once

// The faceplate program as a child process of the host: started with one end of a new
// socket pair as its descriptor 3, and ended only through a process descriptor, so that
// nothing but that very process is ever signalled, even after something else has reaped it.

#include <chrono>
#include <memory>
#include <string>

namespace korvane::webview::faceplate {

// The descriptor the program finds its end of the socket pair on.
inline constexpr int kProgramSocketFd = 3;

class ProgramProcess {
public:
    // Nothing when the program cannot be started. `socket` receives the plug-in's end.
    static std::unique_ptr<ProgramProcess> start(const std::string& path, int& socket);
    // Ends it as end() does, with no time to quit.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Gives it `grace` to end by itself (it does once its socket closes), then kills it;
    // reaps it either way. Does nothing the second time.
    void end(std::chrono::milliseconds grace);

private:
    explicit ProgramProcess(int pidfd) : pidfd_(pidfd) {}

    int pidfd_;  // -1 once ended
};

}  // namespace korvane::webview::faceplate
