// GET getcover.cgi/ebdart/ID.jpg[?library=personal][&size=N]: the path the
// library writes as a song's cover. Answers the picture embedded in the
// song's file, found by id through the music library, or the default
// picture; with size, the picture scaled to fit N x N.

#include <regex>

#include "web/cgi/covers/song_cover.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"
#include "web/cgi/songs/song_file.h"

namespace tunora_web {
namespace {

constexpr unsigned kMinSize = kMinCoverSize, kMaxSize = kMaxCoverSize;

std::optional<unsigned> SizeParam(const Request& request) {
  std::optional<std::string> text = request.Param("size");
  if (!text) return std::nullopt;
  static const std::regex kSize("[1-9][0-9]{1,3}");
  unsigned size = std::regex_match(*text, kSize) ? static_cast<unsigned>(std::stoul(*text)) : 0;
  if (size < kMinSize || size > kMaxSize)
    throw HttpError(400, "\"size\" is a number of pixels from " + std::to_string(kMinSize) + " to " +
                             std::to_string(kMaxSize) + ".");
  return size;
}

void GetCover(const Request& request) {
  RequireReadMethod(request);
  SessionUser user = RequireSession(request);
  // "/ebdart/<song number>.jpg": another shape is no picture of ours, another
  // text in the number's place a bad parameter.
  static const std::regex kCoverPath("/ebdart/(.*)\\.jpg");
  static const std::regex kNumber("[1-9][0-9]{0,8}");
  std::smatch match;
  if (!std::regex_match(request.pathInfo(), match, kCoverPath))
    throw HttpError(404, "There is no such picture.");
  if (!std::regex_match(match[1].str(), kNumber))
    throw HttpError(400, "A cover is named by its song's number.");
  std::optional<std::string> library = request.Param("library");
  if (library && *library != "personal" && *library != "shared")
    throw HttpError(400, "The library is \"shared\" or \"personal\".");
  std::string id = match[1].str();
  if (library && *library == "personal") id = "PersonalLibrary_" + id;
  std::optional<unsigned> size = SizeParam(request);
  SongFile song = OpenPlayableSong(user.name, id);

  Picture picture = SongCover(song, size);
  WriteHeader("Status: 200 OK");
  WriteHeader("Content-Type: " + picture.type);
  WriteHeader("Content-Length: " + std::to_string(picture.bytes.size()));
  // A personal cover must not outlive the session in the phone's cache.
  WriteHeader("Cache-Control: no-store");
  EndHeaders();
  if (!IsHead(request)) WriteBody(picture.bytes.data(), picture.bytes.size());
  FlushAnswer();
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::GetCover); }
