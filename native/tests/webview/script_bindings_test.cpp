// The bound-function protocol from both ends: the binding and settle scripts run in Node with
// a stand-in for window.chrome.webview, and the messages they post go through the native
// parser. Under WebView2 the same scripts run in the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "webview/script_bindings.h"

namespace korvane::webview {
namespace {

using ::testing::ElementsAre;
using json = nlohmann::ordered_json;

// A document with a browser that keeps what the page posts.
constexpr char kDocument[] = R"js(
globalThis.window = globalThis;
const posted = [];
window.chrome = { webview: { postMessage: (message) => posted.push(message) } };
const report = (label, promise) => promise.then(
  (value) => console.log(label, "resolved", JSON.stringify(value)),
  (reason) => console.log(label, "rejected", String(reason)));
)js";

// Runs the script in Node and returns what it printed, line by line.
std::vector<std::string> runInNode(const std::string& script) {
    static int runs = 0;
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for successive runs within one process.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("korvane-bindings-" + std::to_string(getpid()) + "-" +
                                        std::to_string(++runs) + ".js");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Node opens it.
    std::ofstream(file) << script;
    std::vector<std::string> lines;
    // Standard error is merged into the output, so an uncaught script error appears among the
    // returned lines and in the failure message of the test.
    FILE* output = popen((std::string(KORVANE_NODE) + " " + file.string() + " 2>&1").c_str(), "r");
    if (output == nullptr) return lines;
    std::string text;
    char buffer[4096];
    while (std::size_t read = std::fread(buffer, 1, sizeof(buffer), output)) text.append(buffer, read);
    // Waits for Node to exit, so the script is removed only once nobody is reading it.
    const int status = pclose(output);
    std::filesystem::remove(file);
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // The extra line makes tests that compare the whole output or its length fail when Node exits
    // with an error, even if the expected lines were printed.
    if (status != 0) lines.push_back("node failed");
    return lines;
}

// Uses a name containing a quote and a backslash to check that bindingScript escapes it both as a
// property name and inside the posted message.
TEST(ScriptBindings, BindingsAreGlobalsThatPostEachCallForTheNativeSide) {
    const std::vector<std::string> output = runInNode(
        std::string(kDocument) + bindingScript("kvnInit") + bindingScript("kvnSet") +
        bindingScript(R"(odd"name\)") + R"js(
console.log(typeof kvnInit, typeof kvnSet, typeof window['odd"name\\']);
kvnInit();
kvnSet("cutoff", NaN, undefined, true, { a: [1.5] });
window['odd"name\\']();
for (const message of posted) console.log(typeof message === "string" ? message : "not a string");
)js");
    // One line from typeof and one for each of the three posted messages. The assertion must stop
    // the test here, since the code below indexes these lines.
    ASSERT_EQ(output.size(), 4u) << ::testing::PrintToString(output);
    EXPECT_EQ(output[0], "function function function");

    struct Expected {
        std::int64_t id;
        const char* name;
        json arguments;
    };
    // The ids count up from 1 across all bound functions, not per function. NaN and undefined have
    // no JSON form and arrive as null, which keeps the later arguments in their places.
    const Expected expected[] = {
        {1, "kvnInit", json::array()},
        {2, "kvnSet", json::parse(R"(["cutoff", null, null, true, {"a": [1.5]}])")},
        {3, R"(odd"name\)", json::array()},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const std::optional<BoundCall> call = parseBoundCall(output[i + 1]);
        ASSERT_TRUE(call.has_value()) << output[i + 1];
        EXPECT_EQ(call->id, expected[i].id);
        EXPECT_EQ(call->name, expected[i].name);
        EXPECT_EQ(call->arguments, expected[i].arguments);
    }
}

// Settles the calls in the order 2, 1, 3 and expects the reports in that order, which shows that a
// script reaches its call by id and not by age. A missing result rejects the promise with
// undefined.
TEST(ScriptBindings, SettleScriptsResolveOrRejectTheCallWithTheirId) {
    const json snapshot = json::parse(R"({"values": {"cutoff": 0.800000011920929}, "preset": "Ä", "edited": false})");
    const std::vector<std::string> output = runInNode(
        std::string(kDocument) + bindingScript("kvnInit") + R"js(
report("first", kvnInit());
report("second", kvnInit());
report("third", kvnInit());
)js" + settleScript(2, snapshot) + ";\n" +
        settleScript(1, std::nullopt) + ";\n" +
        // Settled already, and never made: both ignored.
        settleScript(1, json(5)) + ";\n" + settleScript(99, json(1)) + ";\n" +
        settleScript(3, json("bad \xff text")) + ";\n");
    // The key order of the snapshot survives because the json alias is the ordered variant. The
    // lone byte \xff is not valid UTF-8 and comes out as U+FFFD, whose encoding is ef bf bd,
    // instead of making the settle script fail.
    EXPECT_THAT(output, ElementsAre(R"(second resolved {"values":{"cutoff":0.800000011920929},"preset":"Ä","edited":false})",
                                    "first rejected undefined", "third resolved \"bad \xef\xbf\xbd text\""));
}

// Covers a postMessage that throws and a missing chrome object. In both cases the caller must get
// a rejected promise: an exception thrown from kvnInit itself would end the script and add "node
// failed" to the output.
TEST(ScriptBindings, ACallThatCannotBePostedIsRejected) {
    const std::vector<std::string> output = runInNode(std::string(kDocument) + bindingScript("kvnInit") + R"js(
window.chrome.webview.postMessage = () => { throw new Error("web messages are off"); };
report("refused", kvnInit());
delete window.chrome;
report("no browser", kvnInit());
)js");
    EXPECT_THAT(output, ElementsAre("refused rejected undefined", "no browser rejected undefined"));
}

// Key order and extra keys do not matter, but id must be an integer, name a string and args an
// array. Text that is cut short or empty must give an empty optional, not an exception, which
// would fail the test.
TEST(ScriptBindings, OnlyWellFormedCallsAreRead) {
    struct MessageCase {
        const char* message;
        bool accepted;
    };
    const MessageCase cases[] = {
        {R"({"id":7,"name":"kvnNote","args":[60,true]})", true},
        {R"({"args":[],"name":"kvnInit","id":8,"extra":1})", true},
        {R"({"id":"7","name":"kvnNote","args":[]})", false},
        {R"({"id":7.5,"name":"kvnNote","args":[]})", false},
        {R"({"name":"kvnNote","args":[]})", false},
        {R"({"id":7,"name":5,"args":[]})", false},
        {R"({"id":7,"name":"kvnNote","args":{}})", false},
        {R"({"id":7,"name":"kvnNote"})", false},
        {R"([7,"kvnNote",[]])", false},
        {R"({"id":7,"name":"kvnNote","args":[)", false},
        {"", false},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(parseBoundCall(c.message).has_value(), c.accepted) << c.message;
}

}  // namespace
}  // namespace korvane::webview
