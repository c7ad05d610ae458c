#pragma once

// The faceplate's six files, compiled into the plug-in and served to its browser view from
// memory: nothing is fetched from the network.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "webview/browser_view.h"

namespace korvane {

struct ResourceFile {
    std::string_view path;  // under the view's origin, beginning with "/"
    std::string_view mimeType;
    std::span<const std::uint8_t> bytes;
};

// In the order requests are matched against them.
extern const std::array<ResourceFile, 6> kResourceTable;

// The browser view's fetch function. The path is cut at its first "?" or "#" and compared
// byte for byte, case-sensitively, with the table's paths; a match gives a copy of the file
// with its MIME type, anything else nothing (a 404).
std::optional<webview::Resource> fetchResource(std::string_view path);

}  // namespace korvane
