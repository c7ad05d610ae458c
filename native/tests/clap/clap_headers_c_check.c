/* The CLAP declarations must stay usable from C: this file only has to compile as C. */
#include <clap/clap.h>

/* One record of each kind that holds function pointers, filled in C. */
static uint32_t CLAP_ABI no_plugins(const clap_plugin_factory_t *factory) {
   (void)factory;
   return 0;
}

const clap_plugin_factory_t clap_c_check_factory = {no_plugins, NULL, NULL};
