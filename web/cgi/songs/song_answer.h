// The one way a program answers with a song: the page's stream.cgi and the
// REST API's stream and download build the same answer from what was asked,
// and each front only reads its own parameters and says its own errors.
//
// The file as it is goes out with byte ranges; below the song's own bit
// rate (or for a song of unknown rate) the song goes out re-encoded as it
// is made, without ranges. Either way from the start a playing time gives,
// with the headers that say where that is. Errors are HttpErrors of their
// kind, thrown before any header went out.
#ifndef TUNORA_WEB_SONG_ANSWER_H
#define TUNORA_WEB_SONG_ANSWER_H

#include <memory>
#include <optional>
#include <string>

#include "web/cgi/songs/media_answer.h"
#include "web/cgi/songs/song_file.h"

namespace tunora_web {

struct SongAsk {
  std::string user;               // whose re-encode it is (they are bounded per user)
  std::optional<double> seconds;  // play from this time
  int kbps = 0;                   // a cap on the rate, kMinTranscodeKbps to kMaxTranscodeKbps; 0: none
  bool estimate = false;          // a re-encode carries a Content-Length from the time left and the rate
  std::string range;              // the request's Range header
  bool mp3 = false;               // an MP3 is asked for: any other format goes out re-encoded
  bool browser = false;           // the page's player: a format its browser cannot play goes out as MP3
};

MediaAnswer AnswerSong(std::shared_ptr<SongFile> song, const SongAsk& ask);

}  // namespace tunora_web

#endif
