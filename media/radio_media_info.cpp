// Radio ids: fetch the station list the id names and pick one station.
#include "media/radio_media_info.h"

#include <json/json.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "common/log.h"
#include "media/clamped_number.h"
#include "media/owned_memory.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"

namespace {

constexpr char kGenreType[] = "inetradio_genre";
constexpr char kUserDefinedType[] = "inetradio_userdefined";
constexpr char kFavoriteType[] = "inetradio_favorite";
constexpr char kRadioCover[] = "3rdparty/Tunora/images/iphone/thumb_inetradio.png";
constexpr size_t kTitleBound = 255;

// A list type counts as a kind when it begins with the kind's name.
template <size_t N>
bool IsOfType(const char* listType, const char (&type)[N]) {
  return strncmp(listType, type, N - 1) == 0;
}

// Fetches the station list of listType into stations; false after logging.
bool FetchStations(const char* listType, Json::Value& stations) {
  if (IsOfType(listType, kGenreType)) {
    const char* genre = strrchr(listType, '_') + 1;  // the type's own name holds one
    if (*genre == '\0') {
      TN_LOGE_COLON("bad genre id: %s.", listType);
      return false;
    }
    if (VANOAudioRadioGetShoutcastListByGenre(genre, stations, 0) != 0) {
      TN_LOGE_COLON("cannot find shoutcast genre: %s.", genre);
      return false;
    }
    return true;
  }
  if (IsOfType(listType, kUserDefinedType)) {
    if (VANOAudioRadioGetList(VANO_AUDIORADIO_USERDEFINED, stations) != 0) {
      TN_LOGE_COLON("cannot get user defined station.");
      return false;
    }
    return true;
  }
  if (IsOfType(listType, kFavoriteType)) {
    if (VANOAudioRadioGetList(VANO_AUDIORADIO_FAVORITE, stations) != 0) {
      TN_LOGE_COLON("cannot get favorite station.");
      return false;
    }
    return true;
  }
  TN_LOGE_COLON("bad radio type id =%s", listType);
  return false;
}

// The station array of a station list. Anything but an array counts as no
// stations, so a malformed answer cannot make JsonCpp throw.
const Json::Value& StationArray(const Json::Value& stations) {
  static const Json::Value kNone(Json::arrayValue);
  if (!stations.isObject()) return kNone;
  const Json::Value& array = stations["stations"];
  return array.isArray() ? array : kNone;
}

// A text member, or "" when it is missing, null or of another type.
const char* TextMember(const Json::Value& station, const char* name) {
  if (!station.isObject()) return "";
  const Json::Value& member = station[name];
  return member.isString() ? member.asCString() : "";
}

// The bit rate when the member is a number that fits; 0 otherwise.
uint32_t BitrateOf(const Json::Value& station) {
  if (!station.isObject()) return 0;
  const Json::Value& bitrate = station["bitrate"];
  if (!bitrate.isNumeric()) return 0;
  if (bitrate.isUInt()) return bitrate.asUInt();
  double real = bitrate.asDouble();
  return real >= 0 && real <= static_cast<double>(UINT32_MAX) ? static_cast<uint32_t>(real) : 0;
}

void FillStation(const Json::Value& station, _PLAYLIST_REC* record) {
  memset(record, 0, PLAYLIST_REC_BODY_SIZE);
  snprintf(record->szPath, sizeof record->szPath, "%s", TextMember(station, "url"));
  snprintf(record->szTitle, kTitleBound, "%s", TextMember(station, "name"));
  record->ulBitrate = BitrateOf(station);
  memcpy(record->szCoverUrl, kRadioCover, sizeof kRadioCover);
}

bool ResolveStation(const char* id, _PLAYLIST_REC* record) {
  const char* lastSpace = strrchr(id, ' ');
  if (lastSpace == nullptr || lastSpace[1] == '\0') {
    TN_LOGE_COLON("bad radio item id: %s", id);
    return false;
  }
  int index = tunora::ReadIntNumber(lastSpace + 1);

  tunora::TextCopy copy(strdup(id));
  if (!copy) {
    TN_LOGE_COLON("Failed to copy radio item id.");
    return false;
  }
  char* cursor = copy.get();
  const char* listType = VLIBCStrTokIndex(&cursor, " ");
  if (listType == nullptr) listType = "";

  Json::Value stations;
  if (!FetchStations(listType, stations)) return false;
  const Json::Value& array = StationArray(stations);
  int count = static_cast<int>(array.size());
  if (index < 0 || index >= count) {
    TN_LOGE_COLON("station id:%s, idx=%d greater than station count=%d", listType, index, count);
    return false;
  }
  FillStation(array[static_cast<Json::ArrayIndex>(index)], record);
  return true;
}

}  // namespace

bool GetRadioMediaInfo(const char* id, _PLAYLIST_REC* record) {
  if (id == nullptr || record == nullptr) {
    TN_LOGE_COLON("Bad parameter.");
    return false;
  }
  try {
    return ResolveStation(id, record);
  } catch (const std::exception& error) {
    // Only the radio service or memory exhaustion can throw here. No
    // exception may cross the export that asked for the station, whatever
    // language its host is written in: the id stays unresolved.
    TN_LOGE_COLON("cannot read station list: %s", error.what());
    return false;
  }
}
