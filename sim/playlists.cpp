// Playlists by number, their files, and the registrations the library makes.
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>

#include "files.h"
#include "host/m3u_lines.h"
#include "m3u.h"
#include "platform/music_library.h"
#include "platform_call.h"
#include "records.h"
#include "sqlite_library.h"
#include "tunora_sim/error_codes.h"
#include "users_table.h"

using tunora_sim::detail::BeginCall;
using tunora_sim::detail::Call;
using tunora_sim::detail::Database;
using tunora_sim::detail::Statement;
using tunora_sim::detail::Transaction;

namespace {

// 16 * 1024 * 1024 is 16777216 bytes, the limit given to ReadWholeFile when a playlist is parsed.
constexpr size_t kPlaylistLimit = 16 * 1024 * 1024;

// "/music/a.m3u" gives "/music", "/a.m3u" gives "/" and a bare "a.m3u" gives ".", so the result is
// never empty.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole string is kept. Only the last extension is
// cut: "/m/a.b.mp3" gives "a.b". A name whose only dot comes first, such as ".hidden", stays
// whole.
std::string BaseTitle(const std::string& location) {
  std::string name = location.substr(location.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

// One record per entry: from the music database when the entry is a song of
// the shared library or of the user's personal library, else from the
// playlist's own text.
_PLAYLIST_REC* MakeRecords(const std::vector<tunora_sim::detail::M3uEntry>& entries, uid_t userId,
                           const char* filter, bool resolve, int& count) {
  Database db(false);
  Statement song(db, (std::string("SELECT ") + tunora_sim::detail::kSongColumns +
                      " FROM songs WHERE songs.path = ? AND (songs.library = '' OR songs.library = "
                      "(SELECT name FROM users WHERE uid = ?)) ORDER BY songs.library <> '' LIMIT 1")
                         .c_str());
  _PLAYLIST_REC* head = nullptr;
  _PLAYLIST_REC** tail = &head;
  count = 0;
  for (const tunora_sim::detail::M3uEntry& entry : entries) {
    if (filter != nullptr && fnmatch(filter, entry.location.c_str(), 0) != 0) continue;
    if (entry.location.size() >= sizeof head->szPath) continue;
    _PLAYLIST_REC* record = tunora_sim::detail::NewRecord();
    if (record == nullptr) {
      tunora_sim::detail::FreeRecords(head);
      SIM_ERROR(tunora_sim::kErrNoMemory);
      return nullptr;
    }
    song.Bind(1, entry.location).Bind(2, static_cast<int64_t>(userId));
    if (resolve && song.Step()) {
      tunora_sim::detail::FillSongRecord(song, record);
    } else {
      tunora_sim::detail::SetField(record->szPath, entry.location);
      tunora_sim::detail::SetField(record->szTitle,
                                   entry.title.empty() ? BaseTitle(entry.location) : entry.title);
      tunora_sim::detail::SetField(record->szType,
                                   tunora_host::IsM3uAddress(entry.location) ? "stream" : "music");
      if (entry.duration > 0) record->ulDuration = static_cast<uint32_t>(entry.duration);
    }
    song.Reset();
    *tail = record;
    tail = &record->pNext;
    ++count;
  }
  return head;
}

// Adds one row to registrations. Database exceptions pass through to the callers, which turn them
// into kErrDatabase and -1.
int Register(const char* store, int kind, uid_t userId, const _PLAYLIST_REC* record) {
  Database db(false);
  Statement insert(db,
                   "INSERT INTO registrations(store, kind, uid, path, title, type, ctime, mtime, file_size) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Going through int32_t stores (uid_t)-1 as -1 rather than 4294967295; ListRegistrations casts
  // it back to uid_t.
  insert.Bind(1, std::string(store))
      .Bind(2, kind)
      .Bind(3, static_cast<int64_t>(static_cast<int32_t>(userId)));
  // strnlen keeps each read inside its array even when the caller filled a field to the last byte
  // without a terminator.
  insert.Bind(4, std::string(record->szPath, strnlen(record->szPath, sizeof record->szPath)));
  insert.Bind(5, std::string(record->szTitle, strnlen(record->szTitle, sizeof record->szTitle)));
  insert.Bind(6, std::string(record->szType, strnlen(record->szType, sizeof record->szType)));
  insert.Bind(7, std::string(record->szCTime, strnlen(record->szCTime, sizeof record->szCTime)));
  insert.Bind(8, std::string(record->szMTime, strnlen(record->szMTime, sizeof record->szMTime)));
  insert.Bind(9, record->llFileSize).Step();
  return 0;
}

}  // namespace

namespace tunora_sim {

// Writes the playlist's file, adds its row and returns the row's number. The kind, name and owner
// are checked before any folder, file or row is made, and a bad one throws std::runtime_error.
int AddPlaylist(const PlaylistSpec& spec) {
  if (spec.kind != "shared" && spec.kind != "personal")
    throw std::runtime_error("playlist kind must be shared or personal");
  // The name becomes a file name in the default path, so a slash would put the file in another
  // folder.
  if (spec.name.empty() || spec.name.find('/') != std::string::npos)
    throw std::runtime_error("bad playlist name");
  Database db(true);
  Transaction transaction(db);
  // A shared playlist is stored with an empty owner, even when the spec names one.
  std::string owner = spec.kind == "personal" ? spec.owner : "";
  if (spec.kind == "personal" && !detail::LoadUser(db, owner))
    throw std::runtime_error("no user '" + owner + "' for a personal playlist");
  std::string path = spec.path;
  // For a personal playlist "mix" of user "ann" this gives Root() +
  // "/playlists/personal/ann/mix.m3u"; a shared one has no owner folder.
  if (path.empty())
    path = Root() + "/playlists/" + spec.kind + (owner.empty() ? "" : "/" + owner) + "/" + spec.name + ".m3u";
  detail::MakeFolders(FolderOf(path));
  std::vector<detail::M3uEntry> entries;
  for (const std::string& location : spec.entries) entries.push_back({location, "", -1});
  // The file is written before the insert, so a failed write throws before the playlist gets a
  // row.
  if (!detail::WriteWholeFile(path, detail::FormatM3u(entries)))
    throw std::runtime_error("cannot write " + path);
  Statement insert(db, "INSERT INTO playlists(kind, owner, name, path) VALUES(?, ?, ?, ?)");
  insert.Bind(1, spec.kind).Bind(2, owner).Bind(3, spec.name).Bind(4, path).Step();
  // SQLite keeps this value per connection, so it must be read from the same handle, before any
  // other insert on it.
  int number = static_cast<int>(detail::Sqlite().last_insert_rowid(db.handle()));
  transaction.Commit();
  return number;
}

// Only the rows are read: spec.entries stays empty, as the entries are in the file at spec.path.
std::vector<PlaylistInfo> ListPlaylists() {
  Database db(true);
  Statement query(db, "SELECT number, kind, owner, name, path FROM playlists ORDER BY number");
  std::vector<PlaylistInfo> playlists;
  while (query.Step()) {
    PlaylistInfo info{static_cast<int>(query.Int(0)), {}};
    info.spec.kind = query.Text(1);
    info.spec.owner = query.Text(2);
    info.spec.name = query.Text(3);
    info.spec.path = query.Text(4);
    playlists.push_back(info);
  }
  return playlists;
}

std::vector<Registration> ListRegistrations() {
  Database db(true);
  Statement query(db,
                  "SELECT store, kind, uid, path, title, type, ctime, mtime, file_size FROM registrations "
                  "ORDER BY seq");
  std::vector<Registration> registrations;
  while (query.Step()) {
    // The values are matched by position, so the select's columns must stay in the order of
    // Registration's members.
    registrations.push_back({query.Text(0), static_cast<int>(query.Int(1)), static_cast<uid_t>(query.Int(2)),
                             query.Text(3), query.Text(4), query.Text(5), query.Text(6), query.Text(7),
                             query.Int(8)});
  }
  return registrations;
}

}  // namespace tunora_sim

extern "C" {

// 0 when buffer holds the file of playlist number; a personal playlist must
// belong to the user with userId.
int VANOPlaylistPathGet(const char* kind, uid_t userId, int playlistId, char* buffer, int size) {
  if (auto fault = BeginCall(Call("VANOPlaylistPathGet")
                                 .Text(kind)
                                 .Number(static_cast<int32_t>(userId))
                                 .Number(playlistId)
                                 .Number(size)))
    return *fault;
  if (kind == nullptr || buffer == nullptr || size <= 0 ||
      (std::string(kind) != "shared" && std::string(kind) != "personal")) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  try {
    Database db(false);
    // Ownership is tested in the query itself, so another user's personal playlist gives the same
    // kErrNotFound as a number that does not exist.
    Statement query(
        db,
        "SELECT path FROM playlists WHERE number = ? AND kind = ? AND (kind = 'shared' OR owner = "
        "(SELECT name FROM users WHERE uid = ?))");
    query.Bind(1, playlistId).Bind(2, std::string(kind)).Bind(3, static_cast<int64_t>(userId));
    if (!query.Step()) {
      SIM_ERROR(tunora_sim::kErrNotFound);
      return -1;
    }
    if (!tunora_sim::detail::CopyOut(query.Text(0), buffer, size)) {
      SIM_ERROR(tunora_sim::kErrBufferTooSmall);
      return -1;
    }
    return 0;
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return -1;
  }
}

// The entries of the playlist file as a record list, in file order; count
// gets their number. filter is a shell pattern over the entry paths (null
// or "*": all); resolve non-zero fills known songs from the database. flags,
// first and limit are accepted as the library passes them; every entry is
// returned. Null on failure and for a playlist without entries.
_PLAYLIST_REC* VANOPlaylistParseByPath(uid_t userId, const char* path, int flags, int* count, int first,
                                       int limit, const char* filter, int resolve) {
  // The journal line is built in steps because count's incoming value is part of it and can be
  // read only when the pointer is not null.
  Call call("VANOPlaylistParseByPath");
  call.Number(static_cast<int32_t>(userId)).Text(path).Number(flags);
  if (count != nullptr) {
    call.Number(*count);
  } else {
    call.Text(nullptr);
  }
  // The result is a pointer, so a set fault of whatever number gives null; its error code has
  // already been recorded.
  if (BeginCall(call.Number(first).Number(limit).Text(filter).Number(resolve))) return nullptr;
  if (path == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return nullptr;
  }
  std::string text;
  if (!tunora_sim::detail::ReadWholeFile(path, text, kPlaylistLimit)) {
    SIM_ERROR(tunora_sim::kErrFileOpen);
    return nullptr;
  }
  int made = 0;
  _PLAYLIST_REC* list = nullptr;
  try {
    list =
        MakeRecords(tunora_sim::detail::ParseM3u(text, FolderOf(path)), userId, filter, resolve != 0, made);
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return nullptr;
  }
  // count is written only after parsing ended without an exception; the earlier returns leave the
  // caller's value as it was.
  if (count != nullptr) *count = made;
  // A list can also end up empty because the filter matched no entry.
  if (list == nullptr) SIM_ERROR(tunora_sim::kErrNotFound);
  return list;
}

// Every record is its own calloc block, so free() per record works as well.
void VANOPlaylistRecFree(_PLAYLIST_REC* list) {
  // Journaled without a fault lookup, so a set fault cannot keep the records from being freed. A
  // null list is journaled as "null" and frees nothing.
  tunora_sim::detail::JournalCall(Call("VANOPlaylistRecFree").Record(list));
  tunora_sim::detail::FreeRecords(list);
}

// A null entries pointer is not an error: the loop does not run and a playlist without entries is
// written.
int VANOWriteMusicPlaylist(_PLAYLIST_REC* entries, const char* path) {
  if (auto fault = BeginCall(Call("VANOWriteMusicPlaylist").Record(entries).Text(path))) return *fault;
  if (path == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  std::vector<tunora_sim::detail::M3uEntry> lines;
  for (const _PLAYLIST_REC* entry = entries; entry != nullptr; entry = entry->pNext) {
    // A zero ulDuration means no known length and is written as -1; MakeRecords turns values of 0
    // or less back into zero.
    lines.push_back({std::string(entry->szPath, strnlen(entry->szPath, sizeof entry->szPath)),
                     std::string(entry->szTitle, strnlen(entry->szTitle, sizeof entry->szTitle)),
                     entry->ulDuration > 0 ? static_cast<long>(entry->ulDuration) : -1});
  }
  if (!tunora_sim::detail::WriteWholeFile(path, tunora_sim::detail::FormatM3u(lines))) {
    SIM_ERROR(tunora_sim::kErrFileOpen);
    return -1;
  }
  return 0;
}

int VANOPlaylistDBSave(_PLAYLIST_REC* record) {
  if (auto fault = BeginCall(Call("VANOPlaylistDBSave").Record(record))) return *fault;
  if (record == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  try {
    // A shared registration belongs to no user, so it is stored with kind 0 and uid -1.
    return Register("shared", 0, static_cast<uid_t>(-1), record);
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return -1;
  }
}

// Refused (-1) for (uid_t)-1 and any other id without an account.
int PersonalLibraryInfoDBSave(int kind, _PLAYLIST_REC* record, uid_t userId) {
  if (auto fault = BeginCall(
          Call("PersonalLibraryInfoDBSave").Number(kind).Record(record).Number(static_cast<int32_t>(userId))))
    return *fault;
  if (record == nullptr) {
    SIM_ERROR(tunora_sim::kErrBadParameter);
    return -1;
  }
  try {
    // The test for -1 comes first, so that id is refused without opening the database.
    if (userId == static_cast<uid_t>(-1) || !tunora_sim::detail::LoadUserById(Database(false), userId)) {
      SIM_ERROR(tunora_sim::kErrRefused);
      return -1;
    }
    return Register("personal", kind, userId, record);
  } catch (const std::exception&) {
    SIM_ERROR(tunora_sim::kErrDatabase);
    return -1;
  }
}

}  // extern "C"
