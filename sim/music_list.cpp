// The music database's bulk lookup: one statement per id list, not per id.
// The ids go into a temporary table through one prepared insert inside one
// transaction, and a single join reads the songs back. The join is a CROSS
// JOIN so that SQLite walks the few wanted ids and probes the songs' key,
// instead of scanning the whole library and probing the ids.
#include <ctype.h>
#include <stdlib.h>

#include "platform/music_library.h"
#include "platform_call.h"
#include "records.h"
#include "tunora_sim/error_codes.h"
#include "users_table.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;
using tunora_sim::detail::Database;
using tunora_sim::detail::Statement;
using tunora_sim::detail::Transaction;

namespace {

// The song numbers of an id list: tokens between runs of spaces and commas,
// each read as a leading decimal number; tokens that are none are skipped.
std::vector<uint32_t> ParseIds(const char* text) {
  std::vector<uint32_t> ids;
  while (*text != '\0') {
    while (*text == ' ' || *text == ',') ++text;
    if (*text == '\0') break;
    const char* token = text;
    while (*text != '\0' && *text != ' ' && *text != ',') ++text;
    char* end = nullptr;
    long long value = strtoll(token, &end, 10);
    if (end != token && end <= text && value >= 0 && value <= 0xFFFFFFFFLL)
      ids.push_back(static_cast<uint32_t>(value));
  }
  return ids;
}

// The library an id list is looked up in: "" for the shared one, else the
// owner's name. False (error recorded) for an unknown selector or user.
bool LibraryOf(const Database& db, const char* selector, uid_t userId, std::string& library) {
  if (std::string(selector) == "actual_shared") {
    library.clear();
    return true;
  }
  if (std::string(selector) == "actual_personal") {
    std::optional<tunora_sim::detail::UserRow> user = tunora_sim::detail::LoadUserById(db, userId);
    if (!user) SIM_ERROR(tunora_sim::kErrUnknownUser);
    if (user) library = user->info.spec.name;
    return user.has_value();
  }
  SIM_ERROR(tunora_sim::kErrNotFound);
  return false;
}

int LookUp(const char* selector, uid_t userId, const std::vector<uint32_t>& ids, _PLAYLIST_REC*& head) {
  Database db(false);
  std::string library;
  if (!LibraryOf(db, selector, userId, library)) return -1;
  db.Exec("CREATE TEMP TABLE IF NOT EXISTS wanted_ids(id INTEGER PRIMARY KEY)");
  Transaction transaction(db, "BEGIN");
  db.Exec("DELETE FROM temp.wanted_ids");
  Statement insert(db, "INSERT OR IGNORE INTO temp.wanted_ids(id) VALUES(?)");
  for (uint32_t id : ids) {
    insert.Bind(1, static_cast<int64_t>(id)).Step();
    insert.Reset();
  }
  Statement query(db,
                  (std::string("SELECT ") + tunora_sim::detail::kSongColumns +
                   " FROM temp.wanted_ids CROSS JOIN songs ON songs.library = ? AND songs.id = wanted_ids.id")
                      .c_str());
  query.Bind(1, library);
  while (query.Step()) {
    _PLAYLIST_REC* record = tunora_sim::detail::NewRecord();
    if (record == nullptr) {
      SIM_ERROR(tunora_sim::kErrNoMemory);
      return -1;
    }
    tunora_sim::detail::FillSongRecord(query, record);
    record->pNext = head;
    head = record;
  }
  db.Exec("DELETE FROM temp.wanted_ids");
  transaction.Commit();
  return 0;
}

}  // namespace

extern "C" int VANOMusicListGetByID(const char* library, uid_t userId, _PLAYLIST_REC** list,
                                    const char* idList) {
  if (auto fault = BeginCall(
          Call("VANOMusicListGetByID").Text(library).Number(static_cast<int32_t>(userId)).Text(idList)))
    return *fault;
  if (library == nullptr || list == nullptr || idList == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  _PLAYLIST_REC* head = nullptr;
  int result;
  try {
    result = LookUp(library, userId, ParseIds(idList), head);
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    result = -1;
  }
  if (result != 0) {
    tunora_sim::detail::FreeRecords(head);
    return result;
  }
  *list = head;
  return 0;
}
