// How a scan walks a folder: what it skips, what a rescan reads again, and
// that the folder is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <tuple>

#include "memory_store.h"
#include "music_folder.h"
#include "sandbox.h"
#include "scanner/scan.h"
#include "scanner/tag_reader.h"

namespace tunora_test {
namespace {

using tunora_scanner::ScanSummary;

// Names, modes, sizes, access and modification times of every entry.
std::map<std::string, std::tuple<mode_t, off_t, int64_t, int64_t>> Snapshot(const std::string& top) {
  std::map<std::string, std::tuple<mode_t, off_t, int64_t, int64_t>> entries;
  std::string list = top + ".list";
  EXPECT_TRUE(Shell("cd " + Quoted(top) + " && find . -print0 > " + Quoted(list)));
  std::string names;
  FILE* file = fopen(list.c_str(), "r");
  for (int c; (c = fgetc(file)) != EOF;) names += static_cast<char>(c);
  fclose(file);
  unlink(list.c_str());
  for (size_t at = 0; at < names.size();) {
    size_t end = names.find('\0', at);
    std::string name = names.substr(at, end - at);
    struct stat status;
    EXPECT_EQ(lstat((top + "/" + name).c_str(), &status), 0) << name;
    entries[name] = {status.st_mode, status.st_size,
                     status.st_atim.tv_sec * 1000000000LL + status.st_atim.tv_nsec,
                     status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
    at = end + 1;
  }
  return entries;
}

class ScanWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    music_ = dir_ / "music";
    ASSERT_TRUE(Shell("cp -a " + Quoted(FixtureMusic()) + " " + Quoted(music_)));
  }

  ScanSummary Run(bool full = false, const std::atomic<bool>* stop = nullptr) {
    int fd = open(music_.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
    tunora_scanner::ScanOptions options;
    options.full = full;
    options.stop = stop;
    log_.clear();
    options.log = [this](const std::string& line) { log_ += line + "\n"; };
    ScanSummary summary = tunora_scanner::Scan(fd, store_, options);
    close(fd);
    return summary;
  }

  size_t LogLines(const std::string& text) const {
    size_t count = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++count;
    return count;
  }

  TempDir dir_;
  std::string music_;
  MemoryStore store_;
  std::string log_;
};

TEST_F(ScanWalk, RescanOfAnUnchangedFolderReadsNothing) {
  ScanSummary first = Run();
  ASSERT_EQ(first.added, 9u);
  std::map<std::string, uint32_t> ids;
  for (const auto& entry : store_.songs) ids[entry.first] = entry.second.id;

  ScanSummary second = Run();
  EXPECT_EQ(second.files, 9u);
  EXPECT_EQ(second.added + second.updated + second.removed + second.skipped, 0u) << log_;
  EXPECT_EQ(store_.puts, 0u);
  for (const auto& entry : store_.songs) EXPECT_EQ(entry.second.id, ids[entry.first]);

  // A full scan reads every file again, each keeping its id.
  ScanSummary full = Run(true);
  EXPECT_EQ(full.updated, 9u);
  EXPECT_EQ(full.added, 0u);
  for (const auto& entry : store_.songs) EXPECT_EQ(entry.second.id, ids[entry.first]);
}

TEST_F(ScanWalk, FileAddedChangedAndRemoved) {
  Run();
  const std::string changed = "Artist A/Album One/01 - Song.mp3";
  uint32_t changedId = store_.songs.at(changed).id;
  ASSERT_TRUE(
      Shell("cd " + Quoted(music_) + " && cp 'Opus/song.opus' 'Opus/copy.opus' && rm 'Vorbis/song.ogg'"));
  // The same size and a new time is a change too.
  ASSERT_TRUE(Shell("touch -d '2020-01-01 00:00:01' " + Quoted(music_ + "/" + changed)));

  ScanSummary summary = Run();
  EXPECT_EQ(summary.added, 1u);
  EXPECT_EQ(summary.updated, 1u);
  EXPECT_EQ(summary.removed, 1u);
  EXPECT_EQ(summary.files, 9u);
  EXPECT_EQ(store_.songs.count("Vorbis/song.ogg"), 0u);
  ASSERT_EQ(store_.songs.count("Opus/copy.opus"), 1u);
  EXPECT_EQ(store_.At("Opus/copy.opus").title, "Opus Song");
  EXPECT_EQ(store_.songs.at(changed).id, changedId);
  EXPECT_EQ(store_.At(changed).title, "First Song");
}

TEST_F(ScanWalk, TheFolderIsLeftAsItWas) {
  auto before = Snapshot(music_);
  Run();
  Run(true);
  EXPECT_EQ(Snapshot(music_), before);
}

TEST_F(ScanWalk, FilesThatAreNoMusicAreSkippedOnceEach) {
  const std::string bad = music_ + "/bad";
  const std::string good = Quoted(music_ + "/Opus/song.opus");
  ASSERT_EQ(mkdir(bad.c_str(), 0755), 0);
  ASSERT_TRUE(Shell("cd " + Quoted(bad) + " && : > empty.mp3 && head -c 8192 /dev/urandom > random.mp3" +
                    " && head -c 60 " + Quoted(music_ + "/Artist A/Album One/CD2/01 - Second Disc.flac") +
                    " > cut.flac && mkfifo fifo.mp3 && ln -s loop loop && ln -s /etc/passwd out.mp3" +
                    " && ln -s /etc outside && ln -s ../Opus inside && ln -s ../Opus/song.opus inside.opus" +
                    " && cp " + good + " \"$(printf 'bad\\377name.opus')\" && echo notes > notes.txt"));
  ScanSummary summary = Run();
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"bad/empty.mp3", "not a music file"},    {"bad/random.mp3", "not a music file"},
      {"bad/cut.flac", "damaged or cut short"}, {"bad/fifo.mp3", "not a regular file"},
      {"bad/loop", "a symbolic link"},          {"bad/out.mp3", "a symbolic link"},
      {"bad/outside", "a symbolic link"},       {"bad/inside", "a symbolic link"},
      {"bad/inside.opus", "a symbolic link"},   {"bad/bad\\xFFname.opus", "name is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogLines(std::string(c.name) + ": "), 1u) << log_;
    EXPECT_NE(log_.find(std::string(c.name) + ": " + c.why), std::string::npos) << log_;
  }
  EXPECT_EQ(summary.skipped, 10u) << log_;
  EXPECT_EQ(LogLines("notes.txt"), 0u);
  EXPECT_EQ(summary.added, 9u);
  EXPECT_TRUE(summary.complete);
}

TEST_F(ScanWalk, ManyFilesInOneFolderAndFortyFoldersDeep) {
  std::string wide = music_ + "/wide";
  ASSERT_EQ(mkdir(wide.c_str(), 0755), 0);
  std::string song = music_ + "/Untagged Artist/Untagged Album/03 - Plain Title.mp3";
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(link(song.c_str(), (wide + "/" + std::to_string(i) + ".mp3").c_str()), 0);
  std::string deep = music_;
  for (int i = 0; i < 40; ++i) {
    deep += "/d" + std::to_string(i);
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(link(song.c_str(), (deep + "/deep.mp3").c_str()), 0);

  ScanSummary summary = Run();
  EXPECT_EQ(summary.added, 9u + 10000u + 1u) << log_;
  EXPECT_EQ(summary.skipped, 0u);
  std::string deepPath = deep.substr(music_.size() + 1) + "/deep.mp3";
  ASSERT_EQ(store_.songs.count(deepPath), 1u);
  EXPECT_EQ(store_.At(deepPath).album, "d39");
  EXPECT_GT(store_.flushes, 10000u / tunora_scanner::kBatchSize);
}

TEST_F(ScanWalk, AFileThatChangesWhileItIsReadIsReadAgainNextTime) {
  const std::string path = "Opus/song.opus";
  Run();
  uint32_t id = store_.songs.at(path).id;
  ASSERT_TRUE(Shell("touch -d '2020-01-01 00:00:01' " + Quoted(music_ + "/" + path)));

  // A writer appends to the file while the scan reads its tags.
  int fd = open(music_.c_str(), O_RDONLY | O_DIRECTORY);
  tunora_scanner::ScanOptions options;
  options.log = [this](const std::string& line) { log_ += line + "\n"; };
  options.readTags = [this, &path](int songFd, tunora_scanner::ScannedSong& song, std::string& why) {
    bool read = tunora_scanner::ReadTags(songFd, song, why);
    if (song.relativePath == path) {
      EXPECT_TRUE(Shell("printf x >> " + Quoted(music_ + "/" + path)));
    }
    return read;
  };
  ScanSummary during = tunora_scanner::Scan(fd, store_, options);
  close(fd);
  EXPECT_EQ(during.updated, 0u);
  EXPECT_EQ(during.skipped, 1u);
  EXPECT_EQ(during.removed, 0u);
  EXPECT_NE(log_.find(path + ": changed while it was read"), std::string::npos) << log_;
  // The record of before stays, and its stamp is not the file's.
  ASSERT_EQ(store_.songs.count(path), 1u);
  struct stat now;
  ASSERT_EQ(stat((music_ + "/" + path).c_str(), &now), 0);
  EXPECT_NE(store_.At(path).fileSize, now.st_size);

  ScanSummary next = Run();
  EXPECT_EQ(next.updated, 1u);
  EXPECT_EQ(store_.At(path).fileSize, now.st_size);
  EXPECT_EQ(store_.songs.at(path).id, id);
}

TEST_F(ScanWalk, AStoppedScanRemovesNothing) {
  Run();
  ASSERT_TRUE(Shell("rm " + Quoted(music_ + "/Vorbis/song.ogg")));
  std::atomic<bool> stop{true};
  ScanSummary summary = Run(false, &stop);
  EXPECT_FALSE(summary.complete);
  EXPECT_EQ(summary.removed, 0u);
  EXPECT_EQ(store_.songs.count("Vorbis/song.ogg"), 1u);
}

}  // namespace
}  // namespace tunora_test
