// GET lyrics.cgi?id=ID: the lyrics embedded in one song of the session
// user's libraries: {"id","synced","lines":[{"start": MS or null,"value"}]},
// no lines when it has none.
#include "web/cgi/songs/lyrics.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/song_file.h"

namespace tunora_web {
namespace {

void LyricsProgram(const Request& request) {
  RequireReadMethod(request);
  RequireNoPathInfo(request);
  SessionUser user = RequireSession(request);
  std::string id = request.RequiredParam("id");
  SongFile song = OpenPlayableSong(user.name, id);
  Lyrics lyrics = ReadLyrics(song.fd());
  Json::Value lines(Json::arrayValue);
  for (const LyricLine& line : lyrics.lines) {
    Json::Value json;
    json["start"] = line.startMs ? Json::Value(static_cast<Json::Int64>(*line.startMs)) : Json::Value();
    json["value"] = line.text;
    lines.append(json);
  }
  Json::Value body;
  body["id"] = id;
  body["synced"] = lyrics.synced;
  body["lines"] = lines;
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::LyricsProgram, tunora_web::SavedRoot::kDrop); }
