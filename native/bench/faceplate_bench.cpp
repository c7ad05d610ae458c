// The Linux faceplate in the X11 test host: how long the page takes to appear, what one more
// open faceplate costs in memory, and how long a call of the page takes to come back from the
// plug-in on each kind of host loop. Needs an X display of 2048 × 1600 (four host windows side
// by side), and to be started by its absolute path (which the view made here takes its
// program's path from), for example:
//   xvfb-run -a -s "-screen 0 2048x1600x24 -nolisten tcp" $PWD/build/native/native/bench/faceplate_bench

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clap/entry.h"
#include "plugin/bridge.h"
#include "plugin/plugin_instance.h"
#include "webview/system_browser.h"
#include "x11_host.h"

namespace korvane::x11host {
namespace {

using Seconds = std::chrono::duration<double>;

struct Session {
    Display display;
    Reactor reactor{display};
    host::PluginModule module{KORVANE_PLUGIN_PATH};
};

Session& session() {
    static Session s;
    return s;
}

bool waitForPage(const HostWindow& window) { return waitForFaceplate(session().reactor, window); }

bool waitForNoChildren() { return x11host::waitForNoChildren(session().reactor); }

// From create to the page's colours filling the host's window. The first opening after the
// program's start comes from a cold disk cache and fontconfig and is reported on its own.
void BM_TimeToFirstPaint(benchmark::State& state) {
    Session& s = session();
    HostWindow window(s.display, 0, 0);
    HostedFaceplate instance(s.module, {});
    s.reactor.add(instance);
    std::optional<double> first;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!instance.open(window) || !waitForPage(window)) {
            state.SkipWithError("the page did not appear");
            break;
        }
        const double seconds = Seconds(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!first) first = seconds;
        instance.close();
        if (!waitForNoChildren()) {
            state.SkipWithError("the program did not end");
            break;
        }
    }
    if (first) state.counters["first_ms"] = *first * 1000.0;
    s.reactor.remove(instance);
}
BENCHMARK(BM_TimeToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Every process the host started: the programs, their web and network processes (and the
// sandbox's). The host's own side is small and stays so (the X11 tests bound its growth).
ProcessMemory faceplateMemory() {
    ProcessMemory total;
    for (const pid_t pid : descendantProcesses(::getpid())) {
        const ProcessMemory memory = memoryOf(pid);
        total.proportionalKilobytes += memory.proportionalKilobytes;
        total.privateKilobytes += memory.privateKilobytes;
    }
    return total;
}

// Four instances opened one after another, each in a window of its own, memory taken once the
// page is up: proportional (shared pages split among their users) and private memory of the
// first faceplate, and the mean of what each further one adds.
void BM_MemoryPerExtraFaceplate(benchmark::State& state) {
    constexpr int kFaceplates = 4;
    Session& s = session();
    for (auto _ : state) {
        std::vector<std::unique_ptr<HostWindow>> windows;
        std::vector<std::unique_ptr<HostedFaceplate>> instances;
        std::vector<ProcessMemory> measured;
        for (int i = 0; i < kFaceplates; ++i) {
            windows.push_back(std::make_unique<HostWindow>(s.display, i % 2 * 1020, i / 2 * 780));
            instances.push_back(std::make_unique<HostedFaceplate>(s.module, HostOffer{}));
            s.reactor.add(*instances.back());
            if (!instances.back()->open(*windows.back()) || !waitForPage(*windows.back())) {
                state.SkipWithError("a page did not appear");
                break;
            }
            measured.push_back(faceplateMemory());
        }
        for (auto& instance : instances) {
            instance->close();
            s.reactor.remove(*instance);
        }
        instances.clear();
        waitForNoChildren();
        if (measured.size() != kFaceplates) break;
        const double extras = kFaceplates - 1;
        state.counters["first_pss_MB"] = double(measured.front().proportionalKilobytes) / 1024.0;
        state.counters["first_private_MB"] = double(measured.front().privateKilobytes) / 1024.0;
        state.counters["extra_pss_MB"] =
            double(measured.back().proportionalKilobytes - measured.front().proportionalKilobytes) / 1024.0 / extras;
        state.counters["extra_private_MB"] =
            double(measured.back().privateKilobytes - measured.front().privateKilobytes) / 1024.0 / extras;
    }
}
BENCHMARK(BM_MemoryPerExtraFaceplate)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page that calls the plug-in's kvnInit (its largest answer, every value) and kvnSet (what a
// knob drag sends) one after another, each once the one before has come back, and hands the
// times it measured, in milliseconds, to kvnBenchReport.
constexpr std::string_view kTimingPage = R"html(<!doctype html>
<meta charset="utf-8">
<script>
(async () => {
  const time = async (call, rounds) => {
    const each = [];
    const start = performance.now();
    for (let i = 0; i < rounds; ++i) {
      const t = performance.now();
      await call(i);
      each.push(performance.now() - t);
    }
    return { total: performance.now() - start, each };
  };
  await kvnInit();
  const init = await time(() => kvnInit(), 200);
  const set = await time((i) => kvnSet("cutoff", 200 + i), 200);
  kvnBenchReport({ init, set });
})();
</script>
)html";

// The page's clock counts whole milliseconds in WebKitGTK: the mean over many calls is finer
// than any single call's time.
struct CallTimes {
    double meanMs = 0.0;
    double slowestMs = 0.0;
};

CallTimes callTimes(const nlohmann::ordered_json& measured) {
    const std::vector<double> each = measured.at("each").get<std::vector<double>>();
    return {measured.at("total").get<double>() / double(each.size()), *std::max_element(each.begin(), each.end())};
}

const clap_plugin_factory& linkedFactory() {
    return *static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// The page's calls through the real program, socket and bridge, answered on the plug-in's host
// loop: a host that watches the socket, one with timers only (the socket looked at every
// 16 ms), and one with neither (our thread asking the host for callbacks). The plug-in is the
// one linked into this program, so that a view of its own can be made on its host loop; the
// program lies beside this one, where such a view looks for it.
void BM_BridgeRoundTrip(benchmark::State& state) {
    const HostOffer offers[] = {{true, true}, {false, true}, {false, false}};
    const char* const labels[] = {"fd support", "timer support only", "neither"};
    const HostOffer offer = offers[state.range(0)];
    state.SetLabel(labels[state.range(0)]);
    Session& s = session();
    for (auto _ : state) {
        HostWindow window(s.display, 0, 0);
        HostedFaceplate instance(linkedFactory(), offer);
        s.reactor.add(instance);
        PluginInstance& plugin = PluginInstance::from(&instance.plugin());
        std::optional<nlohmann::ordered_json> report;
        {
            const std::unique_ptr<webview::BrowserPlatform> platform =
                webview::systemBrowserPlatform(plugin.hostLoop());
            webview::BrowserViewOptions options;
            options.fetchResource = [](std::string_view path) -> std::optional<webview::Resource> {
                if (path != "/") return std::nullopt;
                return webview::Resource{{kTimingPage.begin(), kTimingPage.end()}, "text/html"};
            };
            const std::unique_ptr<webview::BrowserView> view =
                platform ? platform->createView(std::move(options)) : nullptr;
            if (!view || view->nativeWindow() == nullptr) {
                state.SkipWithError("no faceplate program beside this one, or not started by its absolute path");
                break;
            }
            bindBridgeFunctions(*view, plugin);
            view->bind("kvnBenchReport", [&](const nlohmann::ordered_json& arguments) {
                report = arguments.at(0);
                return std::optional<nlohmann::ordered_json>(nullptr);
            });
            view->embedInto(reinterpret_cast<void*>(std::uintptr_t(window.id())));
            s.reactor.runUntil([&] { return report.has_value(); }, 120s);
        }
        s.reactor.remove(instance);
        waitForNoChildren();
        if (!report) {
            state.SkipWithError("the page reported nothing");
            break;
        }
        const CallTimes init = callTimes(report->at("init"));
        const CallTimes set = callTimes(report->at("set"));
        state.SetIterationTime(init.meanMs / 1000.0);
        state.counters["init_slowest_ms"] = init.slowestMs;
        state.counters["set_mean_ms"] = set.meanMs;
        state.counters["set_slowest_ms"] = set.slowestMs;
    }
}
BENCHMARK(BM_BridgeRoundTrip)->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane::x11host
