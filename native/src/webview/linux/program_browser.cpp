// Linux: the faceplate's browser is the program korvane-faceplate beside the plug-in module,
// found from the module's own path; its views and timers run on the host's main loop.

#include <dlfcn.h>

#include <string>

#include "webview/linux/program_view.h"
#include "webview/system_browser.h"

namespace korvane::webview {
namespace {

constexpr const char* kProgramName = "korvane-faceplate";

// The folder of the module this code is in, with its slash; empty when it cannot be told.
std::string moduleFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class ProgramBrowser : public BrowserPlatform {
public:
    ProgramBrowser(MainLoop& loop, std::string programPath)
        : loop_(loop), programPath_(std::move(programPath)) {}

    std::unique_ptr<BrowserView> createView(BrowserViewOptions options) override {
        return std::make_unique<faceplate::ProgramView>(loop_, std::move(options), programPath_);
    }

    std::unique_ptr<RepeatingTimer> startTimer(std::chrono::milliseconds period,
                                               std::function<bool()> tick) override {
        return loop_.startTimer(period, std::move(tick));
    }

private:
    MainLoop& loop_;
    std::string programPath_;
};

}  // namespace

std::unique_ptr<BrowserPlatform> systemBrowserPlatform(MainLoop& hostLoop) {
    // A module found by a relative path (dladdr gives it as loaded) would lead the program's
    // path off the working folder: only an absolute one is taken.
    const std::string folder = moduleFolder();
    if (folder.empty() || folder.front() != '/') return nullptr;
    return std::make_unique<ProgramBrowser>(hostLoop, folder + kProgramName);
}

}  // namespace korvane::webview
