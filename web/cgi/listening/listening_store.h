// What each user does with the music, kept by the front end for both of
// its doors (the page's listening.cgi and the API): favourites (songs,
// albums, artists), ratings 1 to 5, play counts with the last play, and
// what is playing now. One SQLite file in the state folder, the CGI
// account's alone; every read and write names its user, so no user's data
// reaches another.
//
// Items are the callers' ids: a song's media id ("12",
// "PersonalLibrary_12"), an album's or an artist's as the API names them.
// Whether the user may see what an id names is checked by the caller.
#ifndef TUNORA_WEB_LISTENING_STORE_H
#define TUNORA_WEB_LISTENING_STORE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace tunora_web {

enum class ItemKind { kSong = 0, kAlbum = 1, kArtist = 2 };

constexpr int kMaxRating = 5;
// A song marked now playing stays so this long unless marked again.
constexpr int64_t kNowPlayingSeconds = 10 * 60;
// Ids and client names longer than this are refused (400) or cut.
constexpr size_t kMaxItemBytes = 512;
constexpr size_t kMaxClientNameBytes = 64;
// The most songs a saved play queue holds, as many as a queue takes.
constexpr size_t kMaxPlayQueueSongs = 500;

struct Listening {
  std::string item;
  bool starred = false;
  int64_t starredAt = 0;  // seconds since the epoch
  int rating = 0;         // 0: none
  int64_t plays = 0;
  int64_t lastPlayed = 0;  // 0: never
};

struct ListeningPage {
  int64_t total = 0;
  std::vector<Listening> items;
};

// Plays summed over the songs of one album, as the song tags name it.
struct AlbumPlays {
  std::string album;
  std::string artist;
  int64_t plays = 0;
  int64_t lastPlayed = 0;
};

struct AlbumPlaysPage {
  int64_t total = 0;
  std::vector<AlbumPlays> items;
};

struct NowPlaying {
  std::string song;
  std::string client;
  int64_t since = 0;
};

class KeptListeningDatabase;

// The queue a user left on one device, for the next to pick up.
struct PlayQueue {
  std::vector<std::string> songs;
  std::string current;     // one of songs; "" when there are none
  int64_t positionMs = 0;  // in the current song
  int64_t changedMs = 0;   // milliseconds since the epoch; 0: nothing saved
  std::string changedBy;   // the client that saved it
};

class ListeningStore {
 public:
  // The store of the state folder. Throws HttpError 503 when it cannot be
  // used (no usable state folder, a file that is a link or another
  // account's, a database that does not open). A process keeps its
  // connection and prepared statements while the state folder's file is
  // still the one it opened: a worker serves many requests, and opening
  // and compiling cost more than most of its reads.
  static ListeningStore Open();
  ListeningStore(ListeningStore&& other) noexcept;
  ListeningStore(const ListeningStore&) = delete;
  ListeningStore& operator=(const ListeningStore&) = delete;
  ~ListeningStore();

  // Changes whenever a star, a rating or a play of anyone changes (and
  // when the store's file is another).
  std::string Version() const;

  // Starring again keeps the first time.
  void Star(const std::string& user, ItemKind kind, const std::string& item, int64_t now);
  void Unstar(const std::string& user, ItemKind kind, const std::string& item);
  // 0 removes the rating; 400 beyond kMaxRating.
  void Rate(const std::string& user, ItemKind kind, const std::string& item, int rating);
  // One play of a song at time at; album and artist are the catalogue's
  // album of the song (its name and its album artist), which group plays by
  // album. A play at an earlier time than
  // the last one (an app sending its offline plays late) counts but leaves
  // the last play as it is.
  void CountPlay(const std::string& user, const std::string& song, const std::string& album,
                 const std::string& artist, int64_t at);
  // The song user plays now on client (one per client; cut to
  // kMaxClientNameBytes); older ones than kNowPlayingSeconds are forgotten.
  void SetNowPlaying(const std::string& user, const std::string& song, const std::string& client,
                     int64_t now);

  // While a Reading lives, the store's reads see one snapshot and share one
  // read transaction instead of taking the file's locks for each statement
  // (a page of 500 albums asks 500 times). Nested ones share the outer one.
  // End it before writing: a write inside it could not upgrade once
  // another program has written.
  class Reading {
   public:
    explicit Reading(const ListeningStore& store);
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading();

   private:
    std::shared_ptr<KeptListeningDatabase> kept_;
  };

  // Replaces user's saved queue (changedMs and changedBy as given); no songs
  // clear it. 400 for more than kMaxPlayQueueSongs songs, an id that is no
  // item, or a current song not in the queue.
  void SavePlayQueue(const std::string& user, const PlayQueue& queue);
  PlayQueue PlayQueueOf(const std::string& user) const;

  // What the store holds for one item of user (item set, the rest zero when none).
  Listening Of(const std::string& user, ItemKind kind, const std::string& item) const;
  // Starred items of a kind, newest first.
  ListeningPage Starred(const std::string& user, ItemKind kind, int64_t offset, int64_t limit) const;
  // Played songs by last play, newest first.
  ListeningPage RecentlyPlayed(const std::string& user, int64_t offset, int64_t limit) const;
  // Played songs by play count, then by last play.
  ListeningPage MostPlayed(const std::string& user, int64_t offset, int64_t limit) const;
  // Albums by the last play of any of their songs, or by their songs' plays.
  AlbumPlaysPage RecentAlbums(const std::string& user, int64_t offset, int64_t limit) const;
  AlbumPlaysPage FrequentAlbums(const std::string& user, int64_t offset, int64_t limit) const;
  // user's songs playing now (a client each), newest first.
  std::vector<NowPlaying> NowPlayingOf(const std::string& user, int64_t now) const;

 private:
  explicit ListeningStore(std::shared_ptr<KeptListeningDatabase> kept);
  ListeningPage SongPage(const char* order, const std::string& user, int64_t offset, int64_t limit) const;
  AlbumPlaysPage AlbumPage(const char* order, const std::string& user, int64_t offset, int64_t limit) const;

  std::shared_ptr<KeptListeningDatabase> kept_;
};

}  // namespace tunora_web

#endif
