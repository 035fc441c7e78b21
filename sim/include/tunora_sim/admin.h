// Administration of the simulated appliance behind the stand-in platform.
//
// The stand-in keeps the appliance's state in an SQLite database and real
// files below one root folder. The admin tool (tunora-sim) and the tests set
// that state up through this interface; the platform operations read it.
//
// Every function throws std::runtime_error with a readable message when the
// state cannot be read or written.
#ifndef TUNORA_SIM_ADMIN_H
#define TUNORA_SIM_ADMIN_H

#include <sys/types.h>

#include <stdint.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/catalog_records.h"

namespace tunora_sim {

// Environment variable naming the simulator root, and its default.
constexpr char kRootVariable[] = "TUNORA_SIM_ROOT";
constexpr char kDefaultRoot[] = "/var/lib/tunora-sim";

// The root in force: $TUNORA_SIM_ROOT, or the default.
std::string Root();

// Points this process at root (sets $TUNORA_SIM_ROOT) and creates the root,
// its folders and its database when missing. Existing state is kept.
void Initialize(const std::string& root);

// --- users --------------------------------------------------------------

struct UserSpec {
  std::string name;
  std::string password;          // stored only as a crypt(3) hash
  std::optional<uid_t> uid;      // assigned from 1001 upward when unset
  bool expired = false;          // VANOUserCheckExpired answers 1
  bool appPrivilege = true;      // holds "VANO.XWS.Tunora.Application"
  bool administrator = false;    // member of the administrators group
  bool musicPermission = true;   // AudioUsers::GetUserPermission
  bool personalLibrary = false;  // IsPersonalLibEnabled
  // Folders; empty means <root>/users/<name>/preference and
  // <root>/users/<name>/library, created on disk by AddUser.
  std::string preferenceFolder;
  std::string personalLibraryFolder;
};

struct UserInfo {
  UserSpec spec;  // password left empty
  uid_t uid;
};

// Adds a user; fails when the name is taken. Returns the numeric user id.
uid_t AddUser(const UserSpec& spec);
void UpdateUser(const UserSpec& spec);  // by name; password kept when empty
void RemoveUser(const std::string& name);
std::optional<UserInfo> FindUser(const std::string& name);
std::vector<UserInfo> ListUsers();

// --- songs --------------------------------------------------------------

// A song as the admin side gives it: what its file says, and where it is.
struct SongSpec : tunora_host::SongDetails {
  std::optional<uint32_t> id;  // assigned when unset; ids are unique per library
  std::string owner;           // empty: the shared library; else that user's personal library
  std::string path;            // the audio file; fileSize 0 takes the file's size when it exists
};

uint32_t AddSong(const SongSpec& spec);
// Adds many songs in one transaction (all or none); returns their ids.
std::vector<uint32_t> AddSongs(const std::vector<SongSpec>& specs);
std::vector<SongSpec> ListSongs(const std::string& owner);  // owner "" = shared

// --- songs a scan of a music folder found ---------------------------------

// A scanned song is known by its library and its relativePath (the path
// below the music folder the scan read). A song whose path stays keeps its
// id, so what refers to it (stars, ratings, playlist entries) follows it;
// the id of a removed song is never given again.
struct ScannedFile {
  uint32_t id = 0;
  std::string relativePath;
  int64_t fileSize = 0;
  int64_t mtimeNs = 0;
};

// Every scanned song of a library with its file's size and modification
// time as last stored, in one query: an incremental scan reads the files
// whose size or time differ and leaves the others alone. By relativePath.
std::vector<ScannedFile> ListScannedFiles(const std::string& owner);
// The same one file at a time, for a scan that keeps less than the whole
// list; visit must not call back into this interface.
void ForEachScannedFile(const std::string& owner, const std::function<void(const ScannedFile&)>& visit);
std::optional<ScannedFile> FindScannedFile(const std::string& owner, const std::string& relativePath);

struct ScanWrite {
  std::vector<uint32_t> ids;  // one per song given, in their order
  uint32_t added = 0, updated = 0;
};
// Adds or replaces songs by (owner, relativePath), which each song given
// must name (and path, the file itself), in one transaction: all or none.
// A replaced song keeps its id and its arrival time; an id given with a
// song is ignored.
ScanWrite UpsertScannedSongs(const std::vector<SongSpec>& specs);
uint32_t UpsertScannedSong(const SongSpec& spec);

// Removes the scanned songs of a library whose relativePath is among
// paths (or, for the second, not among keep), in one transaction. Songs
// added without a relativePath are never touched. Returns how many went.
uint32_t RemoveScannedSongs(const std::string& owner, const std::vector<std::string>& paths);
uint32_t RemoveScannedSongsNotIn(const std::string& owner, const std::set<std::string>& keep);

// --- the catalogue, a page at a time -----------------------------------------

// What the web front end lists and searches: the shared library and, when
// personalOwner names a user, that user's personal library. Every call is a
// few indexed queries, so a page costs about the same in a library of ten
// songs and of a hundred thousand; counts, grouping and order come from the
// database.
using tunora_host::AlbumOrder;
using tunora_host::AlbumQuery;
using tunora_host::CatalogAlbum;
using tunora_host::CatalogArtist;
using tunora_host::CatalogGenre;
using tunora_host::CatalogMatches;
using tunora_host::CatalogPage;
using tunora_host::CatalogScope;
using tunora_host::CatalogSong;
using tunora_host::SongField;
using tunora_host::SongGroup;

// Every song, by title, artist, library and id.
CatalogPage<CatalogSong> CatalogSongs(const CatalogScope& scope, uint32_t offset, uint32_t limit);
// The songs of one group (owner: kFolder only), by album, track, title.
CatalogPage<CatalogSong> CatalogSongsOf(const CatalogScope& scope, SongField field, const std::string& value,
                                        const std::string& owner, uint32_t offset, uint32_t limit);
// The groups of a field, by value (folders: personal ones first).
CatalogPage<SongGroup> CatalogGroups(const CatalogScope& scope, SongField field, uint32_t offset,
                                     uint32_t limit);
// Albums by their newest song's arrival (its file's modification time when
// it was added), newest first.
CatalogPage<SongGroup> CatalogLatestAlbums(const CatalogScope& scope, uint32_t offset, uint32_t limit);
// Up to count different songs drawn at random; total is the number of songs.
CatalogPage<CatalogSong> CatalogRandomSongs(const CatalogScope& scope, uint32_t count);

// Case- and accent-insensitive substring search, at most limit rows a list.
// Text without a letter or digit matches nothing.
CatalogMatches SearchCatalog(const CatalogScope& scope, const std::string& text, uint32_t limit);

// --- the catalogue as albums and artists ----------------------------------

// A page of albums. kRandom draws limit different albums (offset unused).
CatalogPage<CatalogAlbum> CatalogAlbums(const CatalogScope& scope, const AlbumQuery& query, uint32_t offset,
                                        uint32_t limit);
std::optional<CatalogAlbum> CatalogFindAlbum(const CatalogScope& scope, const std::string& name,
                                             const std::string& artist);
// The albums of one name (one per artist), by artist.
std::vector<CatalogAlbum> CatalogAlbumsNamed(const CatalogScope& scope, const std::string& name);
// An album's songs by track, title, library and id.
std::vector<CatalogSong> CatalogAlbumSongs(const CatalogScope& scope, const std::string& name,
                                           const std::string& artist);

// Changes whenever anything a catalogue read answers may have changed.
std::string CatalogVersion();

// Every artist by name, with its numbers of songs and albums.
std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope);
std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name);
// An artist's albums, by name.
std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist);

std::vector<CatalogGenre> CatalogSongGenres(const CatalogScope& scope);

// One song of the scope by its library ("" shared, else the personal
// library's owner) and id; nothing when the scope does not hold it.
std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id);

// --- playlists by number --------------------------------------------------

struct PlaylistSpec {
  std::string kind;   // "shared" or "personal"
  std::string owner;  // the user of a personal playlist
  std::string name;
  std::vector<std::string> entries;  // audio file paths, written as an M3U file
  std::string path;                  // empty: <root>/playlists/<kind>/<owner>/<name>.m3u
};

// Writes the playlist file and gives it a number for VANOPlaylistPathGet.
int AddPlaylist(const PlaylistSpec& spec);

struct PlaylistInfo {
  int number;
  PlaylistSpec spec;  // entries left empty; they are in the file
};
std::vector<PlaylistInfo> ListPlaylists();

// --- registrations written by the library ----------------------------------

struct Registration {
  std::string store;  // "shared" (VANOPlaylistDBSave) or "personal" (PersonalLibraryInfoDBSave)
  int kind;           // the kind code given to PersonalLibraryInfoDBSave, 0 for shared
  uid_t uid;          // the user id given, (uid_t)-1 for shared
  std::string path, title, type, ctime, mtime;
  int64_t fileSize;
};
std::vector<Registration> ListRegistrations();

// --- internet radio ---------------------------------------------------------

// list: "userdefined", "favorite" or "genre:<name>". station: a JSON object
// with any of "url" (text), "name" (text), "bitrate" (number); members may be
// missing or of another type, as a real station list may hold them.
void AddStation(const std::string& list, const std::string& stationJson);

struct StationInfo {
  std::string list;
  std::string stationJson;
};
std::vector<StationInfo> ListStations();  // by list, in the order added

// --- faults --------------------------------------------------------------------

// Makes operation (its name as declared, e.g. "VANOMusicListGetByID",
// "VANOPlaylistDBSave", "VLIBGroupIsAdminGroupMem", "VanoCgiTestLoginEx",
// "AudioFile::GetPersonalLibraryFolderPath") return result instead of doing
// its work, recording errorCode in the SDK error state when it is non-zero.
// Bool operations take result 0 as false; operations returning a pointer
// return null; GetUserIdFromName returns (uid_t)result. The error-state
// operations and VANOPlaylistRecFree take no faults. SDK error codes are
// listed in tunora_sim/error_codes.h.
void SetFault(const std::string& operation, int result, int errorCode = 0);
void ClearFault(const std::string& operation);
void ClearFaults();

struct Fault {
  std::string operation;
  int result;
  int errorCode;
};
std::vector<Fault> ListFaults();

// --- the calls the library made ---------------------------------------------------

// Every platform operation appends one line to this process's call journal:
// its name and its arguments, e.g.
//   VANOMusicListGetByID(actual_shared, 1001, 12, 7)
//   VANOPlaylistParseByPath(1001, /x/a.m3u, 0, 0, 2, 3, *, 1)
// Texts appear as they are, null pointers as "null", numbers in decimal,
// records and JSON values as "rec" and "json". Arguments that only receive
// an answer (buffers, the list pointer, the vector of pieces) are left out;
// the parser's int pointer shows the value it points to. User ids print as
// signed numbers, so (uid_t)-1 shows as -1. The error-state operations
// (VLIBCErrGet, ...) are journaled too. The journal lives in memory only,
// for tests; it is no state of the appliance. It starts with the process's
// first TakeCalls (which returns nothing then): a process that never asks,
// such as a long-lived server, keeps no journal.
std::vector<std::string> TakeCalls();

// --- demo -----------------------------------------------------------------------

// Builds the demo appliance in the current root (see tunora-sim seed-demo).
void SeedDemo();

}  // namespace tunora_sim

#endif
