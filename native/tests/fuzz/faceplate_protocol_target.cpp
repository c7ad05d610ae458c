#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_targets.h"
#include "webview/linux/faceplate_protocol.h"

namespace korvane::fuzz {
namespace {

namespace protocol = webview::faceplate;

// A message read back after encoding reads as the same message.
template <class Message, class Parse>
bool crossesIntact(const Message& message, Parse parse) {
    const std::string line = protocol::encode(message);
    if (line.empty() || line.back() != '\n') return false;
    const auto again = parse(std::string_view(line).substr(0, line.size() - 1));
    return again.has_value() && protocol::encode(*again) == line;
}

}  // namespace

std::string fuzzFaceplateProtocol(Bytes bytes) {
    // A small limit, so that overlong lines are met often; pieces of irregular size, as reads
    // of a socket come.
    constexpr std::size_t kLimit = 512;
    protocol::LineReader reader(kLimit);
    std::size_t offset = 0;
    for (std::size_t piece = 1; offset < bytes.size(); piece = piece * 3 % 61 + 1) {
        const std::size_t count = std::min(piece, bytes.size() - offset);
        reader.append(reinterpret_cast<const char*>(bytes.data()) + offset, count);
        offset += count;
        while (const std::optional<std::string> line = reader.next()) {
            if (line->size() > kLimit) return "a line longer than the reader's limit";
            if (line->find('\n') != std::string::npos) return "a line holding a line break";
            if (const auto message = protocol::parseProgramMessage(*line);
                message && !crossesIntact(*message, protocol::parseProgramMessage))
                return "a program message changes when encoded and read again";
            if (const auto message = protocol::parsePluginMessage(*line);
                message && !crossesIntact(*message, protocol::parsePluginMessage))
                return "a plug-in message changes when encoded and read again";
        }
    }
    // The whole input as one line too, at the real limits.
    const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    (void)protocol::parseProgramMessage(whole);
    (void)protocol::parsePluginMessage(whole);
    (void)protocol::fromBase64(whole);
    return {};
}

}  // namespace korvane::fuzz
