#pragma once

#include "../plugin.h"

// The channel layout of surround ports.

static CLAP_CONSTEXPR const char CLAP_EXT_SURROUND[] = "clap.surround/4";
static CLAP_CONSTEXPR const char CLAP_EXT_SURROUND_COMPAT[] = "clap.surround.draft/4";

static CLAP_CONSTEXPR const char CLAP_PORT_SURROUND[] = "surround";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_surround {
   // Checks if a given channel mask is supported.
   // [main-thread]
   bool(CLAP_ABI *is_channel_mask_supported)(const clap_plugin_t *plugin, uint64_t channel_mask);

   // Writes the surround channel map of a port; returns the number of channels written.
   // [main-thread]
   uint32_t(CLAP_ABI *get_channel_map)(const clap_plugin_t *plugin,
                                       bool is_input,
                                       uint32_t port_index,
                                       uint8_t *channel_map,
                                       uint32_t channel_map_capacity);
} clap_plugin_surround_t;

typedef struct clap_host_surround {
   // Informs the host that the channel map has changed.
   // [main-thread]
   void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_surround_t;

#ifdef __cplusplus
}
#endif
