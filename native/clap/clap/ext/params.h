#pragma once

#include "../plugin.h"
#include "../string-sizes.h"

// Parameters: the plug-in lists them, reports and converts their values, and exchanges
// parameter events with the host through process() or, when not processing, through flush().

static CLAP_CONSTEXPR const char CLAP_EXT_PARAMS[] = "clap.params";

#ifdef __cplusplus
extern "C" {
#endif

enum {
   // The parameter takes integer values only (between min_value and max_value).
   CLAP_PARAM_IS_STEPPED = 1 << 0,

   // Useful for periodic parameters, like a phase.
   CLAP_PARAM_IS_PERIODIC = 1 << 1,

   // The parameter should not be shown to the user.
   CLAP_PARAM_IS_HIDDEN = 1 << 2,

   // The parameter cannot be changed by the host.
   CLAP_PARAM_IS_READONLY = 1 << 3,

   // The parameter is the plug-in's bypass switch.
   CLAP_PARAM_IS_BYPASS = 1 << 4,

   // The host may automate the parameter, globally or per note id, key, channel or port.
   CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
   CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
   CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
   CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
   CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,

   // The host may modulate the parameter, globally or per note id, key, channel or port.
   CLAP_PARAM_IS_MODULATABLE = 1 << 10,
   CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
   CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
   CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
   CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,

   // A change of this parameter needs a process() call to take effect.
   CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,

   // A stepped parameter whose values are the items of a list (shown as a menu).
   CLAP_PARAM_IS_ENUM = 1 << 16,
};
typedef uint32_t clap_param_info_flags;

// Describes one parameter.
typedef struct clap_param_info {
   // Stable identifier, stored by hosts in projects and automation.
   clap_id id;

   clap_param_info_flags flags;

   // A value the plug-in may use to find the parameter faster; the host passes it back in
   // parameter events. It may be null.
   void *cookie;

   // The display name, eg: "Cutoff".
   char name[CLAP_NAME_SIZE];

   // The module path, eg: "Filter"; "/" separates levels.
   char module[CLAP_PATH_SIZE];

   double min_value;     // Minimum plain value
   double max_value;     // Maximum plain value
   double default_value; // Default plain value
} clap_param_info_t;

typedef struct clap_plugin_params {
   // Returns the number of parameters.
   // [main-thread]
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);

   // Copies the parameter's info; returns false on failure.
   // [main-thread]
   bool(CLAP_ABI *get_info)(const clap_plugin_t *plugin,
                            uint32_t param_index,
                            clap_param_info_t *param_info);

   // Writes the parameter's current plain value; returns false on failure.
   // [main-thread]
   bool(CLAP_ABI *get_value)(const clap_plugin_t *plugin, clap_id param_id, double *out_value);

   // Fills out_buffer with a null-terminated text for the value; returns false on failure.
   // [main-thread]
   bool(CLAP_ABI *value_to_text)(const clap_plugin_t *plugin,
                                 clap_id param_id,
                                 double value,
                                 char *out_buffer,
                                 uint32_t out_buffer_capacity);

   // Converts the text into a plain value; returns false on failure.
   // [main-thread]
   bool(CLAP_ABI *text_to_value)(const clap_plugin_t *plugin,
                                 clap_id param_id,
                                 const char *param_value_text,
                                 double *out_value);

   // Exchanges parameter events while the plug-in is not processing. Never called
   // concurrently with process().
   // [active ? audio-thread : main-thread]
   void(CLAP_ABI *flush)(const clap_plugin_t *plugin,
                         const clap_input_events_t *in,
                         const clap_output_events_t *out);
} clap_plugin_params_t;

enum {
   // The parameter values did change (after a state load, say). The host rescans them.
   CLAP_PARAM_RESCAN_VALUES = 1 << 0,

   // The value to text conversion changed, and the text needs to be rendered again.
   CLAP_PARAM_RESCAN_TEXT = 1 << 1,

   // The parameter info did change (names, modules, flags other than those below).
   CLAP_PARAM_RESCAN_INFO = 1 << 2,

   // Parameters were added or removed, or their flags or ranges changed. The plug-in must
   // be deactivated.
   CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

enum {
   // Clears all possible references to a parameter.
   CLAP_PARAM_CLEAR_ALL = 1 << 0,

   // Clears all automations of a parameter.
   CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,

   // Clears all modulations of a parameter.
   CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params {
   // Rescan the full list of parameters according to the flags.
   // [main-thread]
   void(CLAP_ABI *rescan)(const clap_host_t *host, clap_param_rescan_flags flags);

   // Clears references to a parameter.
   // [main-thread]
   void(CLAP_ABI *clear)(const clap_host_t *host, clap_id param_id, clap_param_clear_flags flags);

   // Asks the host to call flush() (or process() if it is processing) soon, so that the
   // plug-in can send the parameter events it has pending.
   // [thread-safe,!audio-thread]
   void(CLAP_ABI *request_flush)(const clap_host_t *host);
} clap_host_params_t;

#ifdef __cplusplus
}
#endif
