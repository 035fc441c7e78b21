#include "commands.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

namespace tunora_sim_tool {

void OpenRoot(const std::string& root, bool create) {
  // Checked before Initialize, so a mistyped root is reported instead of being set up as a new
  // one.
  if (!create && access((root + "/appliance.db").c_str(), F_OK) != 0)
    throw std::runtime_error("no simulator at " + root + " (run: tunora-sim --root " + root + " init)");
  tunora_sim::Initialize(root);
}

std::string ReadPassword(const std::string& prompt) {
  // With a pipe or file as input there is no prompt and the terminal settings are left alone.
  bool terminal = isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal) {
    std::cerr << prompt << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed but not yet read, so earlier keystrokes do not become part
    // of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string password;
  bool got = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    // Restored before the check of got, so that end of input does not leave the terminal without
    // echo. The newline replaces the one the user typed unseen.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
  }
  // An empty line is accepted as an empty password; only a failed read throws.
  if (!got) throw std::runtime_error("no password on standard input");
  return password;
}

namespace {

const char* Flag(bool on, const char* name) { return on ? name : ""; }

}  // namespace

void PrintUser(std::ostream& out, const tunora_sim::UserInfo& user) {
  const tunora_sim::UserSpec& s = user.spec;
  out << s.name << " uid=" << user.uid << Flag(s.expired, " expired")
      << Flag(!s.appPrivilege, " no-privilege") << Flag(s.administrator, " administrator")
      << Flag(!s.musicPermission, " no-music") << Flag(s.personalLibrary, " personal-library") << "\n";
}

void PrintState(std::ostream& out) {
  out << "root: " << tunora_sim::Root() << "\nusers:\n";
  for (const tunora_sim::UserInfo& user : tunora_sim::ListUsers()) {
    out << "  ";
    PrintUser(out, user);
    out << "    preference " << user.spec.preferenceFolder << "\n    library "
        << user.spec.personalLibraryFolder << "\n";
  }
  std::vector<std::string> owners{""};
  for (const tunora_sim::UserInfo& user : tunora_sim::ListUsers()) owners.push_back(user.spec.name);
  for (const std::string& owner : owners) {
    std::vector<tunora_sim::SongSpec> songs = tunora_sim::ListSongs(owner);
    if (songs.empty()) continue;
    out << (owner.empty() ? std::string("shared songs") : "songs of " + owner) << ":\n";
    for (const tunora_sim::SongSpec& song : songs)
      out << "  " << *song.id << " " << song.title << " (" << song.artist << ") " << song.path << "\n";
  }
  out << "playlists:\n";
  for (const tunora_sim::PlaylistInfo& p : tunora_sim::ListPlaylists())
    out << "  " << p.number << " " << p.spec.kind << (p.spec.owner.empty() ? "" : " of " + p.spec.owner)
        << " '" << p.spec.name << "' " << p.spec.path << "\n";
  out << "stations:\n";
  for (const tunora_sim::StationInfo& s : tunora_sim::ListStations())
    out << "  " << s.list << " " << s.stationJson << "\n";
  out << "registrations:\n";
  for (const tunora_sim::Registration& r : tunora_sim::ListRegistrations())
    out << "  " << r.store << " kind=" << r.kind << " uid=" << static_cast<int>(r.uid) << " " << r.path
        << "\n";
  out << "faults:\n";
  for (const tunora_sim::Fault& f : tunora_sim::ListFaults())
    out << "  " << f.operation << " -> " << f.result << " error 0x" << std::hex << f.errorCode << std::dec
        << "\n";
}

}  // namespace tunora_sim_tool
