// What a media endpoint (stream, download, cover art) answers instead of a
// tree: the status, its header lines and a body written in pieces.
#ifndef TUNORA_WEB_REST_MEDIA_ANSWER_H
#define TUNORA_WEB_REST_MEDIA_ANSWER_H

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
  // Writes the body; not called for HEAD.
  std::function<void(const BodySink& sink)> body;
};

}  // namespace tunora_web

#endif
