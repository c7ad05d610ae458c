// The port extensions: one stereo audio output, one note input that takes CLAP notes and MIDI.

#include "plugin/copy_text.h"
#include "plugin/extensions.h"

namespace korvane {
namespace {

// Must agree with audioPortGet: no inputs, and one output at index 0.
std::uint32_t CLAP_ABI audioPortCount(const clap_plugin_t*, bool isInput) {
    return isInput ? 0 : 1;
}

bool CLAP_ABI audioPortGet(const clap_plugin_t*, std::uint32_t index, bool isInput,
                           clap_audio_port_info_t* info) {
    if (isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    copyTruncated(info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    // The channel count has to match the port type: stereo means two.
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // With no audio input, there is no port whose buffer this output could share.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

std::uint32_t CLAP_ABI notePortCount(const clap_plugin_t*, bool isInput) {
    return isInput ? 1 : 0;
}

// The mirror of the audio side: here the input direction has the port, and asking for an output
// returns false.
bool CLAP_ABI notePortGet(const clap_plugin_t*, std::uint32_t index, bool isInput,
                          clap_note_port_info_t* info) {
    if (!isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    // The supported dialects are a bit set, while the preferred one must be a single member of it.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyTruncated(info->name, "Notes");
    return true;
}

}  // namespace

const clap_plugin_audio_ports_t kAudioPortsExtension = {audioPortCount, audioPortGet};
const clap_plugin_note_ports_t kNotePortsExtension = {notePortCount, notePortGet};

}  // namespace korvane
