/*
 * Builds a throwaway appliance for a demo run. A new directory under /tmp becomes the simulator
 * root, the admin functions fill it, and the caller's DemoAppliance receives a login, a queue and
 * an MPEG file drawn from the seeded songs. SeedDemoAppliance checks that the admin functions are
 * bound before Seed calls them. Seed's steps depend on their order: root, Initialize, SeedDemo,
 * the music link, and only then the song listings. Helpers throw std::runtime_error, and
 * SeedDemoAppliance turns that into a failed Report.
 */
#include "tools/demo_appliance.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

// The demo appliance exists on the stand-in platform only. Its admin
// interface is bound weakly, so that the tool also links and runs on an
// appliance's own platform libraries, where just the demo is unavailable.
namespace tunora_sim {
void Initialize(const std::string& root) __attribute__((weak));
void SeedDemo() __attribute__((weak));
std::vector<UserInfo> ListUsers() __attribute__((weak));
std::vector<SongSpec> ListSongs(const std::string& owner) __attribute__((weak));
}  // namespace tunora_sim

namespace tunora_tool {
namespace {

// A weak function that no loaded library defines has a null address. All four are compared before
// the first call, since calling an unbound one would crash.
bool HasAdminInterface() {
  return tunora_sim::Initialize != nullptr && tunora_sim::SeedDemo != nullptr &&
         tunora_sim::ListUsers != nullptr && tunora_sim::ListSongs != nullptr;
}

// The demo user, as the stand-in seeds it.
constexpr char kDemoUser[] = "alice";
constexpr char kDemoPassword[] = "alice-demo";
// The appliance's link to its shared music folder.
constexpr char kSharedMusicLink[] = "/var/services/music";

bool StartsWithTag(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char head[3] = {};
  // A file shorter than three bytes gives a short fread, so it counts as untagged before head is
  // compared.
  bool tagged =
      fread(head, 1, sizeof head, file) == sizeof head && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
  fclose(file);
  return tagged;
}

// The appliance links its shared music folder; the private /var is empty.
void LinkSharedMusic(const std::string& root) {
  // symlink does not replace an existing name, so a second seeding that sees the same
  // /var/services throws here instead of moving the link.
  std::string folder = root + "/music/shared";
  if (symlink(folder.c_str(), kSharedMusicLink) != 0)
    throw std::runtime_error(std::string("cannot link ") + kSharedMusicLink + " to " + folder);
}

// For "Road trip" and 1 this gives PLSID, Road trip, 0, yes, 0, 0 and 1, joined by the separator.
// The name goes in unescaped, so a name containing the separator would add fields.
std::string PlaylistEntryId(const std::string& name, int position) {
  const std::string sep = "_VANOPLSSPTR_";
  // A personal playlist kept by name: number 0, "yes", the entry's position.
  return "PLSID" + sep + name + sep + "0" + sep + "yes" + sep + "0" + sep + "0" + sep +
         std::to_string(position);
}

void Describe(Report& report, const DemoAppliance& appliance, const std::vector<tunora_sim::SongSpec>& shared,
              const std::vector<tunora_sim::SongSpec>& personal) {
  report.Line("simulator root: " + appliance.root + " (in the private /tmp)");
  for (const tunora_sim::UserInfo& user : tunora_sim::ListUsers()) {
    std::string about = user.spec.administrator ? "administrator" : "user";
    if (user.spec.personalLibrary) about += ", personal library";
    report.Line("user " + user.spec.name + " (uid " + std::to_string(user.uid) + "): " + about);
  }
  report.Line("shared library: " + std::to_string(shared.size()) + " songs; " + appliance.user +
              "'s personal library: " + std::to_string(personal.size()) + " songs");
  report.Line(std::string(kSharedMusicLink) + " -> " + appliance.root + "/music/shared");
  report.json["root"] = appliance.root;
  report.json["sharedSongs"] = static_cast<Json::UInt64>(shared.size());
  report.json["personalSongs"] = static_cast<Json::UInt64>(personal.size());
}

void Seed(DemoAppliance& appliance, Report& report) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char root[] = "/tmp/tunora-demo.XXXXXX";
  if (mkdtemp(root) == nullptr) throw std::runtime_error("cannot create a simulator root below /tmp");
  appliance.root = root;
  tunora_sim::Initialize(appliance.root);
  tunora_sim::SeedDemo();
  LinkSharedMusic(appliance.root);

  appliance.user = kDemoUser;
  appliance.password = kDemoPassword;
  std::vector<tunora_sim::SongSpec> shared = tunora_sim::ListSongs("");
  std::vector<tunora_sim::SongSpec> personal = tunora_sim::ListSongs(appliance.user);
  // The queue below reads shared[0], shared[2] and personal[1], hence at least three shared and
  // two personal songs.
  if (shared.size() < 3 || personal.size() < 2)
    throw std::runtime_error("the demo appliance has too few songs");

  // With shared ids 1, 2, 3 and personal ids 8, 9 the queue starts with 1, the personal prefix
  // followed by 9, then 3.
  appliance.queue = {std::to_string(*shared[0].id),
                     SZ_PERSONAL_LIBRARY_PREFIX + std::to_string(*personal[1].id),
                     std::to_string(*shared[2].id), "inetradio_favorite 0", PlaylistEntryId("Road trip", 1)};
  // The first tagged song wins. The empty() test stands first, so no further files are opened once
  // one is found; without a tagged song, the first shared one is taken.
  for (const tunora_sim::SongSpec& song : shared)
    if (appliance.mpegFile.empty() && StartsWithTag(song.path)) appliance.mpegFile = song.path;
  if (appliance.mpegFile.empty()) appliance.mpegFile = shared[0].path;
  appliance.seekFrames = 100;
  Describe(report, appliance, shared, personal);
}

}  // namespace

Report SeedDemoAppliance(DemoAppliance& appliance) {
  Report report;
  if (!HasAdminInterface()) {
    report.Fail(kExitEnvironment,
                "the demo needs the stand-in platform (libtunora_platform) to seed its appliance; "
                "these platform libraries have no admin interface");
    return report;
  }
  try {
    Seed(appliance, report);
  } catch (const std::exception& error) {
    // A failure midway leaves the appliance partly filled, for example with root set and the queue
    // empty, so the report has to be checked before the appliance is used.
    report.Fail(kExitEnvironment, std::string("cannot seed the demo appliance: ") + error.what());
  }
  return report;
}

}  // namespace tunora_tool
