/*
 * Turns the command line into a RenderOptions, or throws an OptionsError that names the offending
 * option or text. A table pairs each option name with a small function that checks the value and
 * stores it; the parsing loop only splits names from values and collects what is left as output
 * paths. Rules that involve several arguments are checked after the loop, once everything has been
 * seen.
 */
#include "render/options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace korvane::render {
namespace {

// Accepts digits only, and all of the text must be used: "48000" passes, while "48000Hz" stops
// early at the H and is refused. A sign, a leading space, empty text or a number above 32 bits
// also gives nullopt.
std::optional<std::uint32_t> wholeNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::uint32_t numberInRange(std::string_view option, std::string_view text, std::uint32_t low,
                            std::uint32_t high, std::string_view unit) {
    const std::optional<std::uint32_t> value = wholeNumber(text);
    if (!value || *value < low || *value > high)
        throw OptionsError(std::string(option) + " needs a whole number of " + std::string(unit) +
                           " from " + std::to_string(low) + " to " + std::to_string(high) +
                           ", not '" + std::string(text) + "'");
    return *value;
}

ParamSetting setting(std::string_view text) {
    // Splits at the first equals sign, so further ones stay in the value: "a=b=c" gives id "a" and
    // value "b=c". An empty id is refused here, but an empty value is let through to the plug-in.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        throw OptionsError("--set needs ID=VALUE, not '" + std::string(text) + "'");
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

SampleFormat format(std::string_view text) {
    if (text == "float") return SampleFormat::Float32;
    if (text == "pcm24") return SampleFormat::Pcm24;
    throw OptionsError("--format is float or pcm24, not '" + std::string(text) + "'");
}

}  // namespace

RenderOptions parseOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    using Apply = void (*)(RenderOptions&, const std::string& name, const std::string& value);
    struct Option {
        std::string_view name;
        Apply apply;
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // constexpr. Most entries overwrite their field, so the last use of a repeated option wins;
    // --set appends instead, which keeps every setting in order.
    static constexpr Option kOptions[] = {
        {"--plugin", [](RenderOptions& o, const std::string&, const std::string& v) { o.pluginPath = v; }},
        {"--midi", [](RenderOptions& o, const std::string&, const std::string& v) { o.midiPath = v; }},
        {"--state", [](RenderOptions& o, const std::string&, const std::string& v) { o.statePath = v; }},
        {"--preset", [](RenderOptions& o, const std::string&, const std::string& v) { o.presetName = v; }},
        {"--set", [](RenderOptions& o, const std::string&, const std::string& v) {
             o.settings.push_back(setting(v));
         }},
        {"--rate", [](RenderOptions& o, const std::string& n, const std::string& v) {
             o.sampleRate = numberInRange(n, v, kMinSampleRate, kMaxSampleRate, "Hz");
         }},
        {"--block", [](RenderOptions& o, const std::string& n, const std::string& v) {
             o.blockSize = numberInRange(n, v, 1, kMaxBlockSize, "frames");
         }},
        {"--format", [](RenderOptions& o, const std::string&, const std::string& v) {
             o.format = format(v);
         }},
        {"--max-length", [](RenderOptions& o, const std::string& n, const std::string& v) {
             o.maxSeconds = numberInRange(n, v, 1, kMaxSecondsLimit, "seconds");
         }},
    };

    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Parsing goes on after a help flag, so an unknown option or a bad value elsewhere on the
        // line still throws.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        // A lone "-" and an empty argument count as output paths, not as options.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        // --name value or --name=value
        const std::size_t equals = arg.find('=');
        // With no equals sign, find gives npos and substr returns the whole argument.
        // "--set=cutoff=800" splits at the first one into "--set" and "cutoff=800", which setting
        // then splits again.
        const std::string name = arg.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (candidate.name == name) option = &candidate;
        if (option == nullptr) throw OptionsError("unknown option " + name);
        std::string value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        else if (i + 1 < args.size()) value = args[++i];
        // Catches both an option at the end of the line and an explicit empty value such as
        // "--midi=". The apply functions therefore never see empty text, and an empty path in the
        // result means that the option was not given.
        if (value.empty()) throw OptionsError(name + " needs a value");
        option->apply(options, name, value);
    }
    // Help needs no output file, so it returns before the checks below; outputPath is then still
    // empty.
    if (options.help) return options;
    if (!options.statePath.empty() && !options.presetName.empty())
        throw OptionsError("--state and --preset both set every value; give one of them");
    if (positional.size() > 1) throw OptionsError("more than one output file given");
    if (positional.empty()) throw OptionsError("no output file given");
    options.outputPath = positional.front();
    return options;
}

// The ranges and defaults in this text are typed out, not built from the constants in options.h,
// so a change there must be repeated here: 86400 is kMaxSecondsLimit (24 * 60 * 60) and 1800 is
// kDefaultMaxSeconds (30 * 60).
std::string usageText() {
    return "usage: korvane-render [options] OUTPUT.wav\n"
           "\n"
           "Loads Korvane.clap as a CLAP host does, plays a phrase through it and writes\n"
           "the sound to a WAV file.\n"
           "\n"
           "  --plugin FILE     the Korvane.clap to load (default: the one built beside\n"
           "                    this program)\n"
           "  --midi FILE       play a Standard MIDI File (default: a built-in phrase that\n"
           "                    brings its own sound, with reverb, delay and chorus)\n"
           "  --state FILE      load a saved state text before playing\n"
           "  --preset NAME     start from a factory preset (Supersaw Lead, Acid Line, ...),\n"
           "                    every control it does not name at its default\n"
           "  --set ID=VALUE    set one parameter, after any state or preset; repeatable.\n"
           "                    ID is the parameter's id as in state files (cutoff, arp_on)\n"
           "                    or its CLAP id (0x6B62F120); VALUE is read by the plug-in\n"
           "                    itself, as from a host's text field: 800, 800 Hz, Saw Up, On\n"
           "  --rate HZ         sample rate, 8000 to 768000 (default 48000)\n"
           "  --block FRAMES    frames per process call, 1 to 16384 (default 512)\n"
           "  --format FORMAT   float (32-bit float, the default) or pcm24 (24-bit)\n"
           "  --max-length SECONDS\n"
           "                    the longest music it plays, 1 to 86400 (default 1800,\n"
           "                    half an hour); a longer MIDI file is refused\n"
           "  -h, --help        show this text\n";
}

}  // namespace korvane::render
