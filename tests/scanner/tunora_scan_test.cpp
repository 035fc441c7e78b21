// tunora-scan as serve runs it: its lines, its exit codes, what it leaves
// in the appliance's music database, and a watching scanner's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tunora_sim/admin.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "music_folder.h"
#include "sandbox.h"

namespace tunora_test {
namespace {

std::string Read(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class TunoraScan : public ::testing::Test {
 protected:
  void SetUp() override {
    music_ = dir_ / "music";
    root_ = dir_ / "root";
    ASSERT_TRUE(Shell("cp -a " + Quoted(FixtureMusic()) + " " + Quoted(music_) + " && mkdir " +
                      Quoted(root_) + " && head -c 4096 /dev/urandom > " + Quoted(music_ + "/noise.mp3")));
  }

  // The exit status; out_ and err_ hold what it printed.
  int Run(const std::string& arguments) {
    int status = system((std::string(TUNORA_SCAN_PROGRAM) + " " + arguments + " > " + Quoted(dir_ / "out") +
                         " 2> " + Quoted(dir_ / "err"))
                            .c_str());
    out_ = Read(dir_ / "out");
    err_ = Read(dir_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Scan() { return Run("--root " + Quoted(root_) + " --music " + Quoted(music_)); }

  std::map<std::string, uint32_t> Ids() {
    tunora_sim::Initialize(root_);
    std::map<std::string, uint32_t> ids;
    for (const tunora_sim::ScannedFile& file : tunora_sim::ListScannedFiles(""))
      ids[file.relativePath] = file.id;
    return ids;
  }

  TempDir dir_;
  std::string music_, root_, out_, err_;
};

TEST_F(TunoraScan, ScansOnceThenOnlyWhatChanged) {
  ASSERT_EQ(Scan(), 0) << err_;
  EXPECT_TRUE(std::regex_match(out_, std::regex("scan: 9 files, 9 added, 0 updated, 0 removed, 1 skipped in "
                                                "[0-9.]+ s\n")))
      << out_;
  EXPECT_EQ(err_, "noise.mp3: not a music file this server reads\n");
  std::map<std::string, uint32_t> ids = Ids();
  ASSERT_EQ(ids.size(), 9u);

  // What the front end lists: whole paths, the compilation under its album artist.
  tunora_sim::CatalogPage<tunora_sim::CatalogSong> page =
      tunora_sim::CatalogSongsOf({}, tunora_sim::SongField::kAlbum, "Album One", "", 0, 10);
  ASSERT_EQ(page.rows.size(), 2u);
  const tunora_sim::CatalogSong& first = page.rows[0].disc == 1 ? page.rows[0] : page.rows[1];
  EXPECT_EQ(first.relativePath, "Artist A/Album One/01 - Song.mp3");
  EXPECT_EQ(first.folderPicture, music_ + "/Artist A/Album One/Cover.JPG");
  EXPECT_EQ(first.albumArtist, "Artist A");
  EXPECT_EQ(first.genres, (std::vector<std::string>{"Rock", "Pop"}));
  EXPECT_GT(first.mtimeNs, 0);

  ASSERT_EQ(Scan(), 0) << err_;
  EXPECT_EQ(out_.substr(0, out_.find(" in ")), "scan: 9 files, 0 added, 0 updated, 0 removed, 1 skipped");
  EXPECT_EQ(Ids(), ids);

  ASSERT_TRUE(Shell("touch -d '2020-01-01 00:00:01' " + Quoted(music_ + "/Opus/song.opus") + " && rm " +
                    Quoted(music_ + "/Vorbis/song.ogg")));
  ASSERT_EQ(Scan(), 0) << err_;
  EXPECT_EQ(out_.substr(0, out_.find(" in ")), "scan: 8 files, 0 added, 1 updated, 1 removed, 1 skipped");
  std::map<std::string, uint32_t> after = Ids();
  ids.erase("Vorbis/song.ogg");
  EXPECT_EQ(after, ids);
}

TEST_F(TunoraScan, ARootOrMusicFolderItCannotUseIsAFailure) {
  EXPECT_EQ(Run("--root " + Quoted(dir_ / "none") + " --music " + Quoted(music_)), 2);
  EXPECT_NE(err_.find("none"), std::string::npos);
  EXPECT_EQ(Run("--root " + Quoted(root_) + " --music " + Quoted(dir_ / "none")), 2);
  EXPECT_EQ(Run("--root " + Quoted(root_)), 2);
  EXPECT_EQ(out_, "");
}

TEST_F(TunoraScan, AWatchingScannerTakesRequestsAndEndsOnSigterm) {
  std::string status = dir_ / "status";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    execl("/bin/sh", "sh", "-c",
          (std::string("exec ") + TUNORA_SCAN_PROGRAM + " --watch --root " + Quoted(root_) + " --music " +
           Quoted(music_) + " --status-dir " + Quoted(status) + " 2>/dev/null")
              .c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  auto waitFor = [](const std::function<bool()>& done) {
    // A bound for a scanner that hangs, not a measure of its speed.
    for (int i = 0; i < 400; ++i, usleep(50000)) {
      if (done()) return true;
    }
    return false;
  };
  std::string statusFile = status + "/scan-status.json";
  EXPECT_TRUE(waitFor([&] { return Read(statusFile).find("\"scanning\":false") != std::string::npos; }));
  EXPECT_NE(Read(statusFile).find("\"count\":9"), std::string::npos) << Read(statusFile);
  struct stat folder;
  ASSERT_EQ(stat(status.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0027, 0u);

  ASSERT_TRUE(Shell(": > " + Quoted(status + "/scan-request")));
  EXPECT_TRUE(waitFor([&] { return access((status + "/scan-request").c_str(), F_OK) != 0; }));

  ASSERT_EQ(kill(child, SIGTERM), 0);
  int code = -1;
  EXPECT_TRUE(waitFor([&] { return waitpid(child, &code, WNOHANG) == child; }));
  if (code == -1) {
    kill(child, SIGKILL);
    waitpid(child, &code, 0);
  }
  EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << code;
  EXPECT_EQ(Read(dir_ / "out").substr(0, 43), "scan: 9 files, 9 added, 0 updated, 0 remove");
}

}  // namespace
}  // namespace tunora_test
