#include "faceplate_page.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtkx.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace korvane::faceplate_program {
namespace {

namespace protocol = webview::faceplate;
using nlohmann::ordered_json;

constexpr const char* kScheme = "korvane";
// The page's origin, and its root, where the page itself is.
constexpr std::string_view kOrigin = "korvane://faceplate";
constexpr const char* kRootUrl = "korvane://faceplate/";
// The name the page posts its calls to.
constexpr const char* kMessageHandler = "korvane";

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Defines `name` as a global of the document before its own scripts run: its calls post the
// name and the argument array (through JSON, which turns not-a-number into null) to a message
// handler that answers, and resolve with the JSON text the plug-in answered. (WebView2 has no
// such handler: there the native side settles each call by a script of its own.)
std::string replyingBindingScript(const std::string& name) {
    const std::string quoted = ordered_json(name).dump();
    return "(() => { const handler = window.webkit.messageHandlers." + std::string(kMessageHandler) +
           "; window[" + quoted + "] = (...args) => handler.postMessage(JSON.stringify({name: " +
           quoted + ", arguments: args})).then((text) => JSON.parse(text)); })();";
}

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// XEmbed's messages that make an embedded window active and give it the focus, and take them
// back; XEMBED_FOCUS_IN keeps the focus on the widget that had it last.
constexpr long kXembedWindowActivate = 1;
constexpr long kXembedWindowDeactivate = 2;
constexpr long kXembedFocusIn = 4;
constexpr long kXembedFocusOut = 5;

void sendXembedToSelf(GtkWidget* plug, long message) {
    GdkWindow* window = gtk_widget_get_window(plug);
    if (window == nullptr) return;
    Display* display = xDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_window_get_xid(window);
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(gtk_widget_get_display(plug), "_XEMBED");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
}

// The delay before a crashed page is loaded again, growing while it keeps crashing.
guint reloadDelayMs(int crashesInARow) {
    return guint(std::min(10000, 100 << std::min(crashesInARow, 7)));
}

}  // namespace

FaceplatePage::FaceplatePage(int socket, bool sandboxed)
    : channel_(std::make_unique<protocol::LineChannel>(socket, protocol::kMaxPluginLine)) {
    context_ = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(context_, sandboxed);
    webkit_web_context_register_uri_scheme(context_, kScheme, onResourceRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    contentManager_ = webkit_user_content_manager_new();
    g_signal_connect(contentManager_, "script-message-with-reply-received::korvane",
                     G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_,
                                                                           kMessageHandler, nullptr);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", contentManager_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    // Kept until a window takes it.
    g_object_ref_sink(view_);

    socketSource_ = g_unix_fd_add(channel_->fd(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  onSocket, this);
    // Whatever came before the loop runs.
    service();
}

FaceplatePage::~FaceplatePage() {
    if (socketSource_ != 0) g_source_remove(socketSource_);
    if (reloadSource_ != 0) g_source_remove(reloadSource_);
    for (auto& [id, request] : fetches_) g_object_unref(request);
    for (auto& [id, call] : calls_) {
        webkit_script_message_reply_unref(call.reply);
        g_object_unref(call.context);
    }
    for (auto& [id, decision] : decisions_) {
        webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }
    if (view_ != nullptr) g_object_unref(view_);
    g_object_unref(contentManager_);
    g_object_unref(context_);
}

void FaceplatePage::quit() {
    // The area empties at once, whatever tearing down takes.
    if (window_ != nullptr && embedded_) {
        gtk_widget_hide(window_);
        gdk_display_flush(gdk_display_get_default());
    }
    gtk_main_quit();
}

gboolean FaceplatePage::onSocket(gint, GIOCondition, gpointer self) {
    static_cast<FaceplatePage*>(self)->service();
    return G_SOURCE_CONTINUE;
}

void FaceplatePage::service() {
    channel_->receive();
    while (channel_->isOpen()) {
        const std::optional<std::string> line = channel_->nextLine();
        if (!line) break;
        if (const std::optional<protocol::PluginMessage> message = protocol::parsePluginMessage(*line))
            handle(*message);
    }
    channel_->flush();
    if (!channel_->isOpen()) {
        // The plug-in's end closed: its host destroyed the faceplate, or ended.
        if (socketSource_ != 0) g_source_remove(socketSource_);
        socketSource_ = 0;
        quit();
        return;
    }
    updateWriteInterest();
}

void FaceplatePage::updateWriteInterest() {
    const bool want = channel_->hasPendingOutput();
    if (want == watchingWritable_ || socketSource_ == 0) return;
    watchingWritable_ = want;
    g_source_remove(socketSource_);
    const int condition = G_IO_IN | G_IO_HUP | G_IO_ERR | (want ? G_IO_OUT : 0);
    socketSource_ = g_unix_fd_add(channel_->fd(), GIOCondition(condition), onSocket, this);
}

void FaceplatePage::send(const protocol::ProgramMessage& message) {
    channel_->send(protocol::encode(message));
    updateWriteInterest();
}

void FaceplatePage::handle(const protocol::PluginMessage& message) {
    if (const auto* bind = std::get_if<protocol::Bind>(&message)) {
        WebKitUserScript* script = webkit_user_script_new(
            replyingBindingScript(bind->name).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(contentManager_, script);
        webkit_user_script_unref(script);
    } else if (const auto* evaluate = std::get_if<protocol::Evaluate>(&message)) {
        if (loaded_ && view_ != nullptr)
            webkit_web_view_evaluate_javascript(view_, evaluate->script.c_str(),
                                                gssize(evaluate->script.size()), nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
    } else if (const auto* embed = std::get_if<protocol::Embed>(&message)) {
        this->embed(embed->window);
    } else if (const auto* show = std::get_if<protocol::Show>(&message)) {
        if (embedded_ && window_ != nullptr) setVisible(show->visible);
    } else if (const auto* reply = std::get_if<protocol::Reply>(&message)) {
        const auto it = calls_.find(reply->id);
        if (it == calls_.end()) return;
        const PendingCall waiting = it->second;
        calls_.erase(it);
        if (reply->result) {
            const std::string text =
                reply->result->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            JSCValue* value = jsc_value_new_string(waiting.context, text.c_str());
            webkit_script_message_reply_return_value(waiting.reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(waiting.reply, "");
        }
        webkit_script_message_reply_unref(waiting.reply);
        g_object_unref(waiting.context);
    } else if (const auto* served = std::get_if<protocol::Served>(&message)) {
        const auto it = fetches_.find(served->id);
        if (it == fetches_.end()) return;
        WebKitURISchemeRequest* request = it->second;
        fetches_.erase(it);
        answer(request, served->resource);
        g_object_unref(request);
    } else if (const auto* decision = std::get_if<protocol::Decision>(&message)) {
        const auto it = decisions_.find(decision->id);
        if (it == decisions_.end()) return;
        WebKitPolicyDecision* waiting = it->second;
        decisions_.erase(it);
        if (decision->accept)
            webkit_policy_decision_use(waiting);
        else
            webkit_policy_decision_ignore(waiting);
        g_object_unref(waiting);
    } else if (std::holds_alternative<protocol::Quit>(message)) {
        quit();
    }
}

void FaceplatePage::embed(std::uint64_t hostWindow) {
    if (embedded_ || view_ == nullptr) return;
    Display* display = xDisplay();
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    // The host's window fills the whole area; a window id that is not one is left alone.
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Status found = XGetGeometry(display, Window(hostWindow), &root, &x, &y, &width, &height,
                                      &border, &depth);
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0 || found == 0) return;

    // A plug: GTK's own window for living inside another program's window, which it
    // reparents into the host's.
    window_ = gtk_plug_new(Window(hostWindow));
    g_signal_connect(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(onFocusChange), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusChange), this);
    gtk_widget_set_size_request(GTK_WIDGET(view_), int(width), int(height));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Keys reach the page from the start, not only after a first click into it.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    gtk_widget_show_all(GTK_WIDGET(view_));
    setVisible(true);
    embedded_ = true;
    load();
}

// A plug shown waits for its embedder to map it, as XEmbed has it; hosts are no XEmbed
// sockets, so it maps itself. Hiding unmaps it.
void FaceplatePage::setVisible(bool visible) {
    if (!visible) {
        gtk_widget_hide(window_);
        return;
    }
    gtk_widget_show(window_);
    GdkDisplay* gdkDisplay = gtk_widget_get_display(window_);
    gdk_x11_display_error_trap_push(gdkDisplay);
    XMapWindow(xDisplay(), gdk_x11_window_get_xid(gtk_widget_get_window(window_)));
    XSync(xDisplay(), False);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
}

void FaceplatePage::load() {
    if (view_ != nullptr) webkit_web_view_load_uri(view_, kRootUrl);
}

void FaceplatePage::onResourceRequest(WebKitURISchemeRequest* request, gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    // Only the faceplate's origin has files (the scheme's other hosts have none). The path
    // keeps its query: the plug-in's table is matched against it.
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    if (!startsWithIgnoringCase(uri, kRootUrl)) {
        answer(request, std::nullopt);
        return;
    }
    const RequestId id = page.nextId_++;
    page.fetches_.emplace(id, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    page.send(protocol::Fetch{id, std::string(uri.substr(kOrigin.size()))});
}

// A file with the headers every served file has, or 404 without one.
void FaceplatePage::answer(WebKitURISchemeRequest* request, const std::optional<webview::Resource>& resource) {
    GBytes* bytes = resource ? g_bytes_new(resource->bytes.data(), resource->bytes.size()) : g_bytes_new(nullptr, 0);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
    if (resource) {
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        webkit_uri_scheme_response_set_content_type(response, resource->mimeType.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", resource->mimeType.c_str());
        for (const auto& [name, value] : webview::kServedFileHeaders)
            soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
    } else {
        webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean FaceplatePage::onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    ordered_json message;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message = ordered_json::parse(text, nullptr, false);
        g_free(text);
    }
    const auto name = message.is_object() ? message.find("name") : message.end();
    const auto arguments = message.is_object() ? message.find("arguments") : message.end();
    if (!message.is_object() || name == message.end() || !name->is_string() ||
        arguments == message.end() || !arguments->is_array()) {
        webkit_script_message_reply_return_error_message(reply, "");
        return TRUE;
    }
    const RequestId id = page.nextId_++;
    page.calls_.emplace(id, PendingCall{webkit_script_message_reply_ref(reply),
                                        JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    page.send(protocol::Call{id, name->get<std::string>(), *arguments});
    return TRUE;
}

gboolean FaceplatePage::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto& page = *static_cast<FaceplatePage*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri != nullptr ? uri : "";
    // The page, its frames and the blank page stay; anything else is the plug-in's to decide.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (url == "about:blank" || startsWithIgnoringCase(url, kRootUrl))) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    const RequestId id = page.nextId_++;
    page.decisions_.emplace(id, WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    page.send(protocol::Ask{id, url});
    return TRUE;
}

// The faceplate opens no window of its own, whatever was decided.
GtkWidget* FaceplatePage::onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void FaceplatePage::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                           gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    page.loaded_ = false;
    if (page.reloadSource_ != 0) return;
    page.reloadSource_ = g_timeout_add(reloadDelayMs(page.crashesInARow_++), onReload, self);
}

gboolean FaceplatePage::onReload(gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    page.reloadSource_ = 0;
    page.load();
    return G_SOURCE_REMOVE;
}

void FaceplatePage::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    if (event == WEBKIT_LOAD_COMMITTED) page.loaded_ = true;
    if (event == WEBKIT_LOAD_FINISHED) page.crashesInARow_ = 0;
}

// The plug's window has the keyboard whenever the host's window has it and the pointer is over
// the faceplate (X sends the keys to the window under the pointer then). A plug is made active
// and focused only by its embedder's XEmbed messages, which hosts do not send: without them
// WebKit would take its page for unfocused, with no focus events and no keyboard focus to
// move. So the plug sends them to itself as it gains and loses the keyboard. Nothing takes the
// X focus away from the host, which keeps its own keys everywhere else. (Only the plug's own X
// window is ever named to X: asking for the id of the view's window would make that window,
// which GDK draws inside the plug's, a native one, and GTK then stops painting the page.)
gboolean FaceplatePage::onFocusChange(GtkWidget* plug, GdkEventFocus* event, gpointer) {
    if (event->in) {
        sendXembedToSelf(plug, kXembedWindowActivate);
        sendXembedToSelf(plug, kXembedFocusIn);
    } else {
        sendXembedToSelf(plug, kXembedFocusOut);
        sendXembedToSelf(plug, kXembedWindowDeactivate);
    }
    return FALSE;
}

// The host destroyed its window, and ours inside it: nothing is left to show.
void FaceplatePage::onWindowDestroyed(GtkWidget*, gpointer self) {
    auto& page = *static_cast<FaceplatePage*>(self);
    page.window_ = nullptr;
    g_clear_object(&page.view_);
    page.loaded_ = false;
    gtk_main_quit();
}

}  // namespace korvane::faceplate_program
