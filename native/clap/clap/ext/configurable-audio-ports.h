#pragma once

#include "../plugin.h"

// Lets the host ask for a different audio port configuration.

static CLAP_CONSTEXPR const char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS[] =
   "clap.configurable-audio-ports/1";
static CLAP_CONSTEXPR const char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT[] =
   "clap.configurable-audio-ports.draft1";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_audio_port_configuration_request {
   // Identifies the port by is_input and port_index.
   bool is_input;
   uint32_t port_index;

   // The requested number of channels.
   uint32_t channel_count;

   // The port type and its details (a channel map for surround, a configuration for
   // ambisonic), or null.
   const char *port_type;
   const void *port_details;
} clap_audio_port_configuration_request_t;

typedef struct clap_plugin_configurable_audio_ports {
   // Returns true if the given configurations could be applied.
   // [main-thread && !active]
   bool(CLAP_ABI *can_apply_configuration)(
      const clap_plugin_t *plugin,
      const struct clap_audio_port_configuration_request *requests,
      uint32_t request_count);

   // Applies the configurations; returns true on success.
   // [main-thread && !active]
   bool(CLAP_ABI *apply_configuration)(
      const clap_plugin_t *plugin,
      const struct clap_audio_port_configuration_request *requests,
      uint32_t request_count);
} clap_plugin_configurable_audio_ports_t;

#ifdef __cplusplus
}
#endif
