/*
 * Implements the callbacks a plug-in reaches through its clap_host and records what it calls. Each
 * callback gets its Host back from host_data, then bumps an atomic counter or appends to a list
 * under listsMutex_. Requests are counted but not acted on, so whoever drives the plug-in must
 * read the counters and respond. getExtension decides which extension tables the plug-in gets to
 * see.
 */
#include "host/host.h"

#include <cstring>

namespace korvane::host {

// The clap_host keeps the name pointer itself, not a copy, so the string must outlive the Host.
Host::Host(const char* name, Offer offer)
    : host_{CLAP_VERSION_INIT, this, name, "Tessaline", "", "1.0",
            &getExtension, &requestRestart, &requestProcess, &requestCallback},
      params_{&rescan, &clear, &requestFlush},
      state_{&markDirty},
      presetLoad_{&presetLoadError, &presetLoaded},
      offer_(offer),
      mainThread_(std::this_thread::get_id()) {}

namespace {

// Keeps a null pointer apart from an empty string, which a plain std::string could not do.
std::optional<std::string> textOrNothing(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// Returns a copy made under the lock, so the caller can walk it while the plug-in goes on asking.
std::vector<std::string> Host::extensionQueries() const {
    const std::lock_guard lock(listsMutex_);
    return extensionQueries_;
}

std::vector<PresetLoadReport> Host::presetsLoaded() const {
    const std::lock_guard lock(listsMutex_);
    return presetsLoaded_;
}

std::vector<PresetLoadReport> Host::presetLoadErrors() const {
    const std::lock_guard lock(listsMutex_);
    return presetLoadErrors_;
}

// Takes no lock, and getExtension searches this vector without one, so adding during a query could
// move the entries under the search. The extension is kept as a bare pointer and must stay alive
// while the plug-in may use it.
void Host::offerExtension(std::string id, const void* extension) {
    extraExtensions_.emplace_back(std::move(id), extension);
}

const void* Host::getExtension(const clap_host* host, const char* id) {
    Host& h = self(host);
    if (id == nullptr) return nullptr;  // a misbehaving plug-in must not crash the host
    {
        // Logged before the lookup, so refused ids are listed too. The lock ends with this block
        // because the lookup doesn't touch the lists.
        const std::lock_guard lock(h.listsMutex_);
        h.extensionQueries_.emplace_back(id);
    }
    if (h.offer_.params && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &h.params_;
    if (h.offer_.state && std::strcmp(id, CLAP_EXT_STATE) == 0) return &h.state_;
    // Searched after params and state but before preset-load: an extra under the preset-load id
    // replaces the built-in table, while one under the params id is found only if params are
    // withheld.
    for (const auto& [offeredId, extension] : h.extraExtensions_)
        if (offeredId == id) return extension;
    if (h.offer_.presetLoadId != nullptr && std::strcmp(id, h.offer_.presetLoadId) == 0)
        return &h.presetLoad_;
    return nullptr;
}

// CLAP lets a plug-in make these three requests from any thread, so no thread check is made.
void Host::requestRestart(const clap_host* host) { ++self(host).requestRestartCalls_; }
void Host::requestProcess(const clap_host* host) { ++self(host).requestProcessCalls_; }
void Host::requestCallback(const clap_host* host) { ++self(host).requestCallbackCalls_; }

void Host::rescan(const clap_host* host, clap_param_rescan_flags flags) {
    Host& h = self(host);
    h.noteMainThreadCall();
    // Gathers flags over calls: 1 and then 4 leaves 5.
    h.rescanFlags_ |= flags;
    ++h.rescanCalls_;
}

void Host::clear(const clap_host* host, clap_id, clap_param_clear_flags) {
    Host& h = self(host);
    h.noteMainThreadCall();
    ++h.clearCalls_;
}

void Host::requestFlush(const clap_host* host) { ++self(host).requestFlushCalls_; }

void Host::markDirty(const clap_host* host) {
    Host& h = self(host);
    h.noteMainThreadCall();
    ++h.markDirtyCalls_;
}

void Host::presetLoadError(const clap_host* host, std::uint32_t locationKind,
                           const char* location, const char* loadKey, std::int32_t osError,
                           const char* message) {
    Host& h = self(host);
    h.noteMainThreadCall();
    const std::lock_guard lock(h.listsMutex_);
    // Copies the texts, as the plug-in's pointers need not last beyond the call. A null message
    // becomes empty, while a null location or key stays absent.
    h.presetLoadErrors_.push_back({locationKind, textOrNothing(location), textOrNothing(loadKey),
                                   osError, message != nullptr ? message : ""});
}

void Host::presetLoaded(const clap_host* host, std::uint32_t locationKind, const char* location,
                        const char* loadKey) {
    Host& h = self(host);
    h.noteMainThreadCall();
    const std::lock_guard lock(h.listsMutex_);
    h.presetsLoaded_.push_back({locationKind, textOrNothing(location), textOrNothing(loadKey), 0, {}});
}

// Only counts the breach; the calling callback still records its call. mainThread_ is set once in
// the constructor, so reading it needs no lock.
void Host::noteMainThreadCall() {
    if (std::this_thread::get_id() != mainThread_) ++offMainThreadCalls_;
}

}  // namespace korvane::host
