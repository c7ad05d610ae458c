// The state extension: the instance's values, preset name and edited flag as state text,
// through the host's streams. Main thread only.

#include <cstdint>
#include <string>

#include "plugin/extensions.h"
#include "plugin/plugin_instance.h"
#include "plugin/state_text.h"

namespace korvane {
namespace {

constexpr std::size_t kReadChunkBytes = 4096;
// Far more than any state text; a longer stream is not ours.
constexpr std::size_t kMaxStateBytes = 1 << 20;

bool CLAP_ABI stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    const PluginInstance& instance = PluginInstance::from(plugin);
    StateSnapshot state;
    for (int i = 0; i < kParamCount; ++i) state.values[i] = instance.value(i);
    state.preset = instance.preset();
    const std::string text = formatStateText(state);

    // Streams may take fewer bytes than offered: keep offering the rest.
    std::size_t written = 0;
    while (written < text.size()) {
        const std::int64_t count =
            stream->write(stream, text.data() + written, text.size() - written);
        if (count <= 0) return false;
        written += std::min(std::size_t(count), text.size() - written);
    }
    return true;
}

// The whole stream, or nothing on a read error or when it exceeds kMaxStateBytes.
std::optional<std::string> readWholeStream(const clap_istream_t& stream) {
    std::string text;
    char chunk[kReadChunkBytes];
    for (;;) {
        const std::int64_t count = stream.read(&stream, chunk, sizeof chunk);
        if (count == 0) return text;
        if (count < 0) return std::nullopt;
        text.append(chunk, std::min(std::size_t(count), sizeof chunk));
        if (text.size() > kMaxStateBytes) return std::nullopt;
    }
}

bool CLAP_ABI stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    const std::optional<std::string> text = readWholeStream(*stream);
    if (!text) return false;
    // A text that is not a Korvane state changes nothing, and the host hears that loading
    // failed.
    std::optional<StateSnapshot> state = parseStateText(*text);
    if (!state) return false;

    PluginInstance::from(plugin).restoreSettings(std::move(*state));
    return true;
}

}  // namespace

const clap_plugin_state_t kStateExtension = {stateSave, stateLoad};

}  // namespace korvane
