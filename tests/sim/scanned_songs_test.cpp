// Songs a scan of a music folder writes: known by their path below the
// music folder, with their ids kept across a rescan, and grouped into
// albums by album artist (a compilation and the discs of an album each one
// album) in every list the front end reads.
#include <sqlite3.h>

#include <filesystem>

#include "album_songs.h"
#include "platform/music_library.h"
#include "sim_fixture.h"

namespace {

class ScannedSongs : public SimTest {
 protected:
  tunora_sim::SongSpec Scanned(const std::string& relativePath, const std::string& title) {
    tunora_sim::SongSpec song;
    song.path = Path("music/" + relativePath);
    song.relativePath = relativePath;
    song.title = title;
    song.artist = "Ann";
    song.album = "Alpha";
    return song;
  }
};

std::vector<std::string> AlbumNames(const std::vector<tunora_sim::CatalogAlbum>& albums) {
  std::vector<std::string> names;
  for (const tunora_sim::CatalogAlbum& album : albums)
    names.push_back(album.name + "/" + album.artist + ":" + std::to_string(album.songs));
  return names;
}

std::vector<std::string> SongsOf(const std::vector<tunora_sim::CatalogSong>& songs) {
  std::vector<std::string> lines;
  for (const tunora_sim::CatalogSong& song : songs)
    lines.push_back(std::to_string(song.disc) + "." + std::to_string(song.track) + " " + song.title + " by " +
                    song.artist);
  return lines;
}

TEST_F(ScannedSongs, EveryFieldIsKeptAsWritten) {
  tunora_sim::SongSpec song = Scanned("Rock/Alpha/01 One.FLAC", "One");
  song.albumArtist = "The Ann Band";
  song.genres = {"Rock", "Blues"};
  song.track = 1;
  song.trackTotal = 9;
  song.disc = 2;
  song.discTotal = 3;
  song.year = 1999;
  song.composer = "Cy";
  song.lyrics = "la la";
  song.syncedLyrics = "[00:01.00]la";
  song.replayGain.trackGain = -6.5;
  song.replayGain.albumPeak = 0.98;
  song.contentType = "audio/flac";
  song.durationMs = 61400;
  song.bitrate = 900;
  song.sampleRate = 44100;
  song.channels = 2;
  song.fileSize = 12345;
  song.mtimeNs = 1700000000123456789;
  song.embeddedPicture = true;
  song.folderPicture = Path("music/Rock/Alpha/cover.jpg");
  uint32_t id = tunora_sim::UpsertScannedSong(song);

  std::optional<tunora_sim::CatalogSong> read = tunora_sim::CatalogFindSong({}, "", id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->albumArtist, "The Ann Band");
  EXPECT_EQ(read->genre, "Rock");
  EXPECT_EQ(read->genres, (std::vector<std::string>{"Rock", "Blues"}));
  EXPECT_EQ(std::vector<uint32_t>({read->track, read->trackTotal, read->disc, read->discTotal, read->year}),
            std::vector<uint32_t>({1, 9, 2, 3, 1999}));
  EXPECT_EQ(read->lyrics, "la la");
  EXPECT_EQ(read->syncedLyrics, "[00:01.00]la");
  EXPECT_EQ(read->replayGain.trackGain, -6.5);
  EXPECT_FALSE(read->replayGain.trackPeak);
  EXPECT_FALSE(read->replayGain.albumGain);
  EXPECT_EQ(read->replayGain.albumPeak, 0.98);
  EXPECT_EQ(read->suffix, "flac");  // from the file name, lower case
  EXPECT_EQ(read->contentType, "audio/flac");
  EXPECT_EQ(read->durationMs, 61400u);
  EXPECT_EQ(read->duration, 61u);
  EXPECT_EQ(std::vector<uint32_t>({read->bitrate, read->sampleRate, read->channels}),
            std::vector<uint32_t>({900, 44100, 2}));
  EXPECT_EQ(read->fileSize, 12345);
  EXPECT_EQ(read->mtimeNs, 1700000000123456789);
  EXPECT_EQ(read->added, 1700000000);
  EXPECT_EQ(read->relativePath, "Rock/Alpha/01 One.FLAC");
  EXPECT_EQ(read->folder, "Rock/Alpha");
  EXPECT_TRUE(read->embeddedPicture);
  EXPECT_EQ(read->folderPicture, Path("music/Rock/Alpha/cover.jpg"));
  EXPECT_EQ(tunora_sim::ListSongs("").at(0).genres, (std::vector<std::string>{"Rock", "Blues"}));
}

TEST_F(ScannedSongs, ARescanKeepsIdsAndRemovedIdsAreNotGivenAgain) {
  tunora_sim::ScanWrite first =
      tunora_sim::UpsertScannedSongs({Scanned("a.mp3", "A"), Scanned("b.mp3", "B"), Scanned("c.mp3", "C")});
  ASSERT_EQ(first.ids.size(), 3u);
  EXPECT_EQ(first.added, 3u);
  tunora_sim::SongSpec changed = Scanned("b.mp3", "B again");
  changed.artist = "Bo";
  changed.fileSize = 99;
  changed.mtimeNs = 5;
  tunora_sim::ScanWrite second = tunora_sim::UpsertScannedSongs({changed, Scanned("d.mp3", "D")});
  EXPECT_EQ(second.updated, 1u);
  EXPECT_EQ(second.added, 1u);
  EXPECT_EQ(second.ids.at(0), first.ids[1]);

  std::vector<tunora_sim::ScannedFile> files = tunora_sim::ListScannedFiles("");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[1].relativePath, "b.mp3");
  EXPECT_EQ(files[1].id, first.ids[1]);
  EXPECT_EQ(files[1].fileSize, 99);
  EXPECT_EQ(files[1].mtimeNs, 5);
  // The change reached every list: the old artist and title are gone.
  tunora_sim::CatalogScope shared;
  std::vector<std::string> artists;
  for (const tunora_sim::CatalogArtist& artist : tunora_sim::CatalogArtists(shared))
    artists.push_back(artist.name + ":" + std::to_string(artist.songs));
  EXPECT_EQ(artists, (std::vector<std::string>{"Ann:3", "Bo:1"}));
  EXPECT_EQ(tunora_sim::SearchCatalog(shared, "B again", 10).songs.size(), 1u);
  EXPECT_EQ(tunora_sim::CatalogSongs(shared, 0, 10).total, 4u);

  // Songs not from a scan stay whatever a scan removes.
  tunora_sim::SongSpec demo;
  demo.path = Path("demo.mp3");
  demo.title = "Demo";
  uint32_t demoId = tunora_sim::AddSong(demo);
  EXPECT_EQ(tunora_sim::RemoveScannedSongsNotIn("", {"a.mp3", "b.mp3"}), 2u);
  EXPECT_EQ(tunora_sim::RemoveScannedSongs("", {"b.mp3", "nothing.mp3"}), 1u);
  EXPECT_TRUE(tunora_sim::CatalogFindSong(shared, "", demoId));
  EXPECT_FALSE(tunora_sim::FindScannedFile("", "b.mp3"));
  ASSERT_TRUE(tunora_sim::FindScannedFile("", "a.mp3"));
  EXPECT_EQ(tunora_sim::CatalogSongs(shared, 0, 10).total, 2u);
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(shared, {}, 0, 10).rows),
            (std::vector<std::string>{"/:1", "Alpha/Ann:1"}));
  EXPECT_TRUE(tunora_sim::SearchCatalog(shared, "B again", 10).songs.empty());
  // d.mp3 had the highest id; the next song does not take it again.
  uint32_t next = tunora_sim::UpsertScannedSong(Scanned("e.mp3", "E"));
  EXPECT_GT(next, second.ids.at(1));
}

TEST_F(ScannedSongs, ABatchWithABadSongWritesNothing) {
  tunora_sim::SongSpec noPath = Scanned("", "No path");
  EXPECT_THROW(tunora_sim::UpsertScannedSongs({Scanned("a.mp3", "A"), noPath}), std::runtime_error);
  tunora_sim::SongSpec stranger = Scanned("b.mp3", "B");
  stranger.owner = "nobody";
  EXPECT_THROW(tunora_sim::UpsertScannedSongs({Scanned("a.mp3", "A"), stranger}), std::runtime_error);
  EXPECT_TRUE(tunora_sim::ListScannedFiles("").empty());
  EXPECT_EQ(tunora_sim::CatalogSongs({}, 0, 10).total, 0u);
}

TEST_F(ScannedSongs, AlbumsAreByAlbumArtistWithCompilationsAndDiscsWhole) {
  std::vector<tunora_sim::SongSpec> specs = tunora_test::ScannedAlbumSongs(
      Path("music"), {
                         // A compilation without an album artist: one album by Various Artists.
                         {"Hits/1.mp3", "Sun", "Ann", "Hits", "", true, 1, 0, 1},
                         {"Hits/2.mp3", "Rain", "Bo", "Hits", "", true, 1, 0, 2},
                         // Two discs of one album, a guest on one track.
                         {"Big/2-1.mp3", "Third", "Cy", "Big", "Cy", false, 2, 0, 1},
                         {"Big/1-2.mp3", "Second", "Cy feat. Ann", "Big", "Cy", false, 1, 0, 2},
                         {"Big/1-1.mp3", "First", "Cy", "Big", "Cy", false, 1, 0, 1},
                         // Plain songs: the album is by the track artist.
                         {"Bo/Solo.mp3", "Alone", "Bo", "Solo", "", false, 0, 0, 1},
                     });
  tunora_sim::UpsertScannedSongs(specs);
  tunora_sim::CatalogScope shared;
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbums(shared, {}, 0, 10).rows),
            (std::vector<std::string>{"Big/Cy:3", "Hits/Various Artists:2", "Solo/Bo:1"}));
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogAlbumsNamed(shared, "Hits")),
            (std::vector<std::string>{"Hits/Various Artists:2"}));
  // An album's songs by disc, then track; each keeps its own artist.
  EXPECT_EQ(SongsOf(tunora_sim::CatalogAlbumSongs(shared, "Big", "Cy")),
            (std::vector<std::string>{"1.1 First by Cy", "1.2 Second by Cy feat. Ann", "2.1 Third by Cy"}));
  EXPECT_EQ(SongsOf(tunora_sim::CatalogSongsOf(shared, tunora_sim::SongField::kAlbum, "Big", "", 0, 10).rows),
            SongsOf(tunora_sim::CatalogAlbumSongs(shared, "Big", "Cy")));
  // Artists are the albums' artists, with their songs and albums.
  std::vector<std::string> artists;
  for (const tunora_sim::CatalogArtist& artist : tunora_sim::CatalogArtists(shared))
    artists.push_back(artist.name + ":" + std::to_string(artist.albums) + "/" + std::to_string(artist.songs));
  EXPECT_EQ(artists, (std::vector<std::string>{"Bo:1/1", "Cy:1/3", "Various Artists:1/2"}));
  std::vector<std::string> groups;
  for (const tunora_sim::SongGroup& group :
       tunora_sim::CatalogGroups(shared, tunora_sim::SongField::kArtist, 0, 10).rows)
    groups.push_back(group.value + ":" + std::to_string(group.count));
  EXPECT_EQ(groups, (std::vector<std::string>{"Bo:1", "Cy:3", "Various Artists:2"}));
  EXPECT_EQ(
      SongsOf(tunora_sim::CatalogSongsOf(shared, tunora_sim::SongField::kArtist, "Various Artists", "", 0, 10)
                  .rows),
      (std::vector<std::string>{"1.1 Sun by Ann", "1.2 Rain by Bo"}));
  EXPECT_EQ(AlbumNames(tunora_sim::CatalogArtistAlbums(shared, "Bo")),
            (std::vector<std::string>{"Solo/Bo:1"}));
  // Search finds songs by their track artist and artists by album artist.
  tunora_sim::CatalogMatches found = tunora_sim::SearchCatalog(shared, "various", 10);
  ASSERT_EQ(found.artists.size(), 1u);
  EXPECT_EQ(found.artists[0].value, "Various Artists");
  EXPECT_EQ(found.artists[0].count, 2u);
  EXPECT_EQ(tunora_sim::SearchCatalog(shared, "feat", 10).songs.size(), 1u);
  // The platform's lookup sees scanned songs as it sees any other.
  _PLAYLIST_REC* list = nullptr;
  std::optional<tunora_sim::ScannedFile> sun = tunora_sim::FindScannedFile("", "Hits/1.mp3");
  ASSERT_TRUE(sun);
  ASSERT_EQ(VANOMusicListGetByID("actual_shared", 0, &list, std::to_string(sun->id).c_str()), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->szTitle, "Sun");
  EXPECT_EQ(std::string(list->szPath), Path("music/Hits/1.mp3"));
  VANOPlaylistRecFree(list);
}

}  // namespace
