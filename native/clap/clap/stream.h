#pragma once

#include "private/std.h"
#include "private/macros.h"

// Streams may transfer fewer bytes than asked for: callers loop until done.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_istream {
   void *ctx; // reserved pointer for the stream

   // Returns the number of bytes read; 0 indicates end of file and -1 a read error.
   int64_t(CLAP_ABI *read)(const struct clap_istream *stream, void *buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
   void *ctx; // reserved pointer for the stream

   // Returns the number of bytes written; -1 on write error.
   int64_t(CLAP_ABI *write)(const struct clap_ostream *stream, const void *buffer, uint64_t size);
} clap_ostream_t;

#ifdef __cplusplus
}
#endif
