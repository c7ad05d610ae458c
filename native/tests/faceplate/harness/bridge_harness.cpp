// The faceplate page against the real bridge, for the page's contract tests in Chromium. A
// Korvane instance made in this program opens its faceplate on a headless browser; the
// browser's part is played by the test driving Chromium:
//
// - the compiled-in files are served on 127.0.0.1 through the view's fetch function, with the
//   headers the browser view gives them;
// - the page's calls arrive as JSON lines on standard input and go to the bound functions;
// - scripts the faceplate evaluates (the refresh push) leave as JSON lines on standard output;
// - the test also plays the host: it has blocks processed, with parameter events of its own,
//   and reads back what the instance sent, what it sounded like and the saved state.
//
// Lines in: {"id": n, "call": name, "arguments": [...]}, {"id": n, "process": {"blocks": k,
// "params": [{"id": parameter id, "value": v}]}}, {"id": n, "state": true}. Lines out:
// {"listening": port, "clapIds": {...}} once, then the answers {"id": n, ...} and
// {"evaluate": script}. The program ends when its input does.

#include <poll.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "engine/param_table.h"
#include "headless_browser.h"
#include "host/event_list.h"
#include "host/host.h"
#include "host/process_block.h"
#include "http_server.h"
#include "in_process_plugin.h"
#include "plugin/extensions.h"

namespace korvane::testing {
namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 48000.0;
constexpr std::uint32_t kBlockFrames = 512;

void send(const ordered_json& line) { std::cout << line.dump() << std::endl; }

HttpResponse serveFile(HeadlessView& view, std::string_view target) {
    HttpResponse response;
    const std::optional<webview::Resource> resource = view.request(target);
    if (!resource) return response;
    response.status = 200;
    response.reason = "OK";
    response.headers.emplace_back("Content-Type", resource->mimeType);
    for (const auto& [name, value] : webview::kServedFileHeaders)
        response.headers.emplace_back(std::string(name), std::string(value));
    response.body.assign(resource->bytes.begin(), resource->bytes.end());
    return response;
}

const char* eventName(std::uint16_t type) {
    switch (type) {
        case CLAP_EVENT_PARAM_GESTURE_BEGIN: return "gesture begin";
        case CLAP_EVENT_PARAM_VALUE: return "value";
        case CLAP_EVENT_PARAM_GESTURE_END: return "gesture end";
        default: return "other";
    }
}

class Harness {
public:
    Harness() {
        plugin_.instance().setBrowserPlatform(&browser_);
        if (!plugin_.activate(kSampleRate, 1, kBlockFrames) || !plugin_.startProcessing() ||
            !kGuiExtension.create(clap(), kFaceplateWindowApi, false))
            throw std::runtime_error("the plug-in did not start");
        const clap_window_t window = standInHostWindow(hostWindow_);
        kGuiExtension.set_parent(clap(), &window);
        kGuiExtension.show(clap());
        browser_.view()->scripts.clear();
    }

    std::uint16_t port() const { return server_.port(); }

    // Until standard input ends.
    void run() {
        Clock::time_point last = Clock::now();
        std::string input;
        for (;;) {
            std::vector<pollfd> entries{{STDIN_FILENO, POLLIN, 0}};
            server_.addPollEntries(entries);
            ::poll(entries.data(), entries.size(), 5);

            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
            browser_.advance(elapsed);
            last += elapsed;

            if (entries[0].revents != 0) {
                char buffer[65536];
                const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (count <= 0) return;
                input.append(buffer, std::size_t(count));
                for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                    handle(ordered_json::parse(input.substr(0, end)));
                    input.erase(0, end + 1);
                }
            }
            server_.serve(entries);
            forwardScripts();
        }
    }

private:
    const clap_plugin_t* clap() const { return &plugin_.plugin(); }

    void handle(const ordered_json& request) {
        ordered_json answer{{"id", request.at("id")}};
        if (request.contains("call")) {
            const std::optional<ordered_json> result =
                browser_.view()->call(request["call"].get<std::string>(), request.at("arguments"));
            if (result)
                answer["result"] = *result;
            else
                answer["rejected"] = true;
        } else if (request.contains("process")) {
            process(request["process"], answer);
        } else if (request.contains("state")) {
            ordered_json values = ordered_json::object();
            for (const ParamInfo& p : kParams) values[p.id] = plugin_.value(p.clapId).value_or(NAN);
            answer["values"] = values;
            answer["state"] = plugin_.save().value_or("");
        }
        // Whatever a call pushed to the page goes before its answer, as in a browser.
        forwardScripts();
        send(answer);
    }

    void process(const ordered_json& order, ordered_json& answer) {
        ordered_json events = ordered_json::array();
        float peak = 0.0f;
        const int blocks = order.value("blocks", 1);
        for (int b = 0; b < blocks; ++b) {
            block_.in.clear();
            block_.out.clear();
            if (b == 0 && order.contains("params")) {
                for (const ordered_json& param : order["params"]) {
                    const int index = paramIndexByKey(param.at("id").get<std::string>());
                    if (index >= 0)
                        block_.in.push(host::paramValueEvent(0, kParams[index].clapId, param.at("value").get<double>()));
                }
            }
            block_.run(plugin_, kBlockFrames);
            for (std::uint32_t i = 0; i < block_.out.size(); ++i) {
                const clap_event_header& header = *block_.out.get(i);
                ordered_json event{{"type", eventName(header.type)}};
                if (header.type == CLAP_EVENT_PARAM_VALUE) {
                    event["clapId"] = block_.out.as<clap_event_param_value>(i).param_id;
                    event["value"] = block_.out.as<clap_event_param_value>(i).value;
                } else {
                    event["clapId"] = block_.out.as<clap_event_param_gesture>(i).param_id;
                }
                events.push_back(event);
            }
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < kBlockFrames; ++i)
                    peak = std::max(peak, std::abs(block_.output.channel(c)[i]));
        }
        answer["events"] = events;
        answer["peak"] = peak;
    }

    void forwardScripts() {
        HeadlessView& view = *browser_.view();
        for (const std::string& script : view.scripts) send({{"evaluate", script}});
        view.scripts.clear();
    }

    host::Host host_{"Korvane bridge harness"};
    HeadlessBrowser browser_;
    int hostWindow_ = 0;  // its address stands for the host's window
    InProcessPlugin plugin_{host_};
    host::ProcessBlock block_{2, kBlockFrames};
    HttpServer server_{[this](std::string_view target) { return serveFile(*browser_.view(), target); }};
};

}  // namespace
}  // namespace korvane::testing

int main() {
    try {
        korvane::testing::Harness harness;
        nlohmann::ordered_json clapIds = nlohmann::ordered_json::object();
        for (const korvane::ParamInfo& p : korvane::kParams) clapIds[p.id] = p.clapId;
        korvane::testing::send({{"listening", harness.port()}, {"clapIds", clapIds}});
        harness.run();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bridge harness: " << error.what() << "\n";
        return 1;
    }
}
