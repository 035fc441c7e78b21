// The catalogue's pages on the stand-in: a database from before its columns
// is brought up to date with its songs kept, and a removed user's songs
// leave every list, count and search.
#include <sqlite3.h>

#include <algorithm>

#include <filesystem>

#include "sim_fixture.h"

namespace {

class Catalog : public SimTest {};

std::vector<std::string> Titles(const std::vector<tunora_sim::ListedSong>& songs) {
  std::vector<std::string> titles;
  for (const tunora_sim::ListedSong& song : songs) titles.push_back(song.title);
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

// Writes the old table by hand and only then calls Initialize, so that the start finds songs
// stored without the newer columns and has to fill those in.
TEST(CatalogUpgrade, AnOlderDatabaseGainsTheCatalogueWithItsSongs) {
  tunora_test::TempDir dir;
  std::string root = dir / "root";
  // SQLite creates the database file but not the folders above it.
  std::filesystem::create_directories(root + "/music/shared/Live");
  // The songs table as it was before the catalogue's columns.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root + "/appliance.db").c_str(), &db), SQLITE_OK);
  const char* old = R"sql(
    CREATE TABLE songs(
      library TEXT NOT NULL, id INTEGER NOT NULL, path TEXT NOT NULL, title TEXT NOT NULL,
      artist TEXT NOT NULL, album TEXT NOT NULL, genre TEXT NOT NULL, composer TEXT NOT NULL DEFAULT '',
      duration INTEGER NOT NULL, track INTEGER NOT NULL, year INTEGER NOT NULL, bitrate INTEGER NOT NULL,
      sample_rate INTEGER NOT NULL, file_size INTEGER NOT NULL, PRIMARY KEY(library, id));
    INSERT INTO songs VALUES('', 1, ':root:/music/shared/Live/a.mp3', 'Été', 'Zoë', 'Live', '', '', 1, 2, 0, 0, 0, 0);
    INSERT INTO songs VALUES('', 2, ':root:/music/shared/Live/b.mp3', 'Autumn', 'Zoë', 'Live', '', '', 1, 1, 0, 0, 0, 0);
    INSERT INTO songs VALUES('', 3, ':root:/music/shared/c.mp3', 'Winter', 'Ann', 'Cold', '', '', 1, 0, 0, 0, 0, 0);
    UPDATE songs SET path = replace(path, ':root:', ?);)sql";
  std::string sql = old;
  // sqlite3_exec binds no parameters, so the only question mark in the text, the one in the
  // UPDATE, is replaced by the quoted root. SQLite then puts that root in place of ":root:" in all
  // three paths.
  sql.replace(sql.find("?"), 1, "'" + root + "'");
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  tunora_sim::Initialize(root);
  tunora_sim::CatalogScope shared;
  tunora_sim::CatalogPage<tunora_sim::ListedSong> all = tunora_sim::CatalogSongs(shared, 0, 10);
  EXPECT_EQ(all.total, 3u);
  // The order is by the bytes of the title and not by id: "É" begins with 0xC3 in UTF-8, above
  // every ASCII letter, so "Été" comes after "Winter".
  EXPECT_EQ(Titles(all.rows), (std::vector<std::string>{"Autumn", "Winter", "Été"}));
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows),
            (std::vector<std::string>{"Ann:1", "Zoë:2"}));
  // Folders are named relative to music/shared. c.mp3 lies directly in it and so belongs to the
  // group with the empty name.
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kFolder, 0, 10).rows),
            (std::vector<std::string>{":1", "Live:2"}));
  // Unlike the sort order, the search ignores case and accents, so "ETE" finds "Été".
  EXPECT_EQ(Titles(tunora_sim::SearchCatalog(shared, "ETE", 10).songs), (std::vector<std::string>{"Été"}));
  // New songs are counted on top of the upgraded ones.
  tunora_sim::SongSpec song;
  song.path = root + "/music/shared/Live/d.mp3";
  song.title = "Spring";
  song.artist = "Zoë";
  tunora_sim::AddSong(song);
  EXPECT_EQ(Values(tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows),
            (std::vector<std::string>{"Ann:1", "Zoë:3"}));
  // The total counts the whole list and not the page: one row is asked for and 4 is still
  // reported.
  EXPECT_EQ(tunora_sim::CatalogSongs(shared, 0, 1).total, 4u);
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
  // Shared beginnings, repeated titles, an empty title and accented letters are the places where a
  // page boundary could repeat or drop a song.
  for (const char* title :
       {"Abc", "Abcd", "Abc 2", "Ab", "", "Zed", "Abc", "Été", "Étés", "Ab", "Abz", "B"}) {
    tunora_sim::SongSpec song;
    // The size is read before the song is appended, so songs 0, 3, 6 and 9 go to dora, namely
    // "Abc", "Ab", "Abc" and "Ab", and the other eight to the shared library.
    song.owner = songs.size() % 3 == 0 ? "dora" : "";
    song.path = Path("song.mp3");
    song.title = title;
    songs.push_back(song);
  }
  tunora_sim::AddSongs(songs);
  for (const tunora_sim::CatalogScope& scope :
       {tunora_sim::CatalogScope{}, tunora_sim::CatalogScope{"dora"}}) {
    tunora_sim::CatalogPage<tunora_sim::ListedSong> whole = tunora_sim::CatalogSongs(scope, 0, 100);
    // A limit of 100 is far above the number of songs, so this page is the complete list that the
    // small pages are measured against.
    ASSERT_EQ(whole.rows.size(), whole.total);
    std::vector<std::string> titles = Titles(whole.rows);
    // Compares bytes, which puts the empty title first and the accented ones last.
    ASSERT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    for (uint32_t limit = 1; limit <= 5; ++limit) {
      std::vector<std::string> joined;
      // The bound includes the total itself. With 8 songs and pages of 4 the offsets are 0, 4 and
      // 8, and the page at 8 must add nothing while still reporting the full total.
      for (uint32_t offset = 0; offset <= whole.total; offset += limit) {
        tunora_sim::CatalogPage<tunora_sim::ListedSong> page = tunora_sim::CatalogSongs(scope, offset, limit);
        EXPECT_EQ(page.total, whole.total);
        for (const tunora_sim::ListedSong& song : page.rows) joined.push_back(song.title);
      }
      // Comparing the joined pages in order catches a song that is skipped, repeated or moved at a
      // boundary. Equal titles cannot be told apart here.
      EXPECT_EQ(joined, titles) << "pages of " << limit << " for '" << scope.personalOwner << "'";
    }
  }
}

}  // namespace
