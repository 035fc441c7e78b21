// The one entry of the cover scaler module (getcover-scaler.so), which
// getcover.cgi loads only when it has a picture to scale.
#ifndef TUNORA_WEB_COVER_SCALER_ENTRY_H
#define TUNORA_WEB_COVER_SCALER_ENTRY_H

#include <stddef.h>

// The module's file name, beside the programs.
#define TUNORA_COVER_SCALER_FILE "getcover-scaler.so"
#define TUNORA_COVER_SCALER_ENTRY "tunora_cover_scale"

// What tunora_cover_scale answers.
#define TUNORA_COVER_SCALED 1
#define TUNORA_COVER_UNDECODABLE 0
#define TUNORA_COVER_NOT_NOW (-1)

extern "C" {

// Called once a picture is known to need decoding, before any of its pixels
// is decoded: 1 to go on, 0 to give up.
typedef int (*TunoraCoverScaleGate)(void* context);

// Scales the JPEG or PNG in bytes so that its larger side is size pixels,
// in its own format. TUNORA_COVER_SCALED with *out (from malloc, the caller
// frees it) and *outLength set (the picture itself when it already fits:
// then the gate is not called); TUNORA_COVER_UNDECODABLE when the picture
// does not decode or is too large to decode safely; TUNORA_COVER_NOT_NOW
// when the gate said no.
typedef int (*TunoraCoverScale)(const char* bytes, size_t length, unsigned size, TunoraCoverScaleGate gate,
                                void* context, char** out, size_t* outLength);
__attribute__((visibility("default"))) int tunora_cover_scale(const char* bytes, size_t length, unsigned size,
                                                              TunoraCoverScaleGate gate, void* context,
                                                              char** out, size_t* outLength);
}

#endif
