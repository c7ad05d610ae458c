/*
 * Looks up a requested path in a fixed table of embedded files and hands back the match as a
 * webview resource with its own copy of the bytes.
 */
#include "plugin/resources.h"

// Generated at build time from the built page and its fonts.
#include "faceplate_files.h"

namespace korvane {

constexpr std::array<ResourceFile, 6> kResourceTable{{
    {"/", "text/html", faceplate_files::kShellPage},
    {"/gui.js", "text/javascript", faceplate_files::kModuleScript},
    {"/parameters.json", "application/json", faceplate_files::kPanelDocument},
    {"/fonts/Orbitron.ttf", "font/ttf", faceplate_files::kOrbitron},
    {"/fonts/PressStart2P.ttf", "font/ttf", faceplate_files::kPressStart2P},
    {"/fonts/VT323.ttf", "font/ttf", faceplate_files::kVt323},
}};

std::optional<webview::Resource> fetchResource(std::string_view path) {
    // With neither mark present, find_first_of gives npos and substr keeps the whole path.
    // "/gui.js?v=2" is looked up as "/gui.js".
    const std::string_view file = path.substr(0, path.find_first_of("?#"));
    for (const ResourceFile& row : kResourceTable) {
        if (row.path == file)
            return webview::Resource{{row.bytes.begin(), row.bytes.end()}, std::string(row.mimeType)};
    }
    return std::nullopt;
}

}  // namespace korvane
