#pragma once

#include "version.h"
#include "private/macros.h"

#ifdef __cplusplus
extern "C" {
#endif

// The record a plug-in library exports under the name clap_entry.
typedef struct clap_plugin_entry {
   clap_version_t clap_version; // initialized to CLAP_VERSION

   // Called once after the library is loaded, with the path of the library (or bundle).
   // Returns false if the library cannot be used.
   // [thread-safe]
   bool(CLAP_ABI *init)(const char *plugin_path);

   // Called once before the library is unloaded, after a successful init.
   // [thread-safe]
   void(CLAP_ABI *deinit)(void);

   // A factory by id (see CLAP_PLUGIN_FACTORY_ID), or null. The pointer lives until deinit.
   // [thread-safe]
   const void *(CLAP_ABI *get_factory)(const char *factory_id);
} clap_plugin_entry_t;

// Entry point
CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;

#ifdef __cplusplus
}
#endif
