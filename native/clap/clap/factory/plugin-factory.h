#pragma once

#include "../plugin.h"

static CLAP_CONSTEXPR const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

#ifdef __cplusplus
extern "C" {
#endif

// Every method must be thread-safe.
typedef struct clap_plugin_factory {
   // Number of plug-ins available.
   // [thread-safe]
   uint32_t(CLAP_ABI *get_plugin_count)(const struct clap_plugin_factory *factory);

   // The descriptor of the plug-in at index, or null. The descriptor lives as long as the
   // factory.
   // [thread-safe]
   const clap_plugin_descriptor_t *(CLAP_ABI *get_plugin_descriptor)(
      const struct clap_plugin_factory *factory, uint32_t index);

   // Create a plug-in by its id; returns null on failure. The host must call init next.
   // [thread-safe]
   const clap_plugin_t *(CLAP_ABI *create_plugin)(const struct clap_plugin_factory *factory,
                                                  const clap_host_t *host,
                                                  const char *plugin_id);
} clap_plugin_factory_t;

#ifdef __cplusplus
}
#endif
