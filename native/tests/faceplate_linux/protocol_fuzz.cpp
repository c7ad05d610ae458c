#include "protocol_fuzz.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "webview/linux/faceplate_protocol.h"

namespace korvane::testing {
namespace {

namespace protocol = webview::faceplate;

// A broken promise of the protocol stops the fuzzer where it happened.
void require(bool condition) {
    if (!condition) std::abort();
}

template <class Message, class Parse>
void checkRoundTrip(const Message& message, Parse parse) {
    const std::string line = protocol::encode(message);
    require(!line.empty() && line.back() == '\n');
    const auto again = parse(std::string_view(line).substr(0, line.size() - 1));
    require(again.has_value() && protocol::encode(*again) == line);
}

}  // namespace

int fuzzFaceplateProtocol(const std::uint8_t* data, std::size_t size) {
    // Small limits, so that overlong lines are met often; pieces of irregular size, as reads
    // of a socket come.
    constexpr std::size_t kLimit = 512;
    protocol::LineReader reader(kLimit);
    std::size_t offset = 0;
    for (std::size_t piece = 1; offset < size; piece = piece * 3 % 61 + 1) {
        const std::size_t count = std::min(piece, size - offset);
        reader.append(reinterpret_cast<const char*>(data) + offset, count);
        offset += count;
        while (const std::optional<std::string> line = reader.next()) {
            require(line->size() <= kLimit && line->find('\n') == std::string::npos);
            if (const auto message = protocol::parseProgramMessage(*line))
                checkRoundTrip(*message, protocol::parseProgramMessage);
            if (const auto message = protocol::parsePluginMessage(*line))
                checkRoundTrip(*message, protocol::parsePluginMessage);
        }
    }
    // The whole input as one line too, at the real limits.
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    (void)protocol::parseProgramMessage(whole);
    (void)protocol::parsePluginMessage(whole);
    (void)protocol::fromBase64(whole);
    return 0;
}

}  // namespace korvane::testing
