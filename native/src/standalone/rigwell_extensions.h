#pragma once

// The extensions the standalone program and a plug-in built for it share beyond CLAP: the
// host's identity, the standalone-features table (audio and MIDI configuration, appearance,
// state persistence), the plug-in's answer to it, and a factory through which a plug-in
// entry can choose the settings folder. Plain C records of function pointers, like CLAP's.

#include <clap/host.h>
#include <clap/plugin.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

static CLAP_CONSTEXPR const char RIGWELL_EXT_HOST_INFORMATION[] = "rigwell.host-information/0";
static CLAP_CONSTEXPR const char RIGWELL_EXT_STANDALONE_FEATURES[] =
    "rigwell.standalone-features.draft/5";
static CLAP_CONSTEXPR const char RIGWELL_PLUGIN_FACTORY_STANDALONE_SETTINGS[] =
    "rigwell.plugin-factory-standalone-settings.draft/1";

typedef struct rigwell_host_information {
   const char *(CLAP_ABI *host_kind)(const clap_host_t *host);         // "standalone"
   const char *(CLAP_ABI *host_description)(const clap_host_t *host);  // a line for people
} rigwell_host_information_t;

// Device kinds of the standalone-features table.
enum {
   RIGWELL_DEVICE_AUDIO_INPUT = 0,
   RIGWELL_DEVICE_AUDIO_OUTPUT = 1,
   RIGWELL_DEVICE_MIDI_INPUT = 2,
   RIGWELL_DEVICE_MIDI_OUTPUT = 3,
};

enum {
   RIGWELL_AUDIO_API_IS_FIRST = 1,
   RIGWELL_AUDIO_API_IS_CURRENT = 2,
};

enum {
   RIGWELL_DEVICE_IS_DEFAULT = 1,
   RIGWELL_DEVICE_IS_IN_USE = 2,
};

// Texts are UTF-8 with a terminating zero, truncated to fit.
typedef struct rigwell_audio_api_info {
   char id[256];
   char name[256];
   uint32_t flags;  // RIGWELL_AUDIO_API_*
} rigwell_audio_api_info_t;

typedef struct rigwell_device_info {
   char id[1024];
   char name[256];
   uint32_t channel_count;  // of the kind's direction; 0 for MIDI
   uint32_t flags;          // RIGWELL_DEVICE_*
} rigwell_device_info_t;

typedef struct rigwell_audio_config {
   bool request_pending;  // a request_audio_config not yet applied
   bool running;
   bool input_muted;
   char api_id[256];
   // The following six are 0 while audio is not running; a first channel is 0-based and 0
   // when that direction is not open.
   uint32_t sample_rate;
   uint32_t buffer_size;
   uint32_t input_channels;
   uint32_t output_channels;
   uint32_t input_first_channel;
   uint32_t output_first_channel;
   uint32_t input_latency;   // frames
   uint32_t output_latency;  // frames
   char last_error[1024];
} rigwell_audio_config_t;

typedef struct rigwell_audio_request {
   const char *api_id;            // null keeps the current API
   const char *input_device_id;   // null: no input
   const char *output_device_id;  // null: no output
   int32_t sample_rate;           // Hz; 0 = the device's choice
   int32_t buffer_size;           // frames; 0 keeps the current size
   int32_t input_first_channel;   // 0-based
   int32_t output_first_channel;  // 0-based
} rigwell_audio_request_t;

// The host's table. Main thread only.
typedef struct rigwell_host_standalone_features {
   bool(CLAP_ABI *can_open_settings)(const clap_host_t *host);
   // Shows the host's Audio/MIDI settings window.
   bool(CLAP_ABI *open_settings)(const clap_host_t *host);
   uint32_t(CLAP_ABI *audio_api_count)(const clap_host_t *host);
   bool(CLAP_ABI *audio_api_info)(const clap_host_t *host, uint32_t index,
                                  rigwell_audio_api_info_t *info);
   bool(CLAP_ABI *is_device_kind_supported)(const clap_host_t *host, uint32_t kind);
   // Lists the kind's devices afresh; device_info reads that list.
   uint32_t(CLAP_ABI *device_count)(const clap_host_t *host, uint32_t kind);
   bool(CLAP_ABI *device_info)(const clap_host_t *host, uint32_t kind, uint32_t index,
                               rigwell_device_info_t *info);
   // The rates both devices offer (either id may be null); sample_rate_at reads that list.
   uint32_t(CLAP_ABI *sample_rate_count)(const clap_host_t *host, const char *output_id,
                                         const char *input_id);
   uint32_t(CLAP_ABI *sample_rate_at)(const clap_host_t *host, uint32_t index);
   uint32_t(CLAP_ABI *buffer_size_count)(const clap_host_t *host, const char *output_id,
                                         const char *input_id);
   uint32_t(CLAP_ABI *buffer_size_at)(const clap_host_t *host, uint32_t index);
   bool(CLAP_ABI *current_audio_config)(const clap_host_t *host, rigwell_audio_config_t *config);
   bool(CLAP_ABI *can_mute_input)(const clap_host_t *host);
   // While muted the device input is not passed to the plug-in.
   bool(CLAP_ABI *set_input_muted)(const clap_host_t *host, bool muted);
   bool(CLAP_ABI *can_choose_device)(const clap_host_t *host, uint32_t kind);
   // Stored and applied by the host's next service tick; the strings are copied.
   bool(CLAP_ABI *request_audio_config)(const clap_host_t *host,
                                        const rigwell_audio_request_t *request);
   // Kind 2 or 3: opens exactly the named ports (or every port with bind_all) and stores
   // the choice in the settings.
   bool(CLAP_ABI *set_midi_ports)(const clap_host_t *host, uint32_t kind,
                                  const char *const *names, uint32_t count, bool bind_all);
   uint32_t(CLAP_ABI *reserved_count)(const clap_host_t *host);  // 0
   bool(CLAP_ABI *reserved_flag)(const clap_host_t *host);       // false
   bool(CLAP_ABI *has_channel_names)(const clap_host_t *host);
   // direction 0 input, 1 output; device_index into that direction's device_count list.
   bool(CLAP_ABI *channel_name)(const clap_host_t *host, uint32_t direction,
                                uint32_t device_index, uint32_t channel, char name[256]);
   uint32_t(CLAP_ABI *supported_appearances)(const clap_host_t *host);  // bit n: appearance n
   // 0 auto, 1 light, 2 dark: chosen by the plug-in, which the user can then not override.
   bool(CLAP_ABI *set_appearance)(const clap_host_t *host, int32_t appearance);
   int32_t(CLAP_ABI *appearance)(const clap_host_t *host);
   uint32_t(CLAP_ABI *state_persistence_options)(const clap_host_t *host);  // 3, or 0
   // 0 session, 1 none.
   bool(CLAP_ABI *set_state_persistence)(const clap_host_t *host, int32_t persistence);
   int32_t(CLAP_ABI *state_persistence)(const clap_host_t *host);
} rigwell_host_standalone_features_t;

// The plug-in's side, looked up under the same id.
typedef struct rigwell_plugin_standalone_features {
   // The host's Audio/MIDI settings window closed, accepted with OK or not.
   void(CLAP_ABI *settings_closed)(const clap_plugin_t *plugin, bool accepted);
} rigwell_plugin_standalone_features_t;

// Offered by a plug-in entry's get_factory under RIGWELL_PLUGIN_FACTORY_STANDALONE_SETTINGS.
typedef struct rigwell_plugin_factory_standalone_settings {
   // Writes a folder path (UTF-8, zero-terminated) into `path` of `capacity` bytes.
   bool(CLAP_ABI *settings_folder)(const struct rigwell_plugin_factory_standalone_settings *factory,
                                   char *path, uint32_t capacity);
   // 0 session, 1 none.
   bool(CLAP_ABI *default_state_persistence)(
      const struct rigwell_plugin_factory_standalone_settings *factory, int32_t *persistence);
} rigwell_plugin_factory_standalone_settings_t;

#ifdef __cplusplus
}
#endif
