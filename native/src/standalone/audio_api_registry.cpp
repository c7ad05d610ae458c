/*
 * Picks an audio API from a registry and creates its backend. Callers get pointers into the
 * registry itself, so it must outlive them and not be resized meanwhile. Standard exceptions from
 * an entry's functions end here, as "unavailable" or null.
 */
#include "standalone/audio_api_registry.h"

#include <exception>

namespace korvane::standalone {
namespace {

bool available(const AudioApiEntry& entry) {
    try {
        return !entry.isAvailable || entry.isAvailable();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::vector<const AudioApiEntry*> listAudioApis(const AudioApiRegistry& registry) {
    std::vector<const AudioApiEntry*> listed;
    for (const AudioApiEntry& entry : registry)
        if (available(entry)) listed.push_back(&entry);
    for (const AudioApiEntry& entry : registry)
        if (!available(entry)) listed.push_back(&entry);
    return listed;
}

const AudioApiEntry* chooseAudioApi(const AudioApiRegistry& registry, std::string_view id) {
    if (registry.empty()) return nullptr;
    const AudioApiEntry* chosen = &registry.front();
    for (const AudioApiEntry& entry : registry) {
        if (entry.id == id) {
            chosen = &entry;
            break;
        }
    }
    // With A first and B requested but unavailable, A is chosen if it is available; if neither is,
    // B stays.
    if (chosen != &registry.front() && !available(*chosen) && available(registry.front()))
        chosen = &registry.front();
    return chosen;
}

std::unique_ptr<AudioBackend> createAudioBackend(const AudioApiRegistry& registry,
                                                 std::string_view id) {
    const AudioApiEntry* entry = chooseAudioApi(registry, id);
    // Availability is not required here: an unavailable entry that was still chosen gets its
    // create call.
    if (entry == nullptr || !entry->create) return nullptr;
    try {
        return entry->create();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace korvane::standalone
