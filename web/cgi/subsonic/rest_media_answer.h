// What a media endpoint (stream, download, cover art) answers instead of a
// tree: the media answer every program writes the same way.
#ifndef TUNORA_WEB_REST_MEDIA_ANSWER_H
#define TUNORA_WEB_REST_MEDIA_ANSWER_H

#include "web/cgi/songs/media_answer.h"

#endif
