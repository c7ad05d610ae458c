#pragma once

#include "private/std.h"

#ifdef __cplusplus
extern "C" {
#endif

// One audio port's buffers for one block: either data32 or data64 is set.
typedef struct clap_audio_buffer {
   float **data32;
   double **data64;
   uint32_t channel_count;
   uint32_t latency; // latency from/to the audio interface
   // Bit n set means channel n holds one constant value for the whole block.
   uint64_t constant_mask;
} clap_audio_buffer_t;

#ifdef __cplusplus
}
#endif
