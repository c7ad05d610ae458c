#pragma once

// A browser view whose browser runs in the faceplate program: the page, the bindings and the
// window are the program's, and this side answers what the page asks for (calls of bound
// functions, files under the origin, leaving the origin) with the view's options, on the
// host's main loop. A program that cannot be started, or that ends, leaves a view without a
// window: the plug-in goes on working and the faceplate area stays empty.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webview/browser_view.h"
#include "webview/linux/line_channel.h"
#include "webview/linux/program_process.h"
#include "webview/main_loop.h"

namespace korvane::webview::faceplate {

// How long a program asked to quit has before it is killed.
inline constexpr std::chrono::milliseconds kQuitGrace{2000};

class ProgramView : public BrowserView {
public:
    ProgramView(MainLoop& loop, BrowserViewOptions options, const std::string& programPath);
    // Asks the program to quit, closes the socket and ends the program if it does not.
    ~ProgramView() override;

    // The window lives in the program; while the program runs, the connection to it stands
    // for it here.
    void* nativeWindow() const override;
    bool bind(const std::string& name, BoundFunction function) override;
    void evaluateScript(const std::string& script) override;
    // Takes an X11 window id.
    bool embedInto(void* parentWindow) override;
    void setVisible(bool visible) override;

private:
    void send(const PluginMessage& message);
    void updateWriteInterest();
    // The socket may be read or written.
    void service();
    void handle(const ProgramMessage& message);
    // The program has gone: its window with it.
    void stop(std::chrono::milliseconds grace);

    MainLoop& loop_;
    BrowserViewOptions options_;
    std::unique_ptr<ProgramProcess> process_;
    std::unique_ptr<LineChannel> channel_;
    std::unique_ptr<MainLoop::Watch> watch_;
    std::vector<std::pair<std::string, BoundFunction>> bindings_;
    bool wantsWritable_ = false;
};

}  // namespace korvane::webview::faceplate
