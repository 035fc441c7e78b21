// Internet-radio station lists: "userdefined", "favorite" and "genre:<name>".
#include <json/json.h>

#include <memory>
#include <sstream>

#include "database.h"
#include "platform/music_library.h"
#include "platform_call.h"
#include "tunora_sim/admin.h"
#include "tunora_sim/error_codes.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;
using tunora_sim::detail::Database;
using tunora_sim::detail::Statement;

namespace {

// False when the text does not parse; the parser's messages are dropped. Any kind of JSON value
// may pass, so a caller that needs an object must check for it, as AddStation does.
bool ParseJson(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

// An empty indentation writes the value on a single line.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Fills stations with {"stations": [...]} from the named list.
int FillList(const std::string& list, Json::Value& stations) {
  try {
    // The array is built apart and stations is assigned only after the last row, so a database
    // exception leaves the caller's value unchanged.
    Json::Value array(Json::arrayValue);
    Database db(false);
    Statement query(db, "SELECT station FROM stations WHERE list = ? ORDER BY seq");
    query.Bind(1, list);
    while (query.Step()) {
      Json::Value station;
      // A stored text that does not parse is skipped and the rest still returned. A list without
      // rows gives an empty array and 0, not an error.
      if (ParseJson(query.Text(0), station)) array.append(station);
    }
    stations = Json::Value(Json::objectValue);
    stations["stations"] = array;
    return 0;
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return -1;
  }
}

}  // namespace

namespace tunora_sim {

void AddStation(const std::string& list, const std::string& stationJson) {
  // rfind from position 0 tests for the prefix alone. "genre:" has 6 characters, so "genre:jazz"
  // passes while a bare "genre:" is refused.
  bool known =
      list == "userdefined" || list == "favorite" || (list.rfind("genre:", 0) == 0 && list.size() > 6);
  if (!known) throw std::runtime_error("station list must be userdefined, favorite or genre:<name>");
  Json::Value station;
  // Checked before the insert, so that FillList finds only objects among the stations added here.
  if (!ParseJson(stationJson, station) || !station.isObject())
    throw std::runtime_error("a station must be a JSON object: " + stationJson);
  Database db(true);
  Statement insert(db, "INSERT INTO stations(list, station) VALUES(?, ?)");
  insert.Bind(1, list).Bind(2, Compact(station)).Step();
}

// Each station is returned as its stored JSON text, not parsed again.
std::vector<StationInfo> ListStations() {
  Database db(true);
  Statement query(db, "SELECT list, station FROM stations ORDER BY list, seq");
  std::vector<StationInfo> stations;
  while (query.Step()) stations.push_back({query.Text(0), query.Text(1)});
  return stations;
}

}  // namespace tunora_sim

extern "C" {

int VANOAudioRadioGetShoutcastListByGenre(const char* genre, Json::Value& stations, int flags) {
  if (auto fault = BeginCall(Call("VANOAudioRadioGetShoutcastListByGenre").Text(genre).Json().Number(flags)))
    return *fault;
  // An empty genre would ask for the list "genre:", a name AddStation refuses. flags is journaled
  // but does not affect the lookup.
  if (genre == nullptr || genre[0] == '\0') {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  return FillList(std::string("genre:") + genre, stations);
}

int VANOAudioRadioGetList(_tag_VANO_AUDIORADIO_TYPE_ type, Json::Value& stations) {
  if (auto fault = BeginCall(Call("VANOAudioRadioGetList").Number(type).Json())) return *fault;
  switch (type) {
    case VANO_AUDIORADIO_USERDEFINED:
      return FillList("userdefined", stations);
    case VANO_AUDIORADIO_FAVORITE:
      return FillList("favorite", stations);
  }
  // Reached only by a type that is neither of the two cases above.
  SIM_ERROR(tunora_sim::kErrNotFound);
  return -1;
}

}  // extern "C"
