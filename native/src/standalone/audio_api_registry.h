#pragma once

// The audio APIs a build of the program knows, in the order it prefers them. The Windows
// program registers WASAPI; tests register fakes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standalone/audio_backend.h"

namespace korvane::standalone {

struct AudioApiEntry {
    std::string id;    // e.g. "wasapi"
    std::string name;  // e.g. "WASAPI"
    // Empty: always available.
    std::function<bool()> isAvailable;
    // May answer null when the API cannot be reached.
    std::function<std::unique_ptr<AudioBackend>()> create;
};

using AudioApiRegistry = std::vector<AudioApiEntry>;

// Every entry, the available ones first, each group in registry order.
std::vector<const AudioApiEntry*> listAudioApis(const AudioApiRegistry& registry);

// The entry for `id`, or the first entry when no id matches; an entry other than the first
// that is not available gives way to the first one when that is available. Null only for an
// empty registry.
const AudioApiEntry* chooseAudioApi(const AudioApiRegistry& registry, std::string_view id);

// The backend of chooseAudioApi's entry; null when there is none or it cannot be created.
std::unique_ptr<AudioBackend> createAudioBackend(const AudioApiRegistry& registry,
                                                 std::string_view id);

}  // namespace korvane::standalone
