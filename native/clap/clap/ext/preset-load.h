#pragma once

#include "../plugin.h"

// Loading presets found by the host's preset browser.

static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_preset_load {
   // Loads a preset in the plug-in native preset file format from a location; the load key
   // is a machine friendly string naming a preset inside a container file, or null.
   // [main-thread]
   bool(CLAP_ABI *from_location)(const clap_plugin_t *plugin,
                                 uint32_t location_kind,
                                 const char *location,
                                 const char *load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
   // Called if clap_plugin_preset_load.load() failed. os_error is the operating system
   // error, if applicable, or 0.
   // [main-thread]
   void(CLAP_ABI *on_error)(const clap_host_t *host,
                            uint32_t location_kind,
                            const char *location,
                            const char *load_key,
                            int32_t os_error,
                            const char *msg);

   // Informs the host that a preset was loaded, so it can update its preset browser.
   // [main-thread]
   void(CLAP_ABI *loaded)(const clap_host_t *host,
                          uint32_t location_kind,
                          const char *location,
                          const char *load_key);
} clap_host_preset_load_t;

#ifdef __cplusplus
}
#endif
