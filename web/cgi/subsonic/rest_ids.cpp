#include "web/cgi/subsonic/rest_ids.h"

#include "tunora_iphone.h"
#include "web/cgi/frame/hex_text.h"

namespace tunora_web {
namespace {

constexpr size_t kMaxIdText = 2048;
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lower-case hex only, so each text has one id.
std::optional<std::string> Unhex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = Nibble(text[i]), low = Nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// A song number as the library writes it, or a playlist's: 1 to 999999999,
// no leading zero.
std::optional<uint32_t> IdNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text));
}

}  // namespace

std::string SongRestId(bool personal, uint32_t number) {
  return (personal ? SZ_PERSONAL_LIBRARY_PREFIX : "") + std::to_string(number);
}

std::string AlbumRestId(const std::string& name, const std::string& artist) {
  return "al-" + Hex(name) + "-" + Hex(artist);
}

std::string ArtistRestId(const std::string& name) { return "ar-" + Hex(name); }
std::string PlaylistRestId(uint64_t number) { return "pl-" + std::to_string(number); }
std::string StationRestId(const std::string& station) { return "st-" + Hex(station); }

std::optional<RestId> ParseRestId(const std::string& text) {
  if (text.size() > kMaxIdText) return std::nullopt;
  RestId id;
  const std::string personal = SZ_PERSONAL_LIBRARY_PREFIX;
  if (std::optional<uint32_t> number = IdNumber(text)) {
    id.number = *number;
    return id;
  }
  if (text.rfind(personal, 0) == 0) {
    std::optional<uint32_t> number = IdNumber(text.substr(personal.size()));
    if (!number) return std::nullopt;
    id.number = *number;
    id.personal = true;
    return id;
  }
  if (text.size() < 3 || text[2] != '-') return std::nullopt;
  std::string prefix = text.substr(0, 2), rest = text.substr(3);
  if (prefix == "al") {
    size_t dash = rest.find('-');
    if (dash == std::string::npos) return std::nullopt;
    std::optional<std::string> name = Unhex(rest.substr(0, dash)), artist = Unhex(rest.substr(dash + 1));
    if (!name || !artist) return std::nullopt;
    id.kind = RestIdKind::kAlbum;
    id.name = *name;
    id.artist = *artist;
    return id;
  }
  // A value's hex always holds a letter (its "/" is "2f"): digits alone are a number.
  if (prefix == "pl")
    if (std::optional<uint32_t> number = IdNumber(rest)) {
      id.kind = RestIdKind::kPlaylist;
      id.number = *number;
      return id;
    }
  std::optional<std::string> name = Unhex(rest);
  if (!name) return std::nullopt;
  id.name = *name;
  if (prefix == "ar")
    id.kind = RestIdKind::kArtist;
  else if (prefix == "pl" && !name->empty())
    id.kind = RestIdKind::kPlaylist;
  else if (prefix == "st" && !name->empty())
    id.kind = RestIdKind::kStation;
  else
    return std::nullopt;
  return id;
}

std::string MediaIdOfSong(const RestId& id) { return SongRestId(id.personal, id.number); }

}  // namespace tunora_web
