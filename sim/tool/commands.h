// The actions of tunora-sim, one per command.
#ifndef TUNORA_SIM_TOOL_COMMANDS_H
#define TUNORA_SIM_TOOL_COMMANDS_H

#include <iosfwd>
#include <string>

#include "tunora_sim/admin.h"

namespace tunora_sim_tool {

// Points the process at root; unless create, the root must hold a database.
void OpenRoot(const std::string& root, bool create);

// Reads a password: one line from standard input, without echo on a terminal.
std::string ReadPassword(const std::string& prompt);

// Prints one user's name, id and flags on a line.
void PrintUser(std::ostream& out, const tunora_sim::UserInfo& user);

// Prints users, songs, playlists, stations, registrations and faults.
void PrintState(std::ostream& out);

}  // namespace tunora_sim_tool

#endif
