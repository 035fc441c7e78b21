// POST playlist.cgi (name, shared): a new empty playlist of the session's
// user, under the name the library picks ("Mix", then "Mix(1)", ...).
#include "tunora_iphone.h"
#include "web/cgi/answer.h"
#include "web/cgi/http_error.h"
#include "web/cgi/program.h"
#include "web/cgi/session_check.h"

namespace tunora_web {
namespace {

// The name becomes a file name in a playlist folder: a plain one only.
void CheckName(const std::string& name) {
  if (name.empty()) throw HttpError(400, "Give the playlist a name.");
  if (name.size() > 200) throw HttpError(400, "The name is too long (at most 200 bytes).");
  if (name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    throw HttpError(400, "A playlist name cannot start with '.' or hold '/' or '\\'.");
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) throw HttpError(400, "A playlist name cannot hold control characters.");
}

void Playlist(const Request& request) {
  RequireMethod(request, "POST");
  RequireNoPathInfo(request);
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  std::string name = request.RequiredParam("name");
  CheckName(name);
  std::string sharedText = request.Param("shared").value_or("0");
  if (sharedText != "0" && sharedText != "1") throw HttpError(400, "\"shared\" is 1 or 0.");
  bool shared = sharedText == "1";

  std::string path;
  if (IPhoneCreateEmptyPlaylist(name, path, user.name, shared ? 1 : 0) != TUNORA_PLAYLIST_CREATED)
    throw HttpError(503, "The playlist could not be created.");
  // The file's path stays on the server.
  Json::Value body;
  body["name"] = name;
  body["shared"] = shared;
  body["folder"] = shared ? "shared" : "personal";
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Playlist); }
