#pragma once

// The extension tables an instance answers get_extension with. Each function recovers the
// instance from the plug-in record's data pointer.

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/preset-load.h>
#include <clap/ext/state.h>

namespace korvane {

extern const clap_plugin_audio_ports_t kAudioPortsExtension;
extern const clap_plugin_note_ports_t kNotePortsExtension;
extern const clap_plugin_params_t kParamsExtension;
extern const clap_plugin_state_t kStateExtension;
// The faceplate, embedded in the host's window: a Win32 window on Windows, an X11 one on
// Linux.
extern const clap_plugin_gui_t kGuiExtension;
extern const clap_plugin_preset_load_t kPresetLoadExtension;

}  // namespace korvane
