#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
   // Room for a name, including the terminating zero.
   CLAP_NAME_SIZE = 256,

   // Room for a path or a module path ("Oscillators/Supersaw"), including the terminating zero.
   CLAP_PATH_SIZE = 1024,
};

#ifdef __cplusplus
}
#endif
