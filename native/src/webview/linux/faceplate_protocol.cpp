/*
 * Turns the two families of messages into single lines of JSON and back, and cuts a byte stream
 * into such lines. A message's kind is told by the member that names it, which for the numbered
 * kinds also holds the request id. Parsing checks a line's length and nesting before building any
 * JSON, then the type of each field it uses; whatever fails gives no message rather than an
 * exception. LineReader keeps its state between calls, so a line may arrive in any number of
 * pieces. File contents travel as base64 inside the JSON text.
 */
#include "webview/linux/faceplate_protocol.h"

#include <array>

namespace korvane::webview::faceplate {
namespace {

using nlohmann::ordered_json;

// 2^53 - 1, or 9,007,199,254,740,991: up to here a reader that stores JSON numbers as doubles
// keeps each id exact.
constexpr RequestId kLargestId = (RequestId(1) << 53) - 1;

// Joins one lambda per message type into a single visitor; an alternative that no lambda accepts
// fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Clang 14 deduces no aggregate's template arguments by itself.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The compact form has no line breaks, and those inside strings are escaped, so the break added at
// the end is the only one. LineReader depends on this to find where a message ends.
std::string line(const ordered_json& object) {
    // Text that is not UTF-8 (a script holding a name from a host's state, say) is mended
    // rather than refused: a message always goes out whole.
    return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + '\n';
}

// Arrays and objects nest no deeper than the limit, counted outside strings.
bool shallowEnough(std::string_view text) {
    // {"a":[1]} reaches depth 2, while {"a":"[["} reaches 1, since brackets in strings do not
    // count. Only the depth is judged here: unmatched or mixed-up brackets pass and are refused by
    // the parser afterwards.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The line as one JSON object, or nothing.
std::optional<ordered_json> objectOf(std::string_view line, std::size_t maxLine) {
    if (line.size() > maxLine || !shallowEnough(line)) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next check.
    ordered_json object = ordered_json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    return object;
}

std::optional<RequestId> idOf(const ordered_json& value) {
    // Refuses negative numbers, fractions, numbers written as 1.0 and numbers in quotes.
    if (!value.is_number_unsigned()) return std::nullopt;
    const RequestId id = value.get<RequestId>();
    if (id > kLargestId) return std::nullopt;
    return id;
}

std::optional<std::string> textOf(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string encode(const ProgramMessage& message) {
    return std::visit(
        Overloaded{
            [](const Call& call) {
                return line({{"call", call.id}, {"name", call.name}, {"arguments", call.arguments}});
            },
            [](const Fetch& fetch) { return line({{"fetch", fetch.id}, {"path", fetch.path}}); },
            [](const Ask& ask) { return line({{"ask", ask.id}, {"url", ask.url}}); },
        },
        message);
}

std::string encode(const PluginMessage& message) {
    return std::visit(
        Overloaded{
            [](const Bind& bind) { return line({{"bind", bind.name}}); },
            [](const Evaluate& evaluate) { return line({{"evaluate", evaluate.script}}); },
            [](const Embed& embed) { return line({{"embed", embed.window}}); },
            [](const Show& show) { return line({{"show", show.visible}}); },
            [](const Reply& reply) {
                ordered_json object{{"reply", reply.id}};
                // The member is left out when there is no result, which is different from a result
                // of null: that one is sent as null.
                if (reply.result) object["result"] = *reply.result;
                return line(object);
            },
            [](const Served& served) {
                ordered_json object{{"served", served.id}};
                if (served.resource) {
                    object["mime"] = served.resource->mimeType;
                    object["body"] = toBase64(served.resource->bytes);
                }
                return line(object);
            },
            [](const Decision& decision) {
                return line({{"decision", decision.id}, {"accept", decision.accept}});
            },
            [](const Quit&) { return line({{"quit", true}}); },
        },
        message);
}

std::optional<ProgramMessage> parseProgramMessage(std::string_view text) {
    const std::optional<ordered_json> object = objectOf(text, kMaxProgramLine);
    if (!object) return std::nullopt;
    // The first kind whose key is present decides. A line with both "call" and "fetch" is read as
    // a call, and if its name or arguments are unfit it is refused, not tried as a fetch.
    if (const auto it = object->find("call"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        const std::optional<std::string> name = textOf(*object, "name");
        const auto arguments = object->find("arguments");
        if (!id || !name || arguments == object->end() || !arguments->is_array()) return std::nullopt;
        return Call{*id, *name, *arguments};
    }
    if (const auto it = object->find("fetch"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        const std::optional<std::string> path = textOf(*object, "path");
        if (!id || !path) return std::nullopt;
        return Fetch{*id, *path};
    }
    if (const auto it = object->find("ask"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        const std::optional<std::string> url = textOf(*object, "url");
        if (!id || !url) return std::nullopt;
        return Ask{*id, *url};
    }
    return std::nullopt;
}

std::optional<PluginMessage> parsePluginMessage(std::string_view text) {
    const std::optional<ordered_json> object = objectOf(text, kMaxPluginLine);
    if (!object) return std::nullopt;
    // These two kinds are recognised by a member that holds text. From "embed" to "decision" the
    // key alone picks the kind, and a value of the wrong type ends the parse with nothing.
    if (const std::optional<std::string> name = textOf(*object, "bind")) return Bind{*name};
    if (const std::optional<std::string> script = textOf(*object, "evaluate")) return Evaluate{*script};
    if (const auto it = object->find("embed"); it != object->end()) {
        if (!it->is_number_unsigned()) return std::nullopt;
        return Embed{it->get<std::uint64_t>()};
    }
    if (const auto it = object->find("show"); it != object->end()) {
        if (!it->is_boolean()) return std::nullopt;
        return Show{it->get<bool>()};
    }
    if (const auto it = object->find("reply"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        if (!id) return std::nullopt;
        const auto result = object->find("result");
        // A missing result rejects the call, while an explicit null is kept as its value.
        if (result == object->end()) return Reply{*id, std::nullopt};
        return Reply{*id, *result};
    }
    if (const auto it = object->find("served"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        if (!id) return std::nullopt;
        const std::optional<std::string> mime = textOf(*object, "mime");
        const std::optional<std::string> body = textOf(*object, "body");
        // Neither field as text means that no resource was found, which is a valid answer; just
        // one of them makes the message malformed.
        if (!mime && !body) return Served{*id, std::nullopt};
        if (!mime || !body) return std::nullopt;
        std::optional<std::vector<std::uint8_t>> bytes = fromBase64(*body);
        if (!bytes) return std::nullopt;
        return Served{*id, Resource{std::move(*bytes), *mime}};
    }
    if (const auto it = object->find("decision"); it != object->end()) {
        const std::optional<RequestId> id = idOf(*it);
        const auto accept = object->find("accept");
        if (!id || accept == object->end() || !accept->is_boolean()) return std::nullopt;
        return Decision{*id, accept->get<bool>()};
    }
    // The presence of the key is enough; its value is not read.
    if (object->contains("quit")) return Quit{};
    return std::nullopt;
}

void LineReader::append(const char* data, std::size_t size) {
    // What was read already goes before new bytes come in.
    buffer_.erase(0, read_);
    read_ = 0;
    // partial_ is the length of the unfinished line at the buffer's end, and skipping_ says that
    // the current line is being dropped. With a limit of 4, "abc" is kept as partial; then
    // "de\nf\n" makes 3 + 2 = 5, so "abc" is removed, "de" is dropped, the break ends the skipping
    // and "f" is kept as the next line.
    for (std::string_view rest(data, size); !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view piece = rest.substr(0, end);
        if (!skipping_) {
            if (partial_ + piece.size() > maxLine_) {
                // Too long: what was kept of it goes, and the rest is dropped up to its break.
                buffer_.resize(buffer_.size() - partial_);
                partial_ = 0;
                skipping_ = true;
            } else {
                buffer_.append(piece);
                partial_ += piece.size();
            }
        }
        if (end == std::string_view::npos) break;
        // A dropped line leaves no break behind, so next() does not report it as an empty line.
        if (!skipping_) buffer_ += '\n';
        partial_ = 0;
        skipping_ = false;
        rest.remove_prefix(end + 1);
    }
}

// Answers the oldest complete line without its break, or nothing while the break has yet to
// arrive. It only moves read_ forward; the bytes themselves are removed by the next append.
std::optional<std::string> LineReader::next() {
    const std::size_t end = buffer_.find('\n', read_);
    if (end == std::string::npos) return std::nullopt;
    std::string text = buffer_.substr(read_, end - read_);
    read_ = end + 1;
    return text;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet turned round at compile time: a character's value, or -1 for a character outside
// it, which includes the padding sign.
constexpr std::array<std::int8_t, 256> kDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[std::uint8_t(kAlphabet[i])] = std::int8_t(i);
    return values;
}();

}  // namespace

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Three bytes form 24 bits, cut into four 6-bit digits; missing bytes count as zero and
        // their digits become "=". The bytes 4D 61 make 0x4D6100, with digits 19, 22 and 4,
        // written "TWE=".
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 |
                                    (left > 1 ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                    (left > 2 ? std::uint32_t(bytes[i + 2]) : 0);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only in the last group. Anywhere else "=" has no digit value, so the text
        // is refused below.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" style
        std::uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const std::int8_t digit = kDigitValues[std::uint8_t(text[i + k])];
            if (digit < 0) return std::nullopt;
            // The digits go back to where encoding took them from: "TWE=" gives 0x4D6100 again,
            // and one padding sign means that only the upper two bytes are kept.
            group |= std::uint32_t(digit) << (18 - 6 * k);
        }
        bytes.push_back(std::uint8_t(group >> 16));
        if (padding < 2) bytes.push_back(std::uint8_t(group >> 8));
        if (padding < 1) bytes.push_back(std::uint8_t(group));
    }
    return bytes;
}

}  // namespace korvane::webview::faceplate
