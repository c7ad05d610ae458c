// The faceplate opened, used and destroyed again and again on the main thread while the audio
// thread processes host automation, which raises the refresh flag, and drains the faceplate's
// queues. Run under ThreadSanitizer (the native-tsan preset) this must report nothing.

#include <clap/clap.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/param_table.h"
#include "faceplate_fixture.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(FaceplateTest, ConcurrencyDestroyedWhileTheAudioThreadProcesses) {
    constexpr std::uint32_t kFrames = 64;
    ASSERT_TRUE(plugin.activate(48000.0, 1, kFrames));
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        plugin.startProcessing();
        host::ProcessBlock block(2, kFrames);
        for (int b = 0; !done; ++b) {
            block.in.clear();
            block.out.clear();
            const ParamInfo& p = kParams[b % kParamCount];
            block.in.push(host::paramValueEvent(b % kFrames, p.clapId, p.defaultValue));
            block.run(plugin, kFrames);
            ++blocks;
        }
        plugin.stopProcessing();
    });

    const clap_window_t window = standInHostWindow(hostWindow);
    for (int round = 0; round < 200 || blocks < 400; ++round) {
        ASSERT_TRUE(create());
        ASSERT_TRUE(kGuiExtension.set_parent(clap(), &window));
        ASSERT_TRUE(kGuiExtension.show(clap()));
        call("kvnGesture", {"cutoff", true});
        call("kvnSet", {"cutoff", 400 + round});
        call("kvnGesture", {"cutoff", false});
        call("kvnNote", {60, round % 2});
        call("kvnPreset", {"Acid Line", round % 2});
        browser.advance(33ms);
        if (round % 10 == 0) {
            ASSERT_TRUE(plugin.load("Korvane\ncutoff 900\n"));
        }
        ASSERT_TRUE(kGuiExtension.hide(clap()));
        kGuiExtension.destroy(clap());
    }
    done = true;
    audio.join();
    EXPECT_EQ(browser.liveViews(), 0);
    EXPECT_EQ(browser.liveTimers(), 0);
}

}  // namespace
}  // namespace korvane::testing
