#include "web/cgi/songs/media_ids.h"

#include "host/id_list.h"
#include "tunora_iphone.h"

namespace tunora_web {
namespace {

const char kEntrySeparator[] = "_VANOPLSSPTR_";

bool IsNumber(const std::string& text, size_t maxDigits = 9) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "inetradio_favorite 2", "inetradio_userdefined 0", "inetradio_genre_Jazz 1":
// the genre is what follows the list type's last underscore, so it holds none.
bool IsStationId(const std::string& id) {
  size_t space = id.find(' ');
  if (space == std::string::npos || !IsNumber(id.substr(space + 1), 6)) return false;
  std::string list = id.substr(0, space);
  if (list == "inetradio_favorite" || list == "inetradio_userdefined") return true;
  const std::string genre = "inetradio_genre_";
  return StartsWith(list, genre) && IsStationGenre(list.substr(genre.size()));
}

// A personal playlist kept by name gives its name as field 2; the library
// turns it into a file name, so it must stay a plain name.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ',') return false;
  return true;
}

bool IsPlaylistEntryId(const std::string& id) {
  std::vector<std::string> fields = tunora_host::SplitAt(id, kEntrySeparator);
  if (fields.size() != 7 || fields[0] != "PLSID") return false;
  bool personal = fields[3] == "yes";
  if (!personal && fields[3] != "no") return false;
  if (!(personal ? IsPlainName(fields[1]) : IsNumber(fields[1]))) return false;
  for (int field : {2, 4, 5, 6})
    if (!IsNumber(fields[field])) return false;
  return true;
}

}  // namespace

bool IsStationGenre(const std::string& genre) {
  if (genre.empty() || genre.size() > 64) return false;
  for (char c : genre)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

MediaKind KindOfMediaId(const std::string& id) {
  if (IsNumber(id) && id != "0" && id[0] != '0') return MediaKind::kSharedSong;
  const std::string prefix = SZ_PERSONAL_LIBRARY_PREFIX;
  if (StartsWith(id, prefix)) {
    std::string number = id.substr(prefix.size());
    return IsNumber(number) && number[0] != '0' ? MediaKind::kPersonalSong : MediaKind::kInvalid;
  }
  if (StartsWith(id, "inetradio")) return IsStationId(id) ? MediaKind::kStation : MediaKind::kInvalid;
  if (StartsWith(id, "PLSID")) return IsPlaylistEntryId(id) ? MediaKind::kPlaylistEntry : MediaKind::kInvalid;
  return MediaKind::kInvalid;
}

std::vector<std::string> SplitIdList(const std::string& list) {
  if (list.empty()) return {};
  return tunora_host::SplitIdList(list);
}

}  // namespace tunora_web
