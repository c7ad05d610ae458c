// korvane-render: a small CLAP host that plays a phrase or a MIDI file through Korvane.clap
// and writes a WAV file. Exit status 0 on success, 1 when something cannot be loaded, read,
// set or written, 2 for a command line it cannot use.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/hosted_plugin.h"
#include "host/plugin_module.h"
#include "render/demo_phrase.h"
#include "render/midi_file.h"
#include "render/options.h"
#include "render/patch.h"
#include "render/presets.h"
#include "render/renderer.h"
#include "render/wav_file.h"

namespace {

using namespace korvane;

constexpr const char* kPluginId = "co.tessaline.korvane";
// Renders of more than this much music report their progress.
constexpr double kProgressFromSeconds = 60.0;

// Passes the renderer's blocks on to the WAV file. It holds only a reference, so the file must
// outlive the sink; run declares the file first for that reason.
class WavSink : public render::AudioSink {
public:
    explicit WavSink(render::WavFile& file) : file_(file) {}
    void write(const float* left, const float* right, std::uint32_t frames) override {
        file_.write(left, right, frames);
    }

private:
    render::WavFile& file_;
};

// The build puts Korvane.clap and this program in the same folder.
std::string pluginBesideProgram() {
    std::error_code error;
    // The error_code overload reports a failed link read without throwing; the result is then the
    // bare name Korvane.clap, which is looked up from the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("Korvane.clap") : program.parent_path() / "Korvane.clap").string();
}

void run(const render::RenderOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const std::string pluginPath = options.pluginPath.empty() ? pluginBesideProgram() : options.pluginPath;
    // Module, host and plug-in are destroyed in reverse order of declaration, so the plug-in
    // instance is gone before the library holding its code is released.
    const host::PluginModule module(pluginPath);
    host::Host host("korvane-render");
    host::HostedPlugin plugin(module, host, kPluginId);
    if (!plugin.init()) throw host::HostError(pluginPath + ": the plug-in's init failed");
    if (plugin.params() == nullptr || plugin.state() == nullptr)
        throw host::HostError(pluginPath + ": the plug-in lacks the params or state extension");

    const bool builtIn = options.midiPath.empty();
    std::string complaints;
    const render::Score score = builtIn ? render::demoPhrase() : render::readMidiFile(options.midiPath, complaints);
    if (!complaints.empty())
        std::fprintf(stderr, "korvane-render: warning: %s: %s\n", options.midiPath.c_str(), complaints.c_str());
    // The order of these four steps decides which value wins: the demo patch comes first, then a
    // state file or a preset, then each --set. With --midi the demo patch is left out, so the
    // plug-in keeps the values it started with.
    if (builtIn) render::applySettings(plugin, render::demoPatch());
    if (!options.statePath.empty()) render::loadStateFile(plugin, options.statePath);
    if (!options.presetName.empty()) render::loadFactoryPreset(module, host, plugin, options.presetName);
    render::applySettings(plugin, options.settings);

    // Created only after the plug-in, the score and the settings have loaded, so an error in any
    // of them ends the run before the output is opened.
    render::WavFile file(options.outputPath, options.sampleRate, options.format);
    WavSink sink(file);
    int reported = 0;
    auto progress = [&](double fraction) {
        const int tenths = int(fraction * 10.0);
        // The fraction is cut to whole tenths and each tenth is reported once: 0.37 gives 3 and
        // prints 30%, then 0.39 gives 3 again and prints nothing.
        if (score.lengthSeconds < kProgressFromSeconds || tenths <= reported) return;
        reported = tenths;
        std::fprintf(stderr, "korvane-render: %d%% of %.0f s\n", tenths * 10, score.lengthSeconds);
    };
    const render::RenderResult result = render::renderScore(
        plugin, score, {options.sampleRate, options.blockSize}, sink, progress);
    // Closed before the summary, so an exception from closing reaches main and no line claims the
    // file was written.
    file.close();

    // Length of the written audio, not of the score: 96000 frames at 48000 Hz are 2.0 s. The wall
    // time below also includes loading the plug-in and reading the inputs.
    const double seconds = double(result.frames) / options.sampleRate;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "korvane-render: wrote %s: %.1f s at %u Hz, peak %.2f; %.2f s in all, "
                 "%.3f s in process (%.1fx real time)\n",
                 options.outputPath.c_str(), seconds, options.sampleRate, double(result.peak), wall,
                 result.processSeconds, result.processSeconds > 0 ? seconds / result.processSeconds : 0.0);
    if (result.nonFinite > 0)
        std::fprintf(stderr, "korvane-render: warning: the plug-in produced %llu non-finite samples\n",
                     static_cast<unsigned long long>(result.nonFinite));
}

}  // namespace

int main(int argc, char** argv) {
    render::RenderOptions options;
    // Parsing has its own try block so that a bad command line gives status 2, while whatever run
    // throws gives status 1.
    try {
        options = render::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const render::OptionsError& error) {
        std::fprintf(stderr, "korvane-render: %s\n(korvane-render --help shows the options)\n", error.what());
        return 2;
    }
    // Answered before run, so help works without a plug-in, and it goes to stdout because here the
    // text is the requested result.
    if (options.help) {
        std::fputs(render::usageText().c_str(), stdout);
        return 0;
    }
    try {
        run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvane-render: %s\n", error.what());
        return 1;
    }
    return 0;
}
