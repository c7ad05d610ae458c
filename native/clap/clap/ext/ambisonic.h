#pragma once

#include "../plugin.h"

// The configuration of ambisonic ports.

static CLAP_CONSTEXPR const char CLAP_EXT_AMBISONIC[] = "clap.ambisonic/3";
static CLAP_CONSTEXPR const char CLAP_EXT_AMBISONIC_COMPAT[] = "clap.ambisonic.draft/3";

static CLAP_CONSTEXPR const char CLAP_PORT_AMBISONIC[] = "ambisonic";

#ifdef __cplusplus
extern "C" {
#endif

enum clap_ambisonic_ordering {
   CLAP_AMBISONIC_ORDERING_FUMA = 0,
   CLAP_AMBISONIC_ORDERING_ACN = 1,
};

enum clap_ambisonic_normalization {
   CLAP_AMBISONIC_NORMALIZATION_MAXN = 0,
   CLAP_AMBISONIC_NORMALIZATION_SN3D = 1,
   CLAP_AMBISONIC_NORMALIZATION_N3D = 2,
   CLAP_AMBISONIC_NORMALIZATION_SN2D = 3,
   CLAP_AMBISONIC_NORMALIZATION_N2D = 4,
};

typedef struct clap_ambisonic_config {
   uint32_t ordering;      // see clap_ambisonic_ordering
   uint32_t normalization; // see clap_ambisonic_normalization
} clap_ambisonic_config_t;

typedef struct clap_plugin_ambisonic {
   // Returns true if the given configuration is supported.
   // [main-thread]
   bool(CLAP_ABI *is_config_supported)(const clap_plugin_t *plugin,
                                       const clap_ambisonic_config_t *config);

   // Returns true on success.
   // [main-thread]
   bool(CLAP_ABI *get_config)(const clap_plugin_t *plugin,
                              bool is_input,
                              uint32_t port_index,
                              clap_ambisonic_config_t *config);
} clap_plugin_ambisonic_t;

typedef struct clap_host_ambisonic {
   // Informs the host that the info has changed.
   // [main-thread]
   void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_ambisonic_t;

#ifdef __cplusplus
}
#endif
