#pragma once

#include "../../plugin.h"

// Lets a dynamics plug-in report its current gain adjustment for the host's meters.

static CLAP_CONSTEXPR const char CLAP_EXT_GAIN_ADJUSTMENT_METERING[] =
   "clap.gain-adjustment-metering/0";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_gain_adjustment_metering {
   // Returns the current gain adjustment in dB: negative for reduction, positive for
   // expansion.
   // [audio-thread]
   double(CLAP_ABI *get)(const clap_plugin_t *plugin);
} clap_plugin_gain_adjustment_metering_t;

#ifdef __cplusplus
}
#endif
