// The catalogue as albums and artists, each list a range of song_groups rows
// (one per album or artist and library) and each album's details one walk
// of its own songs by the album index: a page costs the same in a small
// library and a large one.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "catalog_index.h"
#include "catalog_rows.h"
#include "database.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {

using detail::Database;
using detail::Listed;
using detail::ListedColumns;
using detail::Statement;

namespace {

// The separator of the parts of a group value ("album US artist").
constexpr char kUnit = '\x1f';

const char kGroupsInScope[] = "song_groups.library IN ('', ?1)";

std::vector<std::string> Parts(const std::string& value) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = value.find(kUnit); at != std::string::npos; at = value.find(kUnit, start)) {
    parts.push_back(value.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(value.substr(start));
  return parts;
}

// The rows whose value starts with prefix and a separator.
std::string After(const std::string& prefix) { return prefix + kUnit; }
std::string Beyond(const std::string& prefix) { return prefix + static_cast<char>(kUnit + 1); }

uint64_t CountOf(Statement& count) { return count.Step() ? static_cast<uint64_t>(count.Int(0)) : 0; }

// Fills an album's duration, year, genre and cover from its own songs.
class AlbumDetails {
 public:
  AlbumDetails(const Database& db, const CatalogScope& scope)
      : scope_(scope),
        sums_(db,
              "SELECT COUNT(*), COALESCE(SUM(duration), 0), COALESCE(MAX(year), 0), COALESCE(MAX(added), 0) "
              "FROM songs WHERE album = ?2 AND album_by = ?3 AND library IN ('', ?1)"),
        first_(
            db,
            "SELECT library, id, genre FROM songs WHERE album = ?2 AND album_by = ?3 AND library IN ('', ?1) "
            "ORDER BY library, id LIMIT 1") {}

  // False when the scope holds no song of the album.
  bool Fill(CatalogAlbum& album) {
    sums_.Bind(1, scope_.personalOwner).Bind(2, album.name).Bind(3, album.artist);
    bool found = sums_.Step() && sums_.Int(0) > 0;
    if (found) {
      album.songs = static_cast<uint32_t>(sums_.Int(0));
      album.duration = static_cast<uint32_t>(sums_.Int(1));
      album.year = static_cast<uint32_t>(sums_.Int(2));
      album.newest = sums_.Int(3);
    }
    sums_.Reset();
    if (!found) return false;
    first_.Bind(1, scope_.personalOwner).Bind(2, album.name).Bind(3, album.artist);
    if (first_.Step()) {
      album.coverOwner = first_.Text(0);
      album.coverId = static_cast<uint32_t>(first_.Int(1));
      album.genre = first_.Text(2);
    }
    first_.Reset();
    return true;
  }

 private:
  const CatalogScope& scope_;
  Statement sums_;
  Statement first_;
};

// Albums from group values of a field: which parts are the album's name and
// its artist.
struct AlbumField {
  const char* field;
  int namePart, artistPart;
};

std::vector<CatalogAlbum> ReadAlbums(const Database& db, const CatalogScope& scope, const AlbumField& field,
                                     Statement& query) {
  std::vector<CatalogAlbum> albums;
  while (query.Step()) {
    std::vector<std::string> parts = Parts(query.Text(0));
    if (parts.size() <= static_cast<size_t>(std::max(field.namePart, field.artistPart))) continue;
    CatalogAlbum album;
    album.name = parts[field.namePart];
    album.artist = parts[field.artistPart];
    albums.push_back(album);
  }
  AlbumDetails details(db, scope);
  for (CatalogAlbum& album : albums) details.Fill(album);
  return albums;
}

const AlbumField kByName{"album_artist", 0, 1};
const AlbumField kByArtist{"artist_album", 1, 0};
const AlbumField kByYear{"year_album", 1, 2};
const AlbumField kByGenre{"genre_album", 1, 2};

std::string Year(uint32_t year) {
  char text[16];
  snprintf(text, sizeof text, "%04u", std::min(year, 9999u));
  return text;
}

// The albums of the values in [low, high) of a field, in its order.
CatalogPage<CatalogAlbum> AlbumRange(const Database& db, const CatalogScope& scope, const AlbumField& field,
                                     const std::string& low, const std::string& high, bool descending,
                                     uint32_t offset, uint32_t limit) {
  CatalogPage<CatalogAlbum> page;
  std::string where = std::string("field = ?2 AND value >= ?3 AND value < ?4 AND ") + kGroupsInScope;
  Statement total(db, ("SELECT COUNT(DISTINCT value) FROM song_groups WHERE " + where).c_str());
  total.Bind(1, scope.personalOwner).Bind(2, std::string(field.field)).Bind(3, low).Bind(4, high);
  page.total = CountOf(total);
  Statement query(db, ("SELECT value FROM song_groups WHERE " + where + " GROUP BY value ORDER BY value" +
                       (descending ? " DESC" : "") + " LIMIT ?5 OFFSET ?6")
                          .c_str());
  query.Bind(1, scope.personalOwner).Bind(2, std::string(field.field)).Bind(3, low).Bind(4, high);
  query.Bind(5, limit).Bind(6, offset);
  page.rows = ReadAlbums(db, scope, field, query);
  return page;
}

CatalogPage<CatalogAlbum> NewestAlbums(const Database& db, const CatalogScope& scope, uint32_t offset,
                                       uint32_t limit) {
  CatalogPage<CatalogAlbum> page;
  Statement total(db, (std::string("SELECT COUNT(DISTINCT value) FROM song_groups WHERE field = "
                                   "'album_artist' AND ") +
                       kGroupsInScope)
                          .c_str());
  page.total = CountOf(total.Bind(1, scope.personalOwner));
  Statement query(db, (std::string("SELECT value, MAX(newest) AS newest FROM song_groups WHERE field = "
                                   "'album_artist' AND ") +
                       kGroupsInScope + " GROUP BY value ORDER BY newest DESC, value LIMIT ?2 OFFSET ?3")
                          .c_str());
  query.Bind(1, scope.personalOwner).Bind(2, limit).Bind(3, offset);
  page.rows = ReadAlbums(db, scope, kByName, query);
  return page;
}

// Different albums drawn at random: each draw one row at a random place of
// the list by name.
CatalogPage<CatalogAlbum> RandomAlbums(const Database& db, const CatalogScope& scope, uint32_t limit) {
  CatalogPage<CatalogAlbum> page;
  Statement total(
      db, (std::string("SELECT COUNT(*) FROM song_groups WHERE field = 'album_artist' AND ") + kGroupsInScope)
              .c_str());
  uint64_t rows = CountOf(total.Bind(1, scope.personalOwner));
  std::mt19937_64 random(std::random_device{}());
  std::vector<uint64_t> places;
  if (rows <= limit) {
    for (uint64_t i = 0; i < rows; ++i) places.push_back(i);
  } else {
    std::set<uint64_t> drawn;
    std::uniform_int_distribution<uint64_t> place(0, rows - 1);
    while (drawn.size() < limit) drawn.insert(place(random));
    places.assign(drawn.begin(), drawn.end());
  }
  Statement draw(db, (std::string("SELECT value FROM song_groups WHERE field = 'album_artist' AND ") +
                      kGroupsInScope + " ORDER BY value, library LIMIT 1 OFFSET ?2")
                         .c_str());
  std::set<std::string> seen;
  std::vector<CatalogAlbum> albums;
  for (uint64_t at : places) {
    draw.Bind(1, scope.personalOwner).Bind(2, static_cast<int64_t>(at));
    if (draw.Step() && seen.insert(draw.Text(0)).second) {
      std::vector<std::string> parts = Parts(draw.Text(0));
      if (parts.size() == 2) {
        albums.emplace_back();
        albums.back().name = parts[0];
        albums.back().artist = parts[1];
      }
    }
    draw.Reset();
  }
  std::shuffle(albums.begin(), albums.end(), random);
  AlbumDetails details(db, scope);
  for (CatalogAlbum& album : albums) details.Fill(album);
  page.total = seen.size();
  page.rows = albums;
  return page;
}

}  // namespace

CatalogPage<CatalogAlbum> CatalogAlbums(const CatalogScope& scope, const AlbumQuery& query, uint32_t offset,
                                        uint32_t limit) {
  Database db(true);
  const std::string all = "", end = "\xff";
  switch (query.order) {
    case AlbumOrder::kByName:
      return AlbumRange(db, scope, kByName, all, end, false, offset, limit);
    case AlbumOrder::kByArtist:
      return AlbumRange(db, scope, kByArtist, all, end, false, offset, limit);
    case AlbumOrder::kNewest:
      return NewestAlbums(db, scope, offset, limit);
    case AlbumOrder::kRandom:
      return RandomAlbums(db, scope, limit);
    case AlbumOrder::kByYear: {
      uint32_t low = std::min(query.fromYear, query.toYear), high = std::max(query.fromYear, query.toYear);
      return AlbumRange(db, scope, kByYear, Year(low), Year(high + 1), query.fromYear > query.toYear, offset,
                        limit);
    }
    case AlbumOrder::kByGenre:
      return AlbumRange(db, scope, kByGenre, After(query.genre), Beyond(query.genre), false, offset, limit);
  }
  return {};
}

std::optional<CatalogAlbum> CatalogFindAlbum(const CatalogScope& scope, const std::string& name,
                                             const std::string& artist) {
  Database db(true);
  CatalogAlbum album;
  album.name = name;
  album.artist = artist;
  AlbumDetails details(db, scope);
  if (!details.Fill(album)) return std::nullopt;
  return album;
}

std::vector<CatalogAlbum> CatalogAlbumsNamed(const CatalogScope& scope, const std::string& name) {
  Database db(true);
  return AlbumRange(db, scope, kByName, After(name), Beyond(name), false, 0, 1000).rows;
}

std::vector<CatalogSong> CatalogAlbumSongs(const CatalogScope& scope, const std::string& name,
                                           const std::string& artist) {
  Database db(true);
  Statement query(db,
                  (std::string("SELECT ") + ListedColumns() +
                   " FROM songs WHERE songs.album = ?2 AND songs.album_by = ?3 AND songs.library IN ('', ?1) "
                   "ORDER BY songs.disc, songs.track, songs.title, songs.library, songs.id")
                      .c_str());
  query.Bind(1, scope.personalOwner).Bind(2, name).Bind(3, artist);
  std::vector<CatalogSong> songs;
  while (query.Step()) songs.push_back(Listed(query));
  return songs;
}

namespace {

// An artist's number of albums: its rows of "artist_album".
class AlbumCounter {
 public:
  AlbumCounter(const Database& db, const CatalogScope& scope)
      : scope_(scope),
        count_(db,
               (std::string("SELECT COUNT(DISTINCT value) FROM song_groups WHERE field = ?2 AND value >= ?3 "
                            "AND value < ?4 AND ") +
                kGroupsInScope)
                   .c_str()) {}

  uint32_t Count(const char* field, const std::string& prefix) {
    count_.Bind(1, scope_.personalOwner).Bind(2, std::string(field)).Bind(3, After(prefix));
    count_.Bind(4, Beyond(prefix));
    uint32_t albums = static_cast<uint32_t>(CountOf(count_));
    count_.Reset();
    return albums;
  }

 private:
  const CatalogScope& scope_;
  Statement count_;
};

std::vector<CatalogArtist> ArtistsWhere(const Database& db, const CatalogScope& scope, bool one,
                                        const std::string& name) {
  Statement query(db, (std::string("SELECT value, SUM(songs) FROM song_groups WHERE field = 'artist' AND ") +
                       (one ? "value = ?2 AND " : "") + kGroupsInScope + " GROUP BY value ORDER BY value")
                          .c_str());
  query.Bind(1, scope.personalOwner);
  if (one) query.Bind(2, name);
  std::vector<CatalogArtist> artists;
  while (query.Step()) {
    artists.emplace_back();
    artists.back().name = query.Text(0);
    artists.back().songs = static_cast<uint32_t>(query.Int(1));
  }
  AlbumCounter counter(db, scope);
  for (CatalogArtist& artist : artists) artist.albums = counter.Count("artist_album", artist.name);
  return artists;
}

}  // namespace

std::string CatalogVersion() {
  Database db(true);
  return detail::CatalogChanges(db, detail::DatabasePath(Root()));
}

std::vector<CatalogArtist> CatalogArtists(const CatalogScope& scope) {
  Database db(true);
  return ArtistsWhere(db, scope, false, "");
}

std::optional<CatalogArtist> CatalogFindArtist(const CatalogScope& scope, const std::string& name) {
  Database db(true);
  std::vector<CatalogArtist> artists = ArtistsWhere(db, scope, true, name);
  if (artists.empty()) return std::nullopt;
  return artists.front();
}

std::vector<CatalogAlbum> CatalogArtistAlbums(const CatalogScope& scope, const std::string& artist) {
  Database db(true);
  return AlbumRange(db, scope, kByArtist, After(artist), Beyond(artist), false, 0, 100000).rows;
}

std::vector<CatalogGenre> CatalogSongGenres(const CatalogScope& scope) {
  Database db(true);
  Statement query(db, (std::string("SELECT value, SUM(songs) FROM song_groups WHERE field = 'genre' AND ") +
                       kGroupsInScope + " GROUP BY value ORDER BY value")
                          .c_str());
  query.Bind(1, scope.personalOwner);
  std::vector<CatalogGenre> genres;
  while (query.Step()) {
    genres.emplace_back();
    genres.back().name = query.Text(0);
    genres.back().songs = static_cast<uint32_t>(query.Int(1));
  }
  AlbumCounter counter(db, scope);
  for (CatalogGenre& genre : genres) genre.albums = counter.Count("genre_album", genre.name);
  return genres;
}

std::optional<CatalogSong> CatalogFindSong(const CatalogScope& scope, const std::string& owner, uint32_t id) {
  if (!owner.empty() && owner != scope.personalOwner) return std::nullopt;
  Database db(true);
  Statement query(db, (std::string("SELECT ") + ListedColumns() +
                       " FROM songs WHERE songs.library = ?1 AND songs.id = ?2")
                          .c_str());
  query.Bind(1, owner).Bind(2, id);
  if (!query.Step()) return std::nullopt;
  return Listed(query);
}

}  // namespace tunora_sim
