// The tool's subcommands. Each drives exports of the library the way a
// host CGI program would and reports what came back.
#ifndef TUNORA_TOOLS_COMMANDS_H
#define TUNORA_TOOLS_COMMANDS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/report.h"

namespace tunora_tool {

struct LoginArgs {
  std::string user;  // the password comes from standard input or the prompt
};

struct SessionArgs {
  std::string sessionId;
};

struct ResolveArgs {
  std::string user;
  std::vector<std::string> ids;  // several are joined with the phone's separator
};

struct LocalArgs {
  std::string library;  // "shared", "personal", or a selector passed as it is
  std::string user;
  std::string idList;
};

struct CreatePlaylistArgs {
  std::string name;
  std::string user;
  bool shared = false;
};

struct SeekArgs {
  std::string file;
  int32_t frames = 0;
};

struct FramesArgs {
  std::string file;
};

Report RunLogin(const LoginArgs& args);
Report LoginAs(const std::string& user, const std::string& password);
Report RunCheck(const SessionArgs& args);
Report RunLogout(const SessionArgs& args);
Report RunResolve(const ResolveArgs& args);
Report RunLocal(const LocalArgs& args);
Report RunCreatePlaylist(const CreatePlaylistArgs& args);
Report RunSeek(const SeekArgs& args);
Report RunFrames(const FramesArgs& args);
Report RunMenu();

// The whole mobile session on a fresh demo appliance, step by step, in a
// private mount namespace. Prints as it goes; returns the exit code.
int RunDemo(bool asJson);

}  // namespace tunora_tool

#endif
