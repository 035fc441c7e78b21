// What a scan reads from each format's tags, from a folder made by real
// encoders and tagged with mutagen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "memory_store.h"
#include "music_folder.h"
#include "scanner/scan.h"

namespace tunora_test {
namespace {

using tunora_scanner::ScannedSong;

class ScanTags : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fd = open(FixtureMusic().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    tunora_scanner::ScanOptions options;
    options.log = [](const std::string& line) { log_ += line + "\n"; };
    summary_ = tunora_scanner::Scan(fd, store_, options);
    close(fd);
  }
  static MemoryStore store_;
  static tunora_scanner::ScanSummary summary_;
  static std::string log_;
};
MemoryStore ScanTags::store_;
tunora_scanner::ScanSummary ScanTags::summary_;
std::string ScanTags::log_;

TEST_F(ScanTags, ReadsEveryFileOfTheFolder) {
  EXPECT_EQ(summary_.added, 9u) << log_;
  EXPECT_EQ(summary_.skipped, 0u) << log_;
  EXPECT_TRUE(summary_.complete);
  EXPECT_EQ(store_.Count(), 9u);
}

TEST_F(ScanTags, EachFormatWithItsAudioProperties) {
  struct Case {
    const char* path;
    const char* format;
    const char* codec;
    const char* contentType;
    uint32_t sampleRate;
  } cases[] = {
      {"Artist A/Album One/01 - Song.mp3", "mp3", "mp3", "audio/mpeg", 44100},
      {"Artist A/Album One/CD2/01 - Second Disc.flac", "flac", "flac", "audio/flac", 44100},
      {"Various/Comp/01 - Comp AAC.m4a", "m4a", "aac", "audio/mp4", 44100},
      {"Various/Comp/02 - Comp ALAC.alac.m4a", "m4a", "alac", "audio/mp4", 44100},
      {"Vorbis/song.ogg", "ogg", "vorbis", "audio/ogg", 44100},
      {"Opus/song.opus", "opus", "opus", "audio/ogg", 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(store_.songs.count(c.path), 1u);
    const ScannedSong& song = store_.At(c.path);
    EXPECT_EQ(song.suffix, c.format);
    EXPECT_EQ(song.codec, c.codec);
    EXPECT_EQ(song.contentType, c.contentType);
    EXPECT_EQ(song.sampleRate, c.sampleRate);
    EXPECT_EQ(song.channels, 2u);
    EXPECT_NEAR(song.durationMs, 2000, 120);
    EXPECT_GT(song.bitrate, 0u);
    EXPECT_GT(song.fileSize, 0);
    EXPECT_NE(song.inode, 0u);
    EXPECT_EQ(song.duration, 2u);
  }
}

TEST_F(ScanTags, Id3v2TagsOfTheFirstDisc) {
  const ScannedSong& song = store_.At("Artist A/Album One/01 - Song.mp3");
  EXPECT_EQ(song.title, "First Song");
  EXPECT_EQ(song.artist, "Singer");
  EXPECT_EQ(song.albumArtist, "Artist A");
  EXPECT_EQ(song.album, "Album One");
  EXPECT_EQ(song.composer, "Writer");
  EXPECT_EQ(song.genres, (std::vector<std::string>{"Rock", "Pop"}));
  EXPECT_EQ(song.genre, "Rock");
  EXPECT_EQ(song.year, 2001u);
  EXPECT_EQ(song.track, 1u);
  EXPECT_EQ(song.trackTotal, 10u);
  EXPECT_EQ(song.disc, 1u);
  EXPECT_EQ(song.discTotal, 2u);
  EXPECT_FALSE(song.compilation);
  EXPECT_EQ(song.lyrics, "line one\nline two");
  ASSERT_TRUE(song.replayGain.trackGain.has_value());
  EXPECT_DOUBLE_EQ(*song.replayGain.trackGain, -6.5);
  EXPECT_DOUBLE_EQ(song.replayGain.trackPeak.value_or(0), 0.988);
  EXPECT_TRUE(song.embeddedPicture);
  // The folder's picture, found whatever its case.
  EXPECT_EQ(song.folderPicture, "Artist A/Album One/Cover.JPG");
}

TEST_F(ScanTags, VorbisCommentsOfTheSecondDisc) {
  const ScannedSong& song = store_.At("Artist A/Album One/CD2/01 - Second Disc.flac");
  EXPECT_EQ(song.albumArtist, "Artist A");
  EXPECT_EQ(song.album, "Album One");
  EXPECT_EQ(song.disc, 2u);
  EXPECT_EQ(song.discTotal, 2u);
  EXPECT_EQ(song.track, 1u);
  EXPECT_EQ(song.trackTotal, 4u);
  EXPECT_EQ(song.genres, (std::vector<std::string>{"Jazz", "Blues"}));
  EXPECT_EQ(song.lyrics, "flac words");
  EXPECT_DOUBLE_EQ(song.replayGain.albumGain.value_or(0), -7.25);
  EXPECT_DOUBLE_EQ(song.replayGain.albumPeak.value_or(0), 1.0);
  EXPECT_FALSE(song.replayGain.trackGain.has_value());
  EXPECT_TRUE(song.embeddedPicture);
  EXPECT_EQ(song.folderPicture, "");
}

TEST_F(ScanTags, Mp4CompilationWithFreeFormReplayGain) {
  for (const char* path : {"Various/Comp/01 - Comp AAC.m4a", "Various/Comp/02 - Comp ALAC.alac.m4a"}) {
    SCOPED_TRACE(path);
    const ScannedSong& song = store_.At(path);
    EXPECT_TRUE(song.compilation);
    EXPECT_EQ(song.albumArtist, "");
    EXPECT_EQ(song.album, "Hits");
    EXPECT_EQ(song.track, 2u);
    EXPECT_EQ(song.trackTotal, 9u);
    EXPECT_EQ(song.disc, 1u);
    EXPECT_EQ(song.lyrics, "mp4 words");
    EXPECT_DOUBLE_EQ(song.replayGain.trackGain.value_or(0), -3.0);
    EXPECT_TRUE(song.embeddedPicture);
  }
}

TEST_F(ScanTags, OggCommentsComposedAndOpusGain) {
  const ScannedSong& ogg = store_.At("Vorbis/song.ogg");
  EXPECT_EQ(ogg.title, "Caf\xC3\xA9");  // written decomposed
  EXPECT_TRUE(ogg.compilation);
  EXPECT_EQ(ogg.track, 4u);
  EXPECT_EQ(ogg.trackTotal, 5u);
  EXPECT_FALSE(ogg.embeddedPicture);
  // R128 -10 dB (-2560/256) is ReplayGain -5 dB.
  EXPECT_DOUBLE_EQ(store_.At("Opus/song.opus").replayGain.trackGain.value_or(0), -5.0);
}

TEST_F(ScanTags, SynchronisedLyricsAsLrc) {
  const ScannedSong& song = store_.At("Lyrics/synced.mp3");
  EXPECT_EQ(song.syncedLyrics, "[00:01.00]first\n[01:01.50]second\n");
  EXPECT_EQ(song.lyrics, "");
  EXPECT_TRUE(song.compilation);  // TCMP
}

TEST_F(ScanTags, UntaggedFilesNamedByTheirPath) {
  struct Case {
    const char* path;
    const char* title;
    uint32_t track;
  } cases[] = {
      {"Untagged Artist/Untagged Album/03 - Plain Title.mp3", "Plain Title", 3},
      // A decomposed name on disk: the path stays as it is, the title is composed.
      {"Untagged Artist/Untagged Album/04 - Cafe\xCC\x81.mp3", "Caf\xC3\xA9", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(store_.songs.count(c.path), 1u);
    const ScannedSong& song = store_.At(c.path);
    EXPECT_EQ(song.title, c.title);
    EXPECT_EQ(song.track, c.track);
    EXPECT_EQ(song.artist, "Untagged Artist");
    EXPECT_EQ(song.album, "Untagged Album");
  }
}

}  // namespace
}  // namespace tunora_test
