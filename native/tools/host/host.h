#pragma once

// The host object a plug-in sees: a clap_host that offers the params, state and preset-load
// host extensions (each can be withheld, to stand in for simpler hosts) and records every
// call the plug-in makes back, for tests and for a render tool that wants to know about them.
// Callbacks may come from any thread, so the counts are atomics and the lists are kept under
// a mutex.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clap/ext/params.h"
#include "clap/ext/preset-load.h"
#include "clap/ext/state.h"
#include "clap/host.h"

namespace korvane::host {

// What the plug-in told the host's preset-load extension: a preset it loaded, or (with an
// error code and a message) one it could not load.
struct PresetLoadReport {
    std::uint32_t locationKind;
    std::optional<std::string> location;  // nothing for a null pointer
    std::optional<std::string> loadKey;
    std::int32_t osError = 0;
    std::string message;
};

class Host {
public:
    struct Offer {
        bool params = true;
        bool state = true;
        // The id the preset-load extension is offered under: the final one, the draft's (as
        // older hosts do), or null for none.
        const char* presetLoadId = CLAP_EXT_PRESET_LOAD;
    };

    // The constructing thread is taken as the host's main thread.
    explicit Host(const char* name, Offer offer);
    explicit Host(const char* name) : Host(name, Offer{}) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const clap_host* clapHost() const { return &host_; }
    // Offers one more host extension under `id` (main thread, before the plug-in asks).
    void offerExtension(std::string id, const void* extension);

    // Every id the plug-in asked get_extension for, in order, offered or not.
    std::vector<std::string> extensionQueries() const;
    int rescanCalls() const { return rescanCalls_; }
    std::uint32_t rescanFlags() const { return rescanFlags_; }  // all flags seen, OR-ed
    int clearCalls() const { return clearCalls_; }
    int requestFlushCalls() const { return requestFlushCalls_; }
    int markDirtyCalls() const { return markDirtyCalls_; }
    int requestRestartCalls() const { return requestRestartCalls_; }
    int requestProcessCalls() const { return requestProcessCalls_; }
    int requestCallbackCalls() const { return requestCallbackCalls_; }
    std::vector<PresetLoadReport> presetsLoaded() const;
    std::vector<PresetLoadReport> presetLoadErrors() const;
    // Calls that CLAP allows only on the main thread (rescan, clear, mark_dirty and the
    // preset-load reports) made on another thread.
    int offMainThreadCalls() const { return offMainThreadCalls_; }

private:
    static const void* getExtension(const clap_host* host, const char* id);
    static void requestRestart(const clap_host* host);
    static void requestProcess(const clap_host* host);
    static void requestCallback(const clap_host* host);
    static void rescan(const clap_host* host, clap_param_rescan_flags flags);
    static void clear(const clap_host* host, clap_id paramId, clap_param_clear_flags flags);
    static void requestFlush(const clap_host* host);
    static void markDirty(const clap_host* host);
    static void presetLoadError(const clap_host* host, std::uint32_t locationKind,
                                const char* location, const char* loadKey, std::int32_t osError,
                                const char* message);
    static void presetLoaded(const clap_host* host, std::uint32_t locationKind,
                             const char* location, const char* loadKey);
    static Host& self(const clap_host* host) { return *static_cast<Host*>(host->host_data); }
    void noteMainThreadCall();

    clap_host host_;
    clap_host_params params_;
    clap_host_state state_;
    clap_host_preset_load presetLoad_;
    Offer offer_;
    std::vector<std::pair<std::string, const void*>> extraExtensions_;
    std::thread::id mainThread_;
    mutable std::mutex listsMutex_;  // guards the three lists
    std::vector<std::string> extensionQueries_;
    std::vector<PresetLoadReport> presetsLoaded_;
    std::vector<PresetLoadReport> presetLoadErrors_;
    std::atomic<int> rescanCalls_{0};
    std::atomic<std::uint32_t> rescanFlags_{0};
    std::atomic<int> clearCalls_{0};
    std::atomic<int> requestFlushCalls_{0};
    std::atomic<int> markDirtyCalls_{0};
    std::atomic<int> requestRestartCalls_{0};
    std::atomic<int> requestProcessCalls_{0};
    std::atomic<int> requestCallbackCalls_{0};
    std::atomic<int> offMainThreadCalls_{0};
};

}  // namespace korvane::host
