// The demo appliance: a few users, songs with real MPEG files, playlists
// and station lists, enough to walk every screen of the mobile client.
#include <stdexcept>

#include "files.h"
#include "mpeg_file.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {
namespace {

// The texts that differ between demo songs; AddDemoSong derives track, length and file name from
// the position in the array.
struct DemoSong {
  const char* title;
  const char* artist;
  const char* album;
  const char* genre;
};

// Order matters: SeedDemo picks playlist entries by position, up to index 8, so inserting or
// moving a song changes the playlists.
const DemoSong kSharedSongs[] = {
    {"Morning Light", "The Lanterns", "First Hours", "Pop"},
    {"Harbour Walk", "The Lanterns", "First Hours", "Pop"},
    {"Blue Tram", "Mira Vale", "City Lines", "Jazz"},
    {"Night Bus", "Mira Vale", "City Lines", "Jazz"},
    {"Slow River", "Okto", "Delta", "Ambient"},
    {"Salt Flats", "Okto", "Delta", "Ambient"},
    {"Paper Kites", "June Parade", "Kites", "Folk"},
    {"Hill Song", "June Parade", "Kites", "Folk"},
    {"Engine Room", "Static Yard", "Works", "Rock"},
    {"Copper Wire", "Static Yard", "Works", "Rock"},
    {"Last Ferry", "Anna Holm", "Crossings", "Classical"},
    {"Quiet Square", "Anna Holm", "Crossings", "Classical"},
};

const DemoSong kPersonalSongs[] = {
    {"Garage Tape", "Alice", "Home Recordings", "Rock"},
    {"Kitchen Waltz", "Alice", "Home Recordings", "Folk"},
    {"Balcony", "Alice", "Home Recordings", "Pop"},
};

// Writes the audio file, registers it as a song and returns its path for use in playlists. An
// empty owner means the shared library. The title becomes part of the file name, so it must not
// contain a slash: index 0 of the shared songs gives "1 - Morning Light.mp3".
std::string AddDemoSong(const DemoSong& song, const std::string& folder, const std::string& owner,
                        int index) {
  std::string path = folder + "/" + std::to_string(index + 1) + " - " + song.title + ".mp3";
  detail::MpegFileSpec file;
  // Each song is ten frames longer than the one before: 115 frames at index 0, 225 at index 11.
  file.frames = 115 + static_cast<uint32_t>(index) * 10;
  file.id3 = index % 2 == 0;  // every other file opens with a tag
  file.title = song.title;
  file.artist = song.artist;
  SongSpec spec;
  spec.owner = owner;
  spec.path = path;
  spec.title = song.title;
  spec.artist = song.artist;
  spec.album = song.album;
  spec.genre = song.genre;
  spec.track = static_cast<uint32_t>(index + 1);
  spec.year = 2020;
  spec.bitrate = detail::kMpegBitrate;
  spec.sampleRate = detail::kMpegSampleRate;
  // Each frame holds 1152 samples, so the first song has 115 * 1152 = 132480 samples, divided by
  // the sample rate to give seconds.
  spec.duration = file.frames * 1152 / detail::kMpegSampleRate;
  // The file comes before AddSong because its size goes into the spec, and the catalogue index
  // takes a song's arrival time from the file on disk.
  spec.fileSize = detail::WriteMpegFile(path, file);
  AddSong(spec);
  return path;
}

uid_t AddDemoUser(const char* name, const char* password, bool administrator, bool personalLibrary) {
  UserSpec user;
  user.name = name;
  user.password = password;
  user.administrator = administrator;
  user.personalLibrary = personalLibrary;
  return AddUser(user);
}

}  // namespace

// Users come first, as alice's folders are needed for her songs, and songs come before the
// playlists that list their paths.
void SeedDemo() {
  if (!ListUsers().empty())
    throw std::runtime_error("the root " + Root() + " already has users; seed a fresh root");
  AddDemoUser("alice", "alice-demo", false, true);
  AddDemoUser("bob", "bob-demo", false, false);
  AddDemoUser("admin", "admin-demo", true, false);

  // The same folder that the catalogue index takes as the base of the shared library, so these
  // songs get an empty folder value.
  std::string shared = Root() + "/music/shared";
  detail::MakeFolders(shared);
  std::vector<std::string> sharedPaths;
  int index = 0;
  for (const DemoSong& song : kSharedSongs) sharedPaths.push_back(AddDemoSong(song, shared, "", index++));

  // Read back because AddDemoUser sets no folders; the stored spec supplies both the library and
  // the preference folder used below.
  UserSpec alice = FindUser("alice")->spec;
  std::vector<std::string> alicePaths;
  // Restarted so that alice's files and tracks count from 1 again.
  index = 0;
  for (const DemoSong& song : kPersonalSongs)
    alicePaths.push_back(AddDemoSong(song, alice.personalLibraryFolder, "alice", index++));

  PlaylistSpec mix;
  mix.kind = "shared";
  mix.name = "Demo Mix";
  // Every second song from the first, which gives one from each of the first five albums.
  mix.entries = {sharedPaths[0], sharedPaths[2], sharedPaths[4], sharedPaths[6], sharedPaths[8]};
  AddPlaylist(mix);
  // Kept in the preference folder, so it is found by name as well.
  PlaylistSpec trip;
  trip.kind = "personal";
  trip.owner = "alice";
  trip.name = "Road trip";
  trip.path = alice.preferenceFolder + "/playlists/Road trip.m3u";
  // Garage Tape, Night Bus and Balcony: a personal playlist that also reaches into the shared
  // library.
  trip.entries = {alicePaths[0], sharedPaths[3], alicePaths[2]};
  AddPlaylist(trip);

  AddStation("userdefined",
             R"({"url": "http://radio.example.org/lanterns", "name": "Lantern FM", "bitrate": 128})");
  AddStation("userdefined",
             R"({"url": "http://radio.example.org/okto", "name": "Okto Ambient", "bitrate": 96})");
  AddStation("favorite",
             R"({"url": "http://radio.example.org/harbour", "name": "Harbour Radio", "bitrate": 192})");
  // Carries no bitrate, as does Late Set below, so the lists hold stations both with and without
  // one.
  AddStation("favorite", R"({"url": "http://radio.example.org/folk", "name": "Folk Corner"})");
  AddStation("genre:Jazz",
             R"({"url": "http://jazz.example.org/blue", "name": "Blue Note Live", "bitrate": 128})");
  AddStation("genre:Jazz",
             R"({"url": "http://jazz.example.org/swing", "name": "Swing Street", "bitrate": 64})");
  AddStation("genre:Jazz", R"({"url": "http://jazz.example.org/late", "name": "Late Set"})");
}

}  // namespace tunora_sim
