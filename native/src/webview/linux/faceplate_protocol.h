#pragma once

// What the plug-in and its faceplate program say to each other over their socket pair: one
// JSON object per line, in both directions. Both sides read what the other sends as outside
// input: a line that is too long, not JSON, nested too deeply or not one of the messages
// below is skipped, and a line cut off by the other side's end is never read.
//
// Program to plug-in: the page's calls of bound functions, its requests for files under the
// faceplate's origin, and the navigations and new windows it asks for.
// Plug-in to program: bindings, scripts, the host window to embed into, visibility, the
// answers to the program's requests, and the request to quit.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "webview/browser_view.h"

namespace korvane::webview::faceplate {

// Numbers a side hands out to match an answer to its request; below 2^53, so that they cross
// JSON exactly.
using RequestId = std::uint64_t;

// Program to plug-in.
struct Call {
    RequestId id;
    std::string name;
    nlohmann::ordered_json arguments;  // an array
};
struct Fetch {
    RequestId id;
    std::string path;  // beginning with "/", with its query and fragment
};
struct Ask {
    RequestId id;
    std::string url;  // a navigation off the origin, or a new window
};
using ProgramMessage = std::variant<Call, Fetch, Ask>;

// Plug-in to program.
struct Bind {
    std::string name;
};
struct Evaluate {
    std::string script;
};
struct Embed {
    std::uint64_t window;  // the host's X11 window id
};
struct Show {
    bool visible;
};
struct Reply {
    RequestId id;
    std::optional<nlohmann::ordered_json> result;  // none rejects the call
};
struct Served {
    RequestId id;
    std::optional<Resource> resource;  // none answers 404
};
struct Decision {
    RequestId id;
    bool accept;
};
struct Quit {};
using PluginMessage = std::variant<Bind, Evaluate, Embed, Show, Reply, Served, Decision, Quit>;

// Longest line each side reads; a longer one is skipped. The program's lines are page calls
// and addresses; the plug-in's carry whole files (a font is about 200 kB as base64).
inline constexpr std::size_t kMaxProgramLine = std::size_t(1) << 20;
inline constexpr std::size_t kMaxPluginLine = std::size_t(16) << 20;
// Deepest nesting of arrays and objects a line may have; the JSON reader recurses.
inline constexpr int kMaxNesting = 64;

// Each ends with the line break.
std::string encode(const ProgramMessage& message);
std::string encode(const PluginMessage& message);

// Nothing for a line that is not such a message (without its line break).
std::optional<ProgramMessage> parseProgramMessage(std::string_view line);
std::optional<PluginMessage> parsePluginMessage(std::string_view line);

// Cuts a byte stream into lines, skipping any line longer than its limit (the bytes of one
// are dropped as they come, so a sender cannot make it hold more than the limit). Bytes after
// the last line break wait for the rest of their line; when the stream ends they are dropped.
class LineReader {
public:
    explicit LineReader(std::size_t maxLine) : maxLine_(maxLine) {}

    void append(const char* data, std::size_t size);
    // The next complete line, without its break.
    std::optional<std::string> next();

private:
    std::size_t maxLine_;
    std::string buffer_;
    std::size_t read_ = 0;     // where the next line starts in buffer_
    std::size_t partial_ = 0;  // bytes of the unfinished line at the end of buffer_
    bool skipping_ = false;    // inside an overlong line, until its break
};

std::string toBase64(const std::vector<std::uint8_t>& bytes);
// Nothing for text that is not padded standard base64.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);

}  // namespace korvane::webview::faceplate
