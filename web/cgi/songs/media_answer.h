// What a program answers with when it sends a song or a picture rather
// than a document: the status, its header lines and a body written in
// pieces. The page's programs and the REST API write it the same way.
#ifndef TUNORA_WEB_MEDIA_ANSWER_H
#define TUNORA_WEB_MEDIA_ANSWER_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

namespace tunora_web {

// Takes the next piece of the body; false when the client went away.
using BodySink = std::function<bool(const char* data, size_t size)>;

struct MediaAnswer {
  int status = 200;
  std::vector<std::string> headers;  // "Content-Type: audio/mpeg", ...
  // Writes the body; not called for HEAD. It may throw HttpError before its
  // first piece: the header block waits for that piece, so the error still
  // gets an answer of its own (a song that does not decode, a busy server).
  std::function<void(const BodySink& sink)> body;
};

// Writes the answer to the current request; head: the header block alone.
void WriteMediaAnswer(const MediaAnswer& answer, bool head);

}  // namespace tunora_web

#endif
