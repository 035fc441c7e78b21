// GET stream.cgi?id=ID[&t=SECONDS][&br=KBPS[&estimate=1]]: one song's
// bytes, for the session's user, with byte ranges; with t, from the place
// the song's format gives for that playing time. With br below the song's
// own bit rate (the page's data saver), the song re-encoded at br from
// there instead, without ranges; so too a song the browser cannot play as
// stored (ALAC) and one of another format than MP3 from a time.
#include <stdlib.h>

#include <memory>

#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/song_answer.h"
#include "web/cgi/songs/transcode.h"

namespace tunora_web {
namespace {

// Seconds as the page's seek bar sends them: a plain decimal, a day at most.
double ParseSeconds(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 16;
  for (char c : text) digits = digits && ((c >= '0' && c <= '9') || c == '.');
  char* end = nullptr;
  double seconds = digits ? strtod(text.c_str(), &end) : -1;
  if (!digits || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
    throw HttpError(ErrorKind::kBadRequest, "The time is a number of seconds.");
  return seconds;
}

void Stream(const Request& request) {
  RequireReadMethod(request);
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string id = request.RequiredParam("id");
  SongAsk ask;
  ask.user = user.name;
  if (std::optional<std::string> time = request.Param("t")) ask.seconds = ParseSeconds(*time);
  if (request.Param("br")) {
    ask.kbps = NumberParam(request, "br", 0, kMinTranscodeKbps, kMaxTranscodeKbps);
    ask.estimate = request.Param("estimate").value_or("0") == "1";
  }
  ask.range = Request::Variable("HTTP_RANGE");
  ask.browser = true;
  auto song = std::make_shared<SongFile>(OpenPlayableSong(user.name, id));
  WriteMediaAnswer(AnswerSong(song, ask), IsHead(request));
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Stream, tunora_web::SavedRoot::kDrop); }
