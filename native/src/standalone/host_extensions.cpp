// The host extensions a plug-in finds through the host record's get_extension. Each function
// recovers the proxy from the record's data pointer and forwards to its IHost.

#include <cstring>
#include <string>

#include "standalone/plugin_proxy.h"

namespace korvane::standalone {
namespace {

IHost& hostOf(const clap_host_t* host) { return Plugin::from(host).host(); }

// clap.log: every line to the debugger output, with a prefix for the severity.
const char* severityPrefix(clap_log_severity severity) {
    // A severity outside these cases gets an empty prefix, so its message is still printed.
    switch (severity) {
        case CLAP_LOG_DEBUG: return "PLUGIN: DEBUG: ";
        case CLAP_LOG_INFO: return "PLUGIN: INFO: ";
        case CLAP_LOG_WARNING: return "PLUGIN: WARNING: ";
        case CLAP_LOG_ERROR: return "PLUGIN: ERROR: ";
        case CLAP_LOG_FATAL: return "PLUGIN: FATAL: ";
        case CLAP_LOG_HOST_MISBEHAVING: return "PLUGIN: HOST MISBEHAVING: ";
        case CLAP_LOG_PLUGIN_MISBEHAVING: return "PLUGIN: MISBEHAVING: ";
        default: return "";
    }
}

void CLAP_ABI log(const clap_host_t* host, clap_log_severity severity, const char* message) {
    const DebugOutput& output = Plugin::from(host).debugOutput();
    // Without a debug output the function returns before any text is built.
    if (!output) return;
    // A null message becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    const std::string text = message != nullptr ? message : "";
    // This severity is sent twice: for the message "x", first "x" alone without a line end, then
    // the prefixed line.
    if (severity == CLAP_LOG_HOST_MISBEHAVING) output(text);
    output(severityPrefix(severity) + text + "\n");
}

// The tables in this file are filled by position, so their entries must follow the member order of
// the CLAP structs. Swapping two functions of the same type, such as guiRequestShow and
// guiRequestHide, would still compile. The tables have static storage, so a pointer that a plug-in
// keeps stays valid while the program runs.
const clap_host_log_t kLog = {log};

void CLAP_ABI paramsRescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    hostOf(host).paramsRescan(flags);
}
// Clear requests end here: nothing is forwarded to the IHost, and the plug-in gets no answer
// because the function returns void.
void CLAP_ABI paramsClear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
void CLAP_ABI paramsRequestFlush(const clap_host_t* host) { hostOf(host).paramsFlushRequested(); }

const clap_host_params_t kParams = {paramsRescan, paramsClear, paramsRequestFlush};

bool CLAP_ABI trackInfoGet(const clap_host_t* host, clap_track_info_t* info) {
    return hostOf(host).trackInfoRequested(info);
}

const clap_host_track_info_t kTrackInfo = {trackInfoGet};

bool CLAP_ABI isMainThread(const clap_host_t* host) { return Plugin::from(host).isMainThread(); }
// The audio thread is recognised by exclusion: each thread other than the main thread counts as
// one. While insideProcessingTransition() is true the main thread counts too, so both thread
// checks can then answer true for the same call.
bool CLAP_ABI isAudioThread(const clap_host_t* host) {
    return insideProcessingTransition() || !Plugin::from(host).isMainThread();
}

const clap_host_thread_check_t kThreadCheck = {isMainThread, isAudioThread};

// Together with guiRequestHide and guiClosed, this entry never reaches the IHost. The table still
// needs a function in each slot, because a plug-in may call any of them without testing for null.
void CLAP_ABI guiResizeHintsChanged(const clap_host_t*) {}
bool CLAP_ABI guiRequestResize(const clap_host_t* host, std::uint32_t width,
                               std::uint32_t height) {
    return hostOf(host).editorResizeRequested(width, height);
}
bool CLAP_ABI guiRequestShow(const clap_host_t* host) { return hostOf(host).editorShowRequested(); }
// False tells the plug-in that the request to hide was refused.
bool CLAP_ABI guiRequestHide(const clap_host_t*) { return false; }
void CLAP_ABI guiClosed(const clap_host_t*, bool) {}

const clap_host_gui_t kGui = {guiResizeHintsChanged, guiRequestResize, guiRequestShow,
                              guiRequestHide, guiClosed};

bool CLAP_ABI registerTimer(const clap_host_t* host, std::uint32_t periodMs, clap_id* timerId) {
    return hostOf(host).registerTimer(periodMs, timerId);
}
bool CLAP_ABI unregisterTimer(const clap_host_t* host, clap_id timerId) {
    return hostOf(host).unregisterTimer(timerId);
}

const clap_host_timer_support_t kTimerSupport = {registerTimer, unregisterTimer};

void CLAP_ABI latencyChanged(const clap_host_t* host) { hostOf(host).latencyChanged(); }
const clap_host_latency_t kLatency = {latencyChanged};

void CLAP_ABI tailChanged(const clap_host_t* host) { hostOf(host).tailChanged(); }
const clap_host_tail_t kTail = {tailChanged};

void CLAP_ABI markDirty(const clap_host_t* host) { hostOf(host).markDirty(); }
const clap_host_state_t kState = {markDirty};

bool CLAP_ABI contextMenuPopulate(const clap_host_t* host, const clap_context_menu_target_t* target,
                                  const clap_context_menu_builder_t* builder) {
    IHost& h = hostOf(host);
    // When the host cannot show a popup, the builder is left untouched and the plug-in still gets
    // true, so its own menu simply contains no host items. Only this function asks
    // contextMenuCanPopup first; performing and popping up are forwarded directly.
    return h.contextMenuCanPopup() ? h.contextMenuPopulate(target, builder) : true;
}
bool CLAP_ABI contextMenuPerform(const clap_host_t* host, const clap_context_menu_target_t* target,
                                 clap_id actionId) {
    return hostOf(host).contextMenuPerform(target, actionId);
}
bool CLAP_ABI contextMenuCanPopup(const clap_host_t* host) {
    return hostOf(host).contextMenuCanPopup();
}
bool CLAP_ABI contextMenuPopup(const clap_host_t* host, const clap_context_menu_target_t* target,
                               std::int32_t screenIndex, std::int32_t x, std::int32_t y) {
    return hostOf(host).contextMenuPopup(target, screenIndex, x, y);
}

const clap_host_context_menu_t kContextMenu = {contextMenuPopulate, contextMenuPerform,
                                               contextMenuCanPopup, contextMenuPopup};

// Both preset callbacks hand their pointers on as received, without copying or testing them. An
// IHost implementation therefore has to cope with a null location or load key, and must copy any
// text it wants to keep after the call.
void CLAP_ABI presetLoadError(const clap_host_t* host, std::uint32_t locationKind,
                              const char* location, const char* loadKey, std::int32_t osError,
                              const char* message) {
    hostOf(host).presetLoadError(locationKind, location, loadKey, osError, message);
}
void CLAP_ABI presetLoaded(const clap_host_t* host, std::uint32_t locationKind,
                           const char* location, const char* loadKey) {
    hostOf(host).presetLoaded(locationKind, location, loadKey);
}

const clap_host_preset_load_t kPresetLoad = {presetLoadError, presetLoaded};

const char* CLAP_ABI hostKind(const clap_host_t* host) { return hostOf(host).hostKind(); }
const char* CLAP_ABI hostDescription(const clap_host_t* host) {
    return hostOf(host).hostDescription();
}

const rigwell_host_information_t kHostInformation = {hostKind, hostDescription};

}  // namespace

// Maps an extension id to its function table. A null or unknown id gives null, which tells the
// plug-in that the extension is not supported. Apart from the standalone features, the answer does
// not depend on the host, so those lookups never touch the proxy.
const void* hostExtension(const clap_host_t* host, const char* id) {
    if (id == nullptr) return nullptr;
    // The ids are compared by content, since the plug-in's string constant has a different address
    // from the one compiled in here.
    const auto is = [id](const char* candidate) { return std::strcmp(id, candidate) == 0; };
    if (is(CLAP_EXT_LOG)) return &kLog;
    if (is(CLAP_EXT_PARAMS)) return &kParams;
    if (is(CLAP_EXT_TRACK_INFO)) return &kTrackInfo;
    if (is(CLAP_EXT_THREAD_CHECK)) return &kThreadCheck;
    if (is(CLAP_EXT_GUI)) return &kGui;
    if (is(CLAP_EXT_TIMER_SUPPORT)) return &kTimerSupport;
    if (is(CLAP_EXT_LATENCY)) return &kLatency;
    if (is(CLAP_EXT_TAIL)) return &kTail;
    if (is(CLAP_EXT_STATE)) return &kState;
    if (is(CLAP_EXT_CONTEXT_MENU)) return &kContextMenu;
    // The current and the compatibility id share one table, so plug-ins that ask for either reach
    // the same two callbacks.
    if (is(CLAP_EXT_PRESET_LOAD) || is(CLAP_EXT_PRESET_LOAD_COMPAT)) return &kPresetLoad;
    if (is(RIGWELL_EXT_HOST_INFORMATION)) return &kHostInformation;
    // This table belongs to the IHost, and its pointer is returned unchanged, null included.
    if (is(RIGWELL_EXT_STANDALONE_FEATURES)) return hostOf(host).standaloneFeatures();
    return nullptr;
}

}  // namespace korvane::standalone
