// tunora-web-seed: builds the web demo appliance in a fresh simulator root
// from the music that make-media.sh made, with passwords drawn for this run
// and radio stations on the local streaming server.
#include <sys/random.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <json/value.h>
#include <json/writer.h>

#include "tunora_sim/admin.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string root, media, radioOrigin, usersOut, songsOut;
};

// 14 characters of an alphabet without look-alikes: about 70 bits.
std::string DrawPassword() {
  static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY3479";
  // The terminating zero is not part of the alphabet, which leaves 49 characters.
  const size_t size = sizeof kAlphabet - 1;
  std::string password;
  while (password.size() < 14) {
    unsigned char byte;
    if (getrandom(&byte, 1, 0) != 1) throw std::runtime_error("no random bytes from the kernel");
    // 256 / 49 * 49 is 245, so bytes from 245 up are drawn again. Taking them modulo 49 would make
    // the first 11 characters come up more often than the rest.
    if (byte < 256 / size * size) password += kAlphabet[byte % size];
  }
  return password;
}

void WriteJsonFile(const std::string& path, const Json::Value& value) {
  std::ofstream out(path, std::ios::trunc);
  Json::StreamWriterBuilder compact;
  // An empty indentation puts the whole value on one line.
  compact["indentation"] = "";
  out << Json::writeString(compact, value) << "\n";
  if (!out) throw std::runtime_error("cannot write " + path);
  chmod(path.c_str(), 0600);
}

// The directory iterator gives no fixed order, and Seed picks playlist songs by their position, so
// the list is sorted to give the same picks for the same media. The extension is compared exactly:
// a file ending in ".MP3" is passed over.
std::vector<fs::path> Mp3Files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".mp3") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Copies the file below `into` (keeping its folders below `from`) and
// describes it from its tags.
tunora_sim::SongSpec CopySong(const fs::path& file, const fs::path& from, const fs::path& into,
                              const std::string& owner, bool& hasPicture) {
  // With from "media/shared", the file "media/shared/A/1.mp3" lands in "A/1.mp3" below into.
  fs::path target = into / fs::relative(file, from);
  fs::create_directories(target.parent_path());
  fs::copy_file(file, target, fs::copy_options::overwrite_existing);
  // Arrival times a day apart, in the order the songs are added, so the
  // latest albums have an order to show.
  static int arrived = 0;
  // The counter runs on across calls, so the first song is dated 99 days back, the second 98, and
  // alice's songs come out newer than all the shared ones. The hundredth would be dated now, and
  // later ones in the future.
  fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::hours(24 * (100 - ++arrived)));
  TagLib::MPEG::File mp3(target.c_str());
  if (!mp3.isValid() || mp3.tag() == nullptr || mp3.audioProperties() == nullptr)
    throw std::runtime_error("not a tagged MP3 file: " + file.string());
  tunora_sim::SongSpec song;
  song.owner = owner;
  song.path = target.string();
  // to8Bit(true) gives UTF-8; without the argument, characters outside Latin-1 would be lost.
  song.title = mp3.tag()->title().to8Bit(true);
  song.artist = mp3.tag()->artist().to8Bit(true);
  song.album = mp3.tag()->album().to8Bit(true);
  song.genre = mp3.tag()->genre().to8Bit(true);
  // The basic tag interface has no composer, so it comes from the property map and stays unset
  // when the file names none.
  TagLib::PropertyMap properties = mp3.properties();
  if (properties.contains("COMPOSER")) song.composer = properties["COMPOSER"].toString().to8Bit(true);
  song.track = mp3.tag()->track();
  song.year = mp3.tag()->year();
  song.duration = static_cast<uint32_t>(mp3.audioProperties()->lengthInSeconds());
  song.bitrate = static_cast<uint32_t>(mp3.audioProperties()->bitrate());
  song.sampleRate = static_cast<uint32_t>(mp3.audioProperties()->sampleRate());
  // APIC is the ID3v2 frame for an attached picture; a file without an ID3v2 tag counts as having
  // no cover.
  hasPicture = mp3.ID3v2Tag() != nullptr && !mp3.ID3v2Tag()->frameListMap()["APIC"].isEmpty();
  return song;
}

// An empty owner means the shared library. The returned array is what goes into the songs file,
// while paths collects the copied files in the same order for the playlists to pick from.
Json::Value AddSongs(const fs::path& from, const fs::path& into, const std::string& owner,
                     std::vector<std::string>& paths) {
  Json::Value listed(Json::arrayValue);
  for (const fs::path& file : Mp3Files(from)) {
    bool hasPicture = false;
    tunora_sim::SongSpec song = CopySong(file, from, into, owner, hasPicture);
    uint32_t id = tunora_sim::AddSong(song);
    paths.push_back(song.path);
    Json::Value entry;
    // The number alone names a shared song; a personal one needs the prefix, the same form of id
    // that SongFile::SongId builds.
    entry["id"] = owner.empty() ? std::to_string(id) : "PersonalLibrary_" + std::to_string(id);
    entry["library"] = owner.empty() ? "shared" : "personal";
    entry["owner"] = owner;
    entry["path"] = song.path;
    entry["title"] = song.title;
    entry["duration"] = song.duration;
    entry["cover"] = hasPicture;
    listed.append(entry);
  }
  return listed;
}

// The simulator takes the station as JSON text, with list saying where it is filed, such as
// "favorite" or "genre:Jazz".
void AddStation(const std::string& list, const std::string& url, const std::string& name, int bitrate) {
  Json::Value station;
  station["url"] = url;
  station["name"] = name;
  station["bitrate"] = bitrate;
  tunora_sim::AddStation(list, Json::writeString(Json::StreamWriterBuilder(), station));
}

// The order matters: alice must exist before her folders can be looked up, and the songs must be
// copied before the playlists can name their paths. An exception on the way leaves the root partly
// filled, and the next run then refuses it if a user was already added.
void Seed(const Options& o) {
  tunora_sim::Initialize(o.root);
  // Any existing user stops the run before songs or accounts are added, so a root in use does not
  // get the demo data mixed in.
  if (!tunora_sim::ListUsers().empty()) throw std::runtime_error("the root " + o.root + " is not fresh");

  Json::Value users(Json::arrayValue);
  struct DemoUser {
    const char* name;
    bool administrator, personalLibrary;
  };
  // The three accounts differ in rights: alice has a personal library, bob has neither that nor
  // administration, and admin is an administrator without a personal library.
  for (const DemoUser& demo :
       {DemoUser{"alice", false, true}, DemoUser{"bob", false, false}, DemoUser{"admin", true, false}}) {
    tunora_sim::UserSpec user;
    user.name = demo.name;
    user.password = DrawPassword();
    user.administrator = demo.administrator;
    user.personalLibrary = demo.personalLibrary;
    tunora_sim::AddUser(user);
    Json::Value entry;
    entry["user"] = user.name;
    entry["password"] = user.password;
    entry["personal"] = user.personalLibrary;
    entry["admin"] = user.administrator;
    users.append(entry);
  }

  std::vector<std::string> shared, personal;
  Json::Value songs =
      AddSongs(fs::path(o.media) / "shared", fs::path(o.root) / "music" / "shared", "", shared);
  // The record is read back because her personal library and preference folders were not set in
  // the spec passed to AddUser above.
  tunora_sim::UserSpec alice = tunora_sim::FindUser("alice")->spec;
  for (const Json::Value& song :
       AddSongs(fs::path(o.media) / "alice", alice.personalLibraryFolder, "alice", personal))
    songs.append(song);

  tunora_sim::PlaylistSpec mix;
  mix.kind = "shared";
  mix.name = "Demo Mix";
  // In the shared music folder's playlist folder, where the phone lists them.
  mix.path = (fs::path(o.root) / "music" / "shared" / "playlists" / "Demo Mix.m3u").string();
  // at() throws when the position does not exist, so the shared media must hold at least five
  // songs or the seeding ends here.
  mix.entries = {shared.at(0), shared.at(2), shared.at(4)};
  tunora_sim::AddPlaylist(mix);
  tunora_sim::PlaylistSpec trip;
  trip.kind = "personal";
  trip.owner = "alice";
  trip.name = "Road trip";
  trip.path = alice.preferenceFolder + "/playlists/Road trip.m3u";
  // A personal playlist may mix libraries: this one takes the first of alice's songs and the
  // fourth shared one, so her media folder must hold at least one.
  trip.entries = {personal.at(0), shared.at(3)};
  tunora_sim::AddPlaylist(trip);

  const std::string& radio = o.radioOrigin;
  // Three mounts serve all six entries, so the same stream can appear in several lists, and
  // "harbour.mp3" does so under two names.
  AddStation("favorite", radio + "/harbour.mp3", "Harbour Radio", 128);
  AddStation("favorite", radio + "/lantern.mp3", "Lantern FM", 128);
  AddStation("userdefined", radio + "/okto.mp3", "Okto Ambient", 128);
  AddStation("genre:Jazz", radio + "/harbour.mp3", "Harbour Jazz", 128);
  AddStation("genre:Ambient", radio + "/okto.mp3", "Okto Ambient", 128);
  AddStation("genre:Pop", radio + "/lantern.mp3", "Lantern FM", 128);

  // The passwords are written to the file before they are printed, so if that write is seen to
  // fail, none is shown.
  WriteJsonFile(o.usersOut, users);
  std::cout << "Demo users (passwords drawn for this run):\n";
  for (const Json::Value& user : users)
    std::cout << "  " << user["user"].asString() << "  " << user["password"].asString()
              << (user["admin"].asBool() ? "  (administrator)" : "")
              << (user["personal"].asBool() ? "  (personal library)" : "") << "\n";
  WriteJsonFile(o.songsOut, songs);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Builds the web demo appliance in a fresh simulator root");
  Options o;
  app.add_option("--root", o.root, "The new simulator root")->required();
  app.add_option("--media", o.media, "The folder make-media.sh wrote")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--radio-origin", o.radioOrigin, "Where the radio mounts are, e.g. http://127.0.0.1:8000")
      ->required();
  app.add_option("--users-out", o.usersOut, "Where the users and their passwords go (JSON, mode 0600)")
      ->required();
  app.add_option("--songs-out", o.songsOut, "Where the list of songs goes (JSON)")->required();
  // On a bad command line, or for --help, this macro returns from main itself, so Seed runs only
  // with every required option given.
  CLI11_PARSE(app, argc, argv);
  try {
    Seed(o);
  } catch (const std::exception& error) {
    // Whatever Seed throws ends as one line on standard error and exit status 1, which a calling
    // script can test.
    std::cerr << "tunora-web-seed: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
