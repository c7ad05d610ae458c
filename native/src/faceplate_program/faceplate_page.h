#pragma once

// The faceplate page in korvane-faceplate: a WebKitGTK view in an undecorated GTK window
// that is reparented into the host's X11 window, talking to the plug-in over the socket
// pair. Pages come from the plug-in's resource table through the "korvane" scheme on an
// ephemeral web context (nothing is kept on disk); the page's calls of bound functions go to
// the plug-in and their answers come back; navigation off the origin and new windows are
// put to the plug-in, which refuses them. Everything runs on the program's GTK main loop.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webview/linux/line_channel.h"

namespace korvane::faceplate_program {

class FaceplatePage {
public:
    // Takes over the socket. Ends the GTK main loop when the plug-in goes or asks to quit.
    // `sandboxed`: the web process runs in WebKit's sandbox.
    FaceplatePage(int socket, bool sandboxed);
    ~FaceplatePage();
    FaceplatePage(const FaceplatePage&) = delete;
    FaceplatePage& operator=(const FaceplatePage&) = delete;

private:
    using RequestId = webview::faceplate::RequestId;

    static gboolean onSocket(gint fd, GIOCondition condition, gpointer self);
    static void onResourceRequest(WebKitURISchemeRequest* request, gpointer self);
    static void answer(WebKitURISchemeRequest* request, const std::optional<webview::Resource>& resource);
    static gboolean onScriptMessage(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean onFocusChange(GtkWidget* plug, GdkEventFocus* event, gpointer self);
    static void onWindowDestroyed(GtkWidget* widget, gpointer self);
    static gboolean onReload(gpointer self);

    void service();
    void handle(const webview::faceplate::PluginMessage& message);
    void send(const webview::faceplate::ProgramMessage& message);
    void updateWriteInterest();
    void embed(std::uint64_t hostWindow);
    void setVisible(bool visible);
    void load();
    void quit();

    std::unique_ptr<webview::faceplate::LineChannel> channel_;
    guint socketSource_ = 0;
    bool watchingWritable_ = false;

    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* contentManager_ = nullptr;
    WebKitWebView* view_ = nullptr;  // owned by window_
    GtkWidget* window_ = nullptr;
    bool embedded_ = false;
    bool loaded_ = false;
    int crashesInARow_ = 0;
    guint reloadSource_ = 0;

    RequestId nextId_ = 0;
    // Waiting for the plug-in's answer; each holds a reference.
    std::map<RequestId, WebKitURISchemeRequest*> fetches_;
    struct PendingCall {
        WebKitScriptMessageReply* reply;
        JSCContext* context;  // the page's, to make the answer in
    };
    std::map<RequestId, PendingCall> calls_;
    std::map<RequestId, WebKitPolicyDecision*> decisions_;
};

}  // namespace korvane::faceplate_program
