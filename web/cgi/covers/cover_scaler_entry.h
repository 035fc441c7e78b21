// The one entry of the cover scaler module (getcover-scaler.so), which
// getcover.cgi loads only when it has a picture to scale.
#ifndef TUNORA_WEB_COVER_SCALER_ENTRY_H
#define TUNORA_WEB_COVER_SCALER_ENTRY_H

#include <stddef.h>

// The module's file name, beside the programs.
#define TUNORA_COVER_SCALER_FILE "getcover-scaler.so"
#define TUNORA_COVER_SCALER_ENTRY "tunora_cover_scale"

extern "C" {

// Scales the JPEG or PNG in bytes so that its larger side is size pixels,
// in its own format. Returns 1 with *out (from malloc, the caller frees it)
// and *outLength set, or 0 when the picture does not decode or is too large
// to decode safely.
typedef int (*TunoraCoverScale)(const char* bytes, size_t length, unsigned size, char** out,
                                size_t* outLength);
__attribute__((visibility("default"))) int tunora_cover_scale(const char* bytes, size_t length, unsigned size,
                                                              char** out, size_t* outLength);
}

#endif
