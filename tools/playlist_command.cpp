// create-playlist: an empty playlist under the first free name.
#include "tools/commands.h"
#include "tools/library_exports.h"

namespace tunora_tool {

Report RunCreatePlaylist(const CreatePlaylistArgs& args) {
  Report report;
  auto* createEmptyPlaylist = TUNORA_FIND_EXPORT(IPhoneCreateEmptyPlaylist, report);
  if (createEmptyPlaylist == nullptr) return report;
  // The export takes the name by reference and may change it, for example from Name to Name(1)
  // when Name is taken. The copy keeps args.name as the wanted name for the report.
  std::string name = args.name;
  std::string path;
  int result = createEmptyPlaylist(name, path, args.user, args.shared ? 1 : 0);
  const char* kind = args.shared ? "shared" : "personal";
  report.json["wanted"] = args.name;
  report.json["user"] = args.user;
  report.json["kind"] = kind;
  // Recorded for success and failure alike, so a script can read the library's own code.
  report.json["result"] = result;
  // Name and path are reported only on success; on failure the JSON has neither key.
  if (result == TUNORA_PLAYLIST_CREATED) {
    report.json["name"] = name;
    report.json["path"] = path;
    report.Line(std::string("created ") + kind + " playlist \"" + name + "\" for " + args.user);
    report.Line("path: " + path);
  } else {
    report.Line(std::string("no ") + kind + " playlist created for " + args.user + " (result " +
                std::to_string(result) + ")");
    report.Fail(kExitFailed, "IPhoneCreateEmptyPlaylist failed (-v shows the library's log lines)");
  }
  return report;
}

}  // namespace tunora_tool
