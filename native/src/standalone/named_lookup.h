#pragma once

// Finding a device or port from a saved text: the entry whose id equals it, else the first
// whose legacy name equals it, else the first whose name equals it. Audio devices and MIDI
// ports are looked up the same way.

#include <string_view>
#include <vector>

namespace korvane::standalone {

// Index of the entry, or -1. `Entry` has `id`, `legacyName` and `name`.
template <typename Entry>
int findByIdOrName(const std::vector<Entry>& entries, std::string_view text) {
    for (const auto member : {&Entry::id, &Entry::legacyName, &Entry::name})
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].*member == text) return int(i);
    return -1;
}

}  // namespace korvane::standalone
