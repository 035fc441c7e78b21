// tunora-sim: sets up and inspects the simulated appliance behind the
// stand-in platform. Exit codes: 0 done, 1 the state could not be changed,
// 2 bad command line.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "commands.h"
#include "generated_songs.h"

namespace {

// Holds the values of all subcommands. Parsing writes into it through references taken at
// registration, and the callbacks read it the same way, so it has to outlive the parse.
// Subcommands can share a field such as song.owner because one run carries out one of them.
struct Options {
  std::string root = tunora_sim::Root();
  tunora_sim::UserSpec user;
  // The command line names what a user lacks while UserSpec stores what the user has, so the
  // add-user callback inverts noPrivilege and noMusic.
  bool noPassword = false, noPrivilege = false, noMusic = false;
  // Kept apart from user.uid, which is set only when the option was given; the value 0 alone could
  // not tell the two cases apart.
  uid_t uid = 0;
  tunora_sim::SongSpec song;
  uint32_t songId = 0, generated = 0;
  tunora_sim::PlaylistSpec playlist;
  std::string list, station, operation;
  int result = 0, errorCode = 0;
  bool all = false;
};

// Only registers the command. The callback runs inside app.parse, once the options have been
// stored in o.
void AddUserCommand(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("add-user", "Add a user; the password is read from standard input");
  cmd->add_option("name", o.user.name, "User name")->required();
  cmd->add_option("--uid", o.uid, "Numeric user id (default: next from 1001)");
  cmd->add_flag("--expired", o.user.expired, "The account has expired");
  cmd->add_flag("--no-privilege", o.noPrivilege, "Without the music application privilege");
  cmd->add_flag("--admin", o.user.administrator, "Member of the administrators group");
  cmd->add_flag("--no-music", o.noMusic, "Without permission to use the music application");
  cmd->add_flag("--personal-library", o.user.personalLibrary, "Personal library enabled");
  cmd->add_option("--preference-folder", o.user.preferenceFolder,
                  "Preference folder (default under the root)");
  cmd->add_option("--library-folder", o.user.personalLibraryFolder,
                  "Personal library folder (default under the root)");
  cmd->add_flag("--no-password", o.noPassword, "Set no password (the user cannot log in)");
  cmd->callback([&o, cmd] {
    // Opened before the password is asked for, so a wrong root fails without a prompt.
    tunora_sim_tool::OpenRoot(o.root, false);
    // count tells a given option from its default: "--uid 0" is passed on, while a missing one
    // leaves the choice to AddUser.
    if (cmd->count("--uid") > 0) o.user.uid = o.uid;
    o.user.appPrivilege = !o.noPrivilege;
    o.user.musicPermission = !o.noMusic;
    if (!o.noPassword) o.user.password = tunora_sim_tool::ReadPassword("Password for " + o.user.name + ": ");
    std::cout << "user " << o.user.name << " uid " << tunora_sim::AddUser(o.user) << "\n";
  });
}

// What an administrator does to the accounts once they exist.
void UserAccountCommands(CLI::App& app, Options& o) {
  CLI::App* remove =
      app.add_subcommand("remove-user", "Remove a user with their personal songs and playlists");
  remove->add_option("name", o.user.name, "User name")->required();
  remove->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    tunora_sim::RemoveUser(o.user.name);
    std::cout << "user " << o.user.name << " removed\n";
  });

  CLI::App* password =
      app.add_subcommand("set-password", "Change a user's password; the new one is read from standard input");
  password->add_option("name", o.user.name, "User name")->required();
  password->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    std::optional<tunora_sim::UserInfo> user = tunora_sim::FindUser(o.user.name);
    if (!user) throw std::runtime_error("no user '" + o.user.name + "'");
    user->spec.password = tunora_sim_tool::ReadPassword("New password for " + o.user.name + ": ");
    // An empty one would keep the old password without saying so.
    if (user->spec.password.empty()) throw std::runtime_error("the password is empty");
    tunora_sim::UpdateUser(user->spec);
    std::cout << "password of " << o.user.name << " changed\n";
  });

  app.add_subcommand("list-users", "Print every user, one a line")->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    for (const tunora_sim::UserInfo& user : tunora_sim::ListUsers())
      tunora_sim_tool::PrintUser(std::cout, user);
  });
}

// The fields write straight into a SongSpec, and what is left out is filled in by InsertSong: the
// title from the file name, the size from the file.
void AddSongCommand(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("add-song", "Add a song of the shared or a personal library");
  cmd->add_option("path", o.song.path, "The audio file")->required();
  cmd->add_option("--owner", o.song.owner, "Owner of a personal song (default: shared library)");
  cmd->add_option("--id", o.songId, "Song id (default: next free)");
  cmd->add_option("--title", o.song.title, "Title (default: file name)");
  cmd->add_option("--artist", o.song.artist, "Artist");
  cmd->add_option("--album", o.song.album, "Album");
  cmd->add_option("--genre", o.song.genre, "Genre");
  cmd->add_option("--duration", o.song.duration, "Seconds");
  cmd->add_option("--bitrate", o.song.bitrate, "Bit rate");
  cmd->callback([&o, cmd] {
    tunora_sim_tool::OpenRoot(o.root, false);
    // Without --id the spec keeps no id and InsertSong takes the highest one of that library plus
    // one.
    if (cmd->count("--id") > 0) o.song.id = o.songId;
    std::cout << "song " << tunora_sim::AddSong(o.song) << "\n";
  });
}

void AddGeneratedSongsCommand(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand(
      "add-generated-songs", "Add made-up songs (for benchmarks) over the files the library already holds");
  // A count of 0 or above a million fails while parsing, which ends in exit code 2 before the root
  // is opened.
  cmd->add_option("count", o.generated, "How many songs")->required()->check(CLI::Range(1u, 1000000u));
  cmd->add_option("--owner", o.song.owner, "Owner of a personal library (default: shared library)");
  cmd->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    std::vector<std::string> paths;
    // Takes in songs generated by earlier runs too. They reuse the same files, so after 10 songs
    // over 2 files the list has 12 paths but still names 2 files.
    for (const tunora_sim::SongSpec& song : tunora_sim::ListSongs(o.song.owner)) paths.push_back(song.path);
    // GeneratedSongs takes a remainder by the number of paths, so an empty list must stop here.
    if (paths.empty())
      throw std::runtime_error("the library holds no song whose file the new ones could use");
    tunora_sim::AddSongs(tunora_sim_tool::GeneratedSongs(o.generated, o.song.owner, paths));
    std::cout << o.generated << " songs added\n";
  });
}

// entries collects the remaining positional arguments, and their order becomes the order of the
// playlist. The name comes first on the command line.
void AddPlaylistCommand(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("add-playlist", "Write a playlist file and give it a number");
  cmd->add_option("name", o.playlist.name, "Playlist name")->required();
  cmd->add_option("entries", o.playlist.entries, "Audio file paths, in order");
  // Has no default, and a word other than these two is a parse error, so AddPlaylist is not
  // reached with another kind from here.
  cmd->add_option("--kind", o.playlist.kind, "shared or personal")
      ->required()
      ->check(CLI::IsMember({"shared", "personal"}));
  cmd->add_option("--owner", o.playlist.owner, "Owner of a personal playlist");
  cmd->add_option("--path", o.playlist.path, "Playlist file (default under the root)");
  cmd->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    std::cout << "playlist " << tunora_sim::AddPlaylist(o.playlist) << "\n";
  });
}

// Registers three commands. set-fault and clear-fault both store their name in o.operation.
void StationAndFaultCommands(CLI::App& app, Options& o) {
  CLI::App* station = app.add_subcommand("add-station", "Add a station to a station list");
  station->add_option("list", o.list, "userdefined, favorite or genre:<name>")->required();
  station
      ->add_option("station", o.station, R"(JSON object, e.g. {"url": "...", "name": "...", "bitrate": 128})")
      ->required();
  station->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    // The JSON text is handed on as typed; nothing on this side parses it.
    tunora_sim::AddStation(o.list, o.station);
  });

  CLI::App* set = app.add_subcommand("set-fault", "Make an operation return a result instead of working");
  set->add_option("operation", o.operation, "Operation name, e.g. VANOMusicListGetByID")->required();
  set->add_option("result", o.result, "The result it returns (0 = false)")->required();
  set->add_option("--error-code", o.errorCode, "SDK error code it records (e.g. 0x0B00)");
  set->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    tunora_sim::SetFault(o.operation, o.result, o.errorCode);
  });

  CLI::App* clear = app.add_subcommand("clear-fault", "Remove one fault, or all with --all");
  // Not required, because --all works without a name; the callback checks that one of the two was
  // given.
  clear->add_option("operation", o.operation, "Operation name");
  clear->add_flag("--all", o.all, "Remove every fault");
  clear->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    // --all is tested first, so it wins when a name is given as well.
    if (o.all) {
      tunora_sim::ClearFaults();
    } else if (o.operation.empty()) {
      // A ValidationError is a CLI::ParseError, so main reports it as a bad command line with exit
      // code 2, not as a failed change with 1.
      throw CLI::ValidationError("clear-fault", "name an operation or give --all");
    } else {
      tunora_sim::ClearFault(o.operation);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Sets up the simulated appliance behind the stand-in platform."};
  app.require_subcommand(1);
  app.add_option("--root", o.root, "Simulator root (default: $TUNORA_SIM_ROOT or /var/lib/tunora-sim)");
  app.add_subcommand("init", "Create the simulator root and its database")->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, true);
  });
  AddUserCommand(app, o);
  UserAccountCommands(app, o);
  AddSongCommand(app, o);
  AddGeneratedSongsCommand(app, o);
  AddPlaylistCommand(app, o);
  StationAndFaultCommands(app, o);
  app.add_subcommand("show", "Print the state of the simulator")->callback([&o] {
    tunora_sim_tool::OpenRoot(o.root, false);
    tunora_sim_tool::PrintState(std::cout);
  });
  app.add_subcommand("seed-demo", "Create the root if needed and build the demo appliance in it")
      ->callback([&o] {
        tunora_sim_tool::OpenRoot(o.root, true);
        tunora_sim::SeedDemo();
        std::cout << "demo appliance ready in " << o.root << "\n";
      });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const std::exception& e) {
    std::cerr << "tunora-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
