// The catalogue's pages on the stand-in: a database from before its columns
// is brought up to date with its songs kept, and a removed user's songs
// leave every list, count and search.
#include <sqlite3.h>

#include <algorithm>

#include <filesystem>

#include "sim_fixture.h"

namespace {

class Catalog : public SimTest {};

std::vector<std::string> Titles(const std::vector<tunora_sim::CatalogSong>& songs) {
  std::vector<std::string> titles;
  for (const tunora_sim::CatalogSong& song : songs) titles.push_back(song.title);
  return titles;
}

// Joins each group to its count, as in "Zoë:2", so that one comparison covers values, counts and
// order. A group with an empty value shows as ":1".
std::vector<std::string> Values(const std::vector<tunora_sim::SongGroup>& groups) {
  std::vector<std::string> values;
  for (const tunora_sim::SongGroup& group : groups)
    values.push_back(group.value + ":" + std::to_string(group.count));
  return values;
}

// The columns the songs table has had from the start.
const char kFirstSongColumns[] = R"sql(
      library TEXT NOT NULL, id INTEGER NOT NULL, path TEXT NOT NULL, title TEXT NOT NULL,
      artist TEXT NOT NULL, album TEXT NOT NULL, genre TEXT NOT NULL, composer TEXT NOT NULL DEFAULT '',
      duration INTEGER NOT NULL, track INTEGER NOT NULL, year INTEGER NOT NULL, bitrate INTEGER NOT NULL,
      sample_rate INTEGER NOT NULL, file_size INTEGER NOT NULL, )sql";

// Writes the database of an older build below root: sql, where every
// ":songs:" stands for kFirstSongColumns and ":root:" for root.
void WriteOldDatabase(const std::string& root, std::string sql) {
  std::filesystem::create_directories(root + "/music/shared");
  for (auto [mark, text] :
       {std::pair<std::string, std::string>{":songs:", kFirstSongColumns}, {":root:", root}})
    for (size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + text.size()))
      sql.replace(at, mark.size(), text);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root + "/appliance.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(CatalogUpgrade, AnOlderDatabaseGainsTheCatalogueWithItsSongs) {
  tunora_test::TempDir dir;
  std::string root = dir / "root";
  std::filesystem::create_directories(root + "/music/shared/Live");
  // The songs table as it was before the catalogue's columns.
  WriteOldDatabase(root, R"sql(
    CREATE TABLE songs(:songs: PRIMARY KEY(library, id));
    INSERT INTO songs VALUES('', 1, ':root:/music/shared/Live/a.mp3', 'Été', 'Zoë', 'Live', '', '', 1, 2, 0, 0, 0, 0);
    INSERT INTO songs VALUES('', 2, ':root:/music/shared/Live/b.mp3', 'Autumn', 'Zoë', 'Live', '', '', 1, 1, 0, 0, 0, 0);
    INSERT INTO songs VALUES('', 3, ':root:/music/shared/c.mp3', 'Winter', 'Ann', 'Cold', '', '', 1, 0, 0, 0, 0, 0);
    )sql");

  tunora_sim::Initialize(root);
  tunora_sim::CatalogScope shared;
  tunora_sim::CatalogPage<tunora_sim::CatalogSong> all = tunora_sim::CatalogSongs(shared, 0, 10);
  EXPECT_EQ(all.total, 3u);
  EXPECT_EQ(Titles(all.rows), (std::vector<std::string>{"Autumn", "Winter", "Été"}));
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows),
            (std::vector<std::string>{"Ann:1", "Zoë:2"}));
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kFolder, 0, 10).rows),
            (std::vector<std::string>{":1", "Live:2"}));
  EXPECT_EQ(Titles(tunora_sim::SearchCatalog(shared, "ETE", 10).songs), (std::vector<std::string>{"Été"}));
  // New songs are counted on top of the upgraded ones.
  tunora_sim::SongSpec song;
  song.path = root + "/music/shared/Live/d.mp3";
  song.title = "Spring";
  song.artist = "Zoë";
  tunora_sim::AddSong(song);
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows),
            (std::vector<std::string>{"Ann:1", "Zoë:3"}));
  EXPECT_EQ(tunora_sim::CatalogSongs(shared, 0, 1).total, 4u);
  // Albums (a name by an artist) come from the upgrade and from the new song alike.
  std::vector<std::string> albums;
  for (const tunora_sim::CatalogAlbum& album : tunora_sim::CatalogAlbums(shared, {}, 0, 10).rows)
    albums.push_back(album.name + "/" + album.artist + ":" + std::to_string(album.songs));
  EXPECT_EQ(albums, (std::vector<std::string>{"/Zoë:1", "Cold/Ann:1", "Live/Zoë:2"}));
}

// A database as the build before the scanned fields left it (catalogue
// version 4): its songs, groups, searches and ids carry over, and scanned
// songs join its albums.
TEST(CatalogUpgrade, ADatabaseOfTheBuildBeforeScansOpensWithItsSongs) {
  tunora_test::TempDir dir;
  std::string root = dir / "root";
  WriteOldDatabase(root, R"sql(
    CREATE TABLE songs(:songs: folder TEXT NOT NULL DEFAULT '', added INTEGER NOT NULL DEFAULT 0,
      PRIMARY KEY(library, id));
    CREATE INDEX songs_by_path ON songs(path);
    CREATE INDEX songs_by_title ON songs(title, artist, library, id);
    CREATE INDEX songs_by_album ON songs(album, library, added);
    CREATE INDEX songs_by_artist ON songs(artist, library);
    CREATE INDEX songs_by_composer ON songs(composer, library);
    CREATE INDEX songs_by_genre ON songs(genre, library);
    CREATE INDEX songs_by_folder ON songs(library, folder);
    CREATE VIRTUAL TABLE song_text USING fts5(
      library UNINDEXED, id UNINDEXED, title, artist, album, composer, tokenize = 'trigram');
    CREATE TABLE song_groups(
      field TEXT NOT NULL, value TEXT NOT NULL, library TEXT NOT NULL, songs INTEGER NOT NULL,
      newest INTEGER NOT NULL, PRIMARY KEY(field, value, library)) WITHOUT ROWID;
    INSERT INTO songs VALUES('', 1, '/m/a.mp3', 'Sun', 'Ann', 'Hits', 'Pop', '', 180, 1, 2001, 128, 44100, 10, '', 7);
    INSERT INTO songs VALUES('', 7, '/m/b.mp3', 'Rain', 'Ann', 'Hits', 'Pop', '', 120, 2, 2001, 128, 44100, 10, '', 9);
    INSERT INTO song_text SELECT library, id, lower(title), lower(artist), lower(album), composer FROM songs;
    INSERT INTO song_groups SELECT 'album', album, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'artist', artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'composer', composer, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'genre', genre, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'folder', folder, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'library', '', library, COUNT(*), MAX(added) FROM songs GROUP BY 3;
    INSERT INTO song_groups SELECT 'title_start', substr(title, 1, 3), library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'album_artist', album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'artist_album', artist || char(31) || album, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'year_album', printf('%04d', year) || char(31) || album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    INSERT INTO song_groups SELECT 'genre_album', genre || char(31) || album || char(31) || artist, library, COUNT(*), MAX(added) FROM songs GROUP BY 2, 3;
    PRAGMA user_version = 4;)sql");

  tunora_sim::Initialize(root);
  tunora_sim::CatalogScope shared;
  std::optional<tunora_sim::CatalogSong> rain = tunora_sim::CatalogFindSong(shared, "", 7);
  ASSERT_TRUE(rain);
  EXPECT_EQ(rain->title, "Rain");
  EXPECT_EQ(rain->genres, (std::vector<std::string>{"Pop"}));
  EXPECT_EQ(rain->durationMs, 120000u);
  EXPECT_EQ(rain->added, 9);
  EXPECT_TRUE(rain->relativePath.empty());
  EXPECT_EQ(Titles(tunora_sim::SearchCatalog(shared, "rai", 10).songs), (std::vector<std::string>{"Rain"}));
  std::optional<tunora_sim::CatalogAlbum> hits = tunora_sim::CatalogFindAlbum(shared, "Hits", "Ann");
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->songs, 2u);
  // A scanned song of the album, tagged with its album artist, joins it;
  // the new song takes an id above the old ones.
  tunora_sim::SongSpec scanned;
  scanned.path = root + "/music/shared/c.mp3";
  scanned.relativePath = "c.mp3";
  scanned.title = "Snow";
  scanned.artist = "Ann & Bo";
  scanned.albumArtist = "Ann";
  scanned.album = "Hits";
  EXPECT_EQ(tunora_sim::UpsertScannedSong(scanned), 8u);
  std::vector<std::string> albums;
  for (const tunora_sim::CatalogAlbum& album : tunora_sim::CatalogAlbums(shared, {}, 0, 10).rows)
    albums.push_back(album.name + "/" + album.artist + ":" + std::to_string(album.songs));
  EXPECT_EQ(albums, (std::vector<std::string>{"Hits/Ann:3"}));
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows),
            (std::vector<std::string>{"Ann:3"}));
}

TEST_F(Catalog, ARemovedUsersSongsLeaveEveryList) {
  tunora_sim::UserSpec carol;
  carol.name = "carol";
  carol.personalLibrary = true;
  tunora_sim::AddUser(carol);
  std::string folder = tunora_sim::FindUser("carol")->spec.personalLibraryFolder;
  for (const char* title : {"Private Song", "Private Tune"}) {
    tunora_sim::SongSpec song;
    song.owner = "carol";
    song.path = folder + "/x.mp3";
    song.title = title;
    song.artist = "Carol";
    tunora_sim::AddSong(song);
  }
  tunora_sim::CatalogScope scope{"carol"};
  // Asserted before the removal, since the zeros below would prove nothing if the songs had never
  // been listed.
  ASSERT_EQ(tunora_sim::CatalogSongs(scope, 0, 10).total, 2u);
  ASSERT_EQ(tunora_sim::SearchCatalog(scope, "private", 10).songs.size(), 2u);

  tunora_sim::RemoveUser("carol");
  tunora_sim::AddUser(carol);  // the same name again, with a library of nothing
  // The scope names the owner, so rows left behind by the first carol would turn up again for the
  // second.
  EXPECT_EQ(tunora_sim::CatalogSongs(scope, 0, 10).total, 0u);
  EXPECT_EQ(tunora_sim::CatalogGroups(scope, tunora_sim::SongField::kArtist, 0, 10).total, 0u);
  tunora_sim::CatalogMatches matches = tunora_sim::SearchCatalog(scope, "private", 10);
  EXPECT_TRUE(matches.songs.empty());
  EXPECT_TRUE(matches.artists.empty());
}

TEST_F(Catalog, PagesByTitleAddUpToTheWholeListAcrossLibraries) {
  tunora_sim::UserSpec dora;
  dora.name = "dora";
  dora.personalLibrary = true;
  tunora_sim::AddUser(dora);
  // Runs of titles with the same beginning, in both libraries, one title in two.
  std::vector<tunora_sim::SongSpec> songs;
  for (const char* title :
       {"Abc", "Abcd", "Abc 2", "Ab", "", "Zed", "Abc", "Été", "Étés", "Ab", "Abz", "B"}) {
    tunora_sim::SongSpec song;
    song.owner = songs.size() % 3 == 0 ? "dora" : "";
    song.path = Path("song.mp3");
    song.title = title;
    songs.push_back(song);
  }
  tunora_sim::AddSongs(songs);
  for (const tunora_sim::CatalogScope& scope :
       {tunora_sim::CatalogScope{}, tunora_sim::CatalogScope{"dora"}}) {
    tunora_sim::CatalogPage<tunora_sim::CatalogSong> whole = tunora_sim::CatalogSongs(scope, 0, 100);
    ASSERT_EQ(whole.rows.size(), whole.total);
    std::vector<std::string> titles = Titles(whole.rows);
    ASSERT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    for (uint32_t limit = 1; limit <= 5; ++limit) {
      std::vector<std::string> joined;
      for (uint32_t offset = 0; offset <= whole.total; offset += limit) {
        tunora_sim::CatalogPage<tunora_sim::CatalogSong> page =
            tunora_sim::CatalogSongs(scope, offset, limit);
        EXPECT_EQ(page.total, whole.total);
        for (const tunora_sim::CatalogSong& song : page.rows) joined.push_back(song.title);
      }
      EXPECT_EQ(joined, titles) << "pages of " << limit << " for '" << scope.personalOwner << "'";
    }
  }
}

}  // namespace

namespace {

std::vector<std::string> AlbumNames(const std::vector<tunora_sim::CatalogAlbum>& albums) {
  std::vector<std::string> names;
  for (const tunora_sim::CatalogAlbum& album : albums) names.push_back(album.name + "/" + album.artist);
  return names;
}

// Shared songs of two artists (one album name by both), and carol's
// personal album: the lists of albums and artists, their ranges by year and
// genre, and what a scope without carol's library sees.
TEST_F(Catalog, AlbumsAreNamesByArtistsInEveryList) {
  tunora_sim::UserSpec carol;
  carol.name = "carol";
  carol.personalLibrary = true;
  tunora_sim::AddUser(carol);
  struct Song {
    const char* owner;
    const char* album;
    const char* artist;
    const char* genre;
    uint32_t year, duration;
  } songs[] = {
      {"", "Hits", "Ann", "Pop", 1999, 100},        {"", "Hits", "Ann", "Pop", 2001, 50},
      {"", "Hits", "Bo", "Rock", 2005, 30},         {"", "Quiet", "Bo", "Jazz", 1980, 200},
      {"carol", "Diary", "Carol", "Pop", 2020, 10},
  };
  for (const Song& given : songs) {
    tunora_sim::SongSpec song;
    song.owner = given.owner;
    song.path = "/nowhere/" + std::string(given.album) + given.artist + std::to_string(given.year) + ".mp3";
    song.title = given.album;
    song.album = given.album;
    song.artist = given.artist;
    song.genre = given.genre;
    song.year = given.year;
    song.duration = given.duration;
    tunora_sim::AddSong(song);
  }
  tunora_sim::CatalogScope shared, withCarol{"carol"};
  using tunora_sim::AlbumOrder;
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(withCarol, {}, 0, 10).rows),
            (std::vector<std::string>{"Diary/Carol", "Hits/Ann", "Hits/Bo", "Quiet/Bo"}));
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(shared, {}, 0, 10).rows),
            (std::vector<std::string>{"Hits/Ann", "Hits/Bo", "Quiet/Bo"}));
  // Pages of one add up to the whole list.
  std::vector<std::string> paged;
  for (uint32_t offset = 0; offset < 6; offset += 3)
    for (const std::string& name : AlbumNames(tunora_sim::CatalogAlbums(withCarol, {}, offset, 3).rows))
      paged.push_back(name);
  EXPECT_EQ(paged, AlbumNames(tunora_sim::CatalogAlbums(withCarol, {}, 0, 10).rows));
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(shared, {AlbumOrder::kByArtist, 0, 0, ""}, 0, 10).rows),
            (std::vector<std::string>{"Hits/Ann", "Hits/Bo", "Quiet/Bo"}));
  tunora_sim::AlbumQuery years{AlbumOrder::kByYear, 2000, 1970, ""};
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(shared, years, 0, 10).rows),
            (std::vector<std::string>{"Hits/Ann", "Quiet/Bo"}));
  tunora_sim::AlbumQuery pop{AlbumOrder::kByGenre, 0, 0, "Pop"};
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(withCarol, pop, 0, 10).rows),
            (std::vector<std::string>{"Diary/Carol", "Hits/Ann"}));
  EXPECT_EQ(tunora_sim::CatalogAlbums(shared, {AlbumOrder::kRandom, 0, 0, ""}, 0, 10).rows.size(), 3u);

  std::optional<tunora_sim::CatalogAlbum> hits = tunora_sim::CatalogFindAlbum(shared, "Hits", "Ann");
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->songs, 2u);
  EXPECT_EQ(hits->duration, 150u);
  EXPECT_EQ(hits->year, 2001u);
  EXPECT_EQ(tunora_sim::CatalogAlbumSongs(shared, "Hits", "Ann").size(), 2u);
  EXPECT_FALSE(tunora_sim::CatalogFindAlbum(shared, "Diary", "Carol"));
  EXPECT_TRUE(tunora_sim::CatalogAlbumSongs(shared, "Diary", "Carol").empty());
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbumsNamed(shared, "Hits")),
            (std::vector<std::string>{"Hits/Ann", "Hits/Bo"}));

  std::vector<std::string> artists;
  for (const tunora_sim::CatalogArtist& artist : tunora_sim::CatalogArtists(withCarol))
    artists.push_back(artist.name + ":" + std::to_string(artist.albums) + "/" + std::to_string(artist.songs));
  EXPECT_EQ(artists, (std::vector<std::string>{"Ann:1/2", "Bo:2/2", "Carol:1/1"}));
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogArtistAlbums(shared, "Bo")),
            (std::vector<std::string>{"Hits/Bo", "Quiet/Bo"}));
  EXPECT_FALSE(tunora_sim::CatalogFindArtist(shared, "Carol"));
  std::vector<std::string> genres;
  for (const tunora_sim::CatalogGenre& genre : tunora_sim::CatalogSongGenres(shared))
    genres.push_back(genre.name + ":" + std::to_string(genre.albums) + "/" + std::to_string(genre.songs));
  EXPECT_EQ(genres, (std::vector<std::string>{"Jazz:1/1", "Pop:1/2", "Rock:1/1"}));
  EXPECT_FALSE(tunora_sim::CatalogFindSong(shared, "carol", 1));
  EXPECT_TRUE(tunora_sim::CatalogFindSong(withCarol, "carol", 1));
}

}  // namespace
