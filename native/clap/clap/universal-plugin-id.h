#pragma once

// Names a plug-in across plug-in formats: the format ("clap", "vst3", ...) and its id there.
typedef struct clap_universal_plugin_id {
   const char *abi;
   const char *id;
} clap_universal_plugin_id_t;
