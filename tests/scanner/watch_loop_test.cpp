// The scanner left running: inotify brings changes in, a request file
// starts a scan, the status file tells the front end, stop ends it.
#include "scanner/watch_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "memory_store.h"
#include "music_folder.h"
#include "sandbox.h"
#include "scanner/scan_status.h"

namespace tunora_test {
namespace {

class WatchLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    music_ = dir_ / "music";
    ASSERT_TRUE(Shell("cp -a " + Quoted(FixtureMusic()) + " " + Quoted(music_)));
    ASSERT_EQ(mkdir((dir_ / "status").c_str(), 0700), 0);
    musicFd_ = open(music_.c_str(), O_RDONLY | O_DIRECTORY);
    statusFd_ = open((dir_ / "status").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(musicFd_, 0);
    ASSERT_GE(statusFd_, 0);
  }

  void TearDown() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(musicFd_);
    close(statusFd_);
  }

  // The loop in a thread, its periodic rescan too rare to matter unless asked for.
  void Start(int intervalMs = 600000) {
    watch_.watch = true;
    watch_.statusFd = statusFd_;
    watch_.intervalMs = intervalMs;
    watch_.settleMs = 50;
    watch_.onScan = [this](const tunora_scanner::ScanSummary&, bool) {
      std::lock_guard<std::mutex> lock(mutex_);
      paths_.clear();
      for (const auto& entry : store_.songs) paths_.insert(entry.first);
      ++scans_;
      changed_.notify_all();
    };
    options_.stop = &stop_;
    thread_ = std::thread([this] { tunora_scanner::RunScans(musicFd_, store_, options_, watch_); });
    ASSERT_TRUE(WaitFor([](const std::set<std::string>& paths) { return paths.size() == 9; }));
  }

  // Waits (at most 20 s, a bound for a hung loop only) until the songs
  // known after a scan satisfy done.
  bool WaitFor(const std::function<bool(const std::set<std::string>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done(paths_); });
  }

  std::string Status() {
    std::ifstream file(dir_ / std::string("status/") + tunora_scanner::kStatusFile);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TempDir dir_;
  std::string music_;
  int musicFd_ = -1, statusFd_ = -1;
  MemoryStore store_;
  tunora_scanner::ScanOptions options_;
  tunora_scanner::WatchOptions watch_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> paths_;
  int scans_ = 0;
};

TEST_F(WatchLoop, FilesCopiedInAndRemovedAreSeenWithoutARestart) {
  Start();
  ASSERT_TRUE(Shell("cp " + Quoted(music_ + "/Opus/song.opus") + " " + Quoted(music_ + "/Opus/new.opus")));
  EXPECT_TRUE(WaitFor([](const std::set<std::string>& paths) { return paths.count("Opus/new.opus") == 1; }));
  ASSERT_TRUE(Shell("rm " + Quoted(music_ + "/Vorbis/song.ogg")));
  EXPECT_TRUE(
      WaitFor([](const std::set<std::string>& paths) { return paths.count("Vorbis/song.ogg") == 0; }));
  // A folder made while watching is watched in its turn.
  ASSERT_TRUE(Shell("mkdir " + Quoted(music_ + "/Later") + " && cp " + Quoted(music_ + "/Opus/song.opus") +
                    " " + Quoted(music_ + "/Later/a.opus")));
  EXPECT_TRUE(WaitFor([](const std::set<std::string>& paths) { return paths.count("Later/a.opus") == 1; }));
  ASSERT_TRUE(Shell("cp " + Quoted(music_ + "/Opus/song.opus") + " " + Quoted(music_ + "/Later/b.opus")));
  EXPECT_TRUE(WaitFor([](const std::set<std::string>& paths) { return paths.count("Later/b.opus") == 1; }));
}

TEST_F(WatchLoop, ARequestFileStartsAScanAndTheStatusTellsOfIt) {
  Start();
  std::string first = Status();
  EXPECT_NE(first.find("\"scanning\":false"), std::string::npos) << first;
  EXPECT_NE(first.find("\"count\":9"), std::string::npos) << first;
  EXPECT_NE(first.find("\"lastScan\":\"20"), std::string::npos) << first;
  struct stat status;
  ASSERT_EQ(stat((dir_ / std::string("status/") + tunora_scanner::kStatusFile).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777 & ~0640, 0u);

  int before;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    before = scans_;
  }
  std::string request = dir_ / std::string("status/") + tunora_scanner::kRequestFile;
  ASSERT_TRUE(Shell(": > " + Quoted(request)));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return scans_ > before; }));
  }
  EXPECT_NE(access(request.c_str(), F_OK), 0);
}

TEST_F(WatchLoop, WithoutInotifyThePeriodicRescanFindsChanges) {
  watch_.inotify = false;
  Start(100);
  ASSERT_TRUE(
      Shell("cp " + Quoted(music_ + "/Opus/song.opus") + " " + Quoted(music_ + "/Opus/periodic.opus")));
  EXPECT_TRUE(
      WaitFor([](const std::set<std::string>& paths) { return paths.count("Opus/periodic.opus") == 1; }));
}

// A store that looks at the status file each time the scan puts a song.
class WatchedStore : public MemoryStore {
 public:
  explicit WatchedStore(std::string statusFile) : statusFile_(std::move(statusFile)) {}
  void Put(const tunora_scanner::ScannedSong& song) override {
    std::ifstream file(statusFile_);
    std::stringstream text;
    text << file.rdbuf();
    seen.insert(text.str());
    MemoryStore::Put(song);
  }
  std::set<std::string> seen;

 private:
  std::string statusFile_;
};

TEST(WatchLoopProgress, ARunningScanShowsItsCountAsItGrows) {
  TempDir dir;
  std::string song = FixtureMusic() + "/Untagged Artist/Untagged Album/03 - Plain Title.mp3";
  ASSERT_EQ(mkdir((dir / "music").c_str(), 0755), 0);
  for (int i = 0; i < 600; ++i)
    ASSERT_EQ(link(song.c_str(), (dir / "music/" + std::to_string(i) + ".mp3").c_str()), 0);
  int musicFd = open((dir / "music").c_str(), O_RDONLY | O_DIRECTORY);
  int statusFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  WatchedStore store(dir / tunora_scanner::kStatusFile);
  tunora_scanner::WatchOptions watch;
  watch.statusFd = statusFd;
  watch.progressMs = 0;
  tunora_scanner::RunScans(musicFd, store, {}, watch);
  close(musicFd);
  close(statusFd);
  bool grown = false;
  for (const std::string& text : store.seen) {
    grown = grown || (text.find("\"scanning\":true") != std::string::npos &&
                      (text.find("\"count\":256") != std::string::npos ||
                       text.find("\"count\":512") != std::string::npos));
  }
  EXPECT_TRUE(grown);
  EXPECT_EQ(store.Count(), 600u);
}

}  // namespace
}  // namespace tunora_test
