#include "plugin/gui.h"

#include "plugin/bridge.h"
#include "plugin/plugin_instance.h"
#include "plugin/resources.h"

namespace korvane {
namespace {

webview::BrowserViewOptions faceplateViewOptions() {
    webview::BrowserViewOptions options;
    options.enableDeveloperTools = false;
    options.transparentBackground = false;
    options.fetchResource = fetchResource;
    // The page stays on its own origin: no other address and no new window.
    options.acceptRequest = [](std::string_view) { return false; };
    return options;
}

}  // namespace

Gui::Gui(PluginInstance& owner, webview::BrowserPlatform* platform) : owner_(owner) {
    // Changes from before the faceplate existed are in the page's first snapshot anyway.
    owner_.takeFaceplateRefresh();
    if (platform == nullptr) return;
    view_ = platform->createView(faceplateViewOptions());
    // The bindings must be in place before the page loads; a view without a window takes none.
    if (hasWindow()) bindBridgeFunctions(*view_, owner_);
    timer_ = platform->startTimer(kRefreshPeriod, [this] {
        if (owner_.takeFaceplateRefresh()) pushRefresh();
        return true;
    });
}

Gui::~Gui() {
    timer_.reset();
    view_.reset();
}

bool Gui::embedInto(void* parentWindow) { return hasWindow() && view_->embedInto(parentWindow); }

void Gui::show() {
    if (hasWindow()) view_->setVisible(true);
    pushRefresh();
}

void Gui::hide() {
    if (hasWindow()) view_->setVisible(false);
}

void Gui::pushRefresh() {
    if (hasWindow()) view_->evaluateScript(refreshScript(owner_));
}

}  // namespace korvane
