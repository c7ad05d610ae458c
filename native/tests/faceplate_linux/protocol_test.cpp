// The faceplate's line protocol between the plug-in and its program: every message crosses
// intact, lines that are not messages are skipped whatever they hold, and the line reader keeps
// lines whole and bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webview/linux/faceplate_protocol.h"

namespace korvane::testing {
namespace {

namespace protocol = webview::faceplate;
using nlohmann::ordered_json;

// The parse functions take a line as LineReader hands it out, without its closing break, while
// encode writes the break. The check does not stop the test, and the line must not be empty, since
// back() and size() - 1 need a character.
std::string withoutBreak(const std::string& line) {
    EXPECT_EQ(line.back(), '\n');
    return line.substr(0, line.size() - 1);
}

// Each message goes to a line, back to a message and to a line again, and the two lines are
// compared, so the test needs no equality on the message types themselves.
TEST(FaceplateProtocol, EveryMessageCrossesIntact) {
    // The values sit at the edges: 0.800000011920929 is the float 0.8 widened to a double, which
    // must keep its digits, and (1ull << 53) - 1 is the highest id tried here; the next one up is
    // refused in the test below. The break inside the address must leave the encoder escaped.
    const std::vector<protocol::ProgramMessage> fromProgram = {
        protocol::Call{7, "kvnSet", ordered_json::array({"cutoff", 0.800000011920929, nullptr, true})},
        protocol::Call{0, "kvnInit", ordered_json::array()},
        protocol::Fetch{(1ull << 53) - 1, "/gui.js?v=2"},
        protocol::Ask{3, "https://example.invalid/a b\n"},
    };
    for (const protocol::ProgramMessage& message : fromProgram) {
        const std::string line = protocol::encode(message);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        const auto read = protocol::parseProgramMessage(withoutBreak(line));
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_EQ(protocol::encode(*read), line);
    }
    // The order counts: fromPlugin[7], the Served message with id 8, is picked out by its position
    // further down.
    const std::vector<protocol::PluginMessage> fromPlugin = {
        protocol::Bind{"kvnNote"},
        protocol::Evaluate{"window.kvnRefresh && window.kvnRefresh({\"preset\":\"Acid\\nLine\"})"},
        protocol::Embed{0xFFFFFFFFull},
        protocol::Show{false},
        protocol::Reply{4, ordered_json{{"values", {{"cutoff", 1800.0}}}, {"preset", ""}}},
        protocol::Reply{5, std::nullopt},
        protocol::Reply{6, ordered_json(nullptr)},
        protocol::Served{8, webview::Resource{{0, 1, 2, 0xFF, '\n'}, "font/ttf"}},
        protocol::Served{9, webview::Resource{{}, "text/html"}},
        protocol::Served{10, std::nullopt},
        protocol::Decision{11, false},
        protocol::Quit{},
    };
    for (const protocol::PluginMessage& message : fromPlugin) {
        const std::string line = protocol::encode(message);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        const auto read = protocol::parsePluginMessage(withoutBreak(line));
        ASSERT_TRUE(read.has_value()) << line;
        // The same text could hide a message read as another alternative of the variant, so the
        // index is compared as well.
        EXPECT_EQ(read->index(), message.index());
        EXPECT_EQ(protocol::encode(*read), line);
    }
    // A rejected call and a call resolved with null stay apart; a file's bytes arrive as sent.
    EXPECT_FALSE(std::get<protocol::Reply>(*protocol::parsePluginMessage(withoutBreak(
                     protocol::encode(protocol::Reply{5, std::nullopt})))).result.has_value());
    // The bytes include 0, 0xFF and a line break, which could not stand raw in a line of JSON
    // text. std::get throws if the message came back as another kind.
    const auto served = std::get<protocol::Served>(*protocol::parsePluginMessage(
        withoutBreak(protocol::encode(fromPlugin[7]))));
    ASSERT_TRUE(served.resource.has_value());
    EXPECT_EQ(served.resource->bytes, (std::vector<std::uint8_t>{0, 1, 2, 0xFF, '\n'}));
}

TEST(FaceplateProtocol, LinesThatAreNoMessagesAreSkipped) {
    // 65 arrays inside the message's own object make 66 levels, which must be refused; the 63
    // further down make 64, which must pass.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    // Each line fails in its own way: no JSON, a missing field, a negative or fractional id, an id
    // of 2^53, a field of the wrong type, an object left open. In the last, \xc3 opens a two-byte
    // UTF-8 character that \x28 cannot finish.
    const char* const programLines[] = {
        "", "junk", "[1,2]", "{}", "{\"call\":1}", "{\"call\":-1,\"name\":\"a\",\"arguments\":[]}",
        "{\"call\":1.5,\"name\":\"a\",\"arguments\":[]}",
        "{\"call\":9007199254740992,\"name\":\"a\",\"arguments\":[]}",
        "{\"call\":1,\"name\":2,\"arguments\":[]}", "{\"call\":1,\"name\":\"a\",\"arguments\":{}}",
        "{\"fetch\":1}", "{\"ask\":1,\"url\":null}", "{\"call\":1,\"name\":\"a\",\"arguments\":[]",
        "{\"call\":1,\"name\":\"kvn\xc3\x28\",\"arguments\":[]}",
    };
    for (const char* line : programLines)
        EXPECT_FALSE(protocol::parseProgramMessage(line).has_value()) << line;
    EXPECT_FALSE(protocol::parseProgramMessage(
                     "{\"call\":1,\"name\":\"a\",\"arguments\":" + deep + "}").has_value());
    // Just within the nesting limit it is read.
    const std::string shallow = std::string(63, '[') + std::string(63, ']');
    EXPECT_TRUE(protocol::parseProgramMessage("{\"call\":1,\"name\":\"a\",\"arguments\":" + shallow + "}")
                    .has_value());

    // The bodies break Base64 in three ways: "abc" is no multiple of four characters, "a=b=" has
    // padding in the middle, and "ab!d" holds a character outside the alphabet. The number 0 does
    // not pass for false.
    const char* const pluginLines[] = {
        "{\"bind\":1}", "{\"embed\":-5}", "{\"embed\":\"1\"}", "{\"show\":1}", "{\"reply\":\"1\"}",
        "{\"served\":1,\"mime\":\"a\"}", "{\"served\":1,\"body\":\"\"}",
        "{\"served\":1,\"mime\":\"a\",\"body\":\"abc\"}", "{\"served\":1,\"mime\":\"a\",\"body\":\"a=b=\"}",
        "{\"served\":1,\"mime\":\"a\",\"body\":\"ab!d\"}", "{\"decision\":1}", "{\"decision\":1,\"accept\":0}",
        "{\"other\":true}",
    };
    for (const char* line : pluginLines)
        EXPECT_FALSE(protocol::parsePluginMessage(line).has_value()) << line;
}

TEST(FaceplateProtocol, ReaderKeepsLinesWholeAndBounded) {
    protocol::LineReader reader(16);
    // A line in pieces, two in one piece, an overlong one dropped whole (also across pieces),
    // and a last one the sender never finished.
    for (const char* piece : {"{\"a\"", ":1}\nsecond\nthird", "\n0123456789", "0123456789", "01\nafter\nunfin"})
        reader.append(piece, std::char_traits<char>::length(piece));
    // Lines are taken only after the last piece, so finished ones must queue up across appends.
    // The dropped line has 10 + 10 + 2 = 22 characters against a limit of 16, and "after", right
    // behind it, must survive.
    std::vector<std::string> lines;
    while (const auto line = reader.next()) lines.push_back(*line);
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "second", "third", "after"}));
    // The "unfin" left over from the loop must still be held after next() has answered nothing.
    reader.append("ished\n", 6);
    EXPECT_EQ(reader.next(), "unfinished");
    // Exactly the limit is still a line.
    reader.append("0123456789abcdef\n", 17);
    EXPECT_EQ(reader.next(), "0123456789abcdef");
    EXPECT_FALSE(reader.next().has_value());
}

TEST(FaceplateProtocol, Base64MatchesTheStandardAndRefusesTheRest) {
    // The lengths cover two, one and no padding characters. The bytes FF FE FD split into the
    // six-bit values 63, 63, 59 and 61, which gives "//79" and so reaches the end of the alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [bytes, text] : cases) {
        const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        EXPECT_EQ(protocol::toBase64(raw), text);
        // An optional without a value equals no vector, so empty text must decode to an empty
        // result and not to a refusal.
        EXPECT_EQ(protocol::fromBase64(text), raw) << text;
    }
    // In turn: a length of three, a single digit that carries only six bits, padding before the
    // end, a trailing break, a character of the URL-safe alphabet, and padding in front.
    for (const char* text : {"Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9"})
        EXPECT_FALSE(protocol::fromBase64(text).has_value()) << text;
}

}  // namespace
}  // namespace korvane::testing
