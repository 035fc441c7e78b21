// tunora: a command-line host of the mobile front end's library.
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "tools/commands.h"
#include "tools/report.h"
#include "tools/verbose_log.h"

namespace {

using tunora_tool::Report;

struct GlobalOptions {
  bool json = false;
  bool verbose = false;
  std::string clientIp;
};

constexpr char kExitCodes[] =
    "Exit codes: 0 success, 1 the library reported a failure, 2 bad command line,\n"
    "3 the tool cannot run here (for example no private namespace for the demo).";

constexpr char kClientAddress[] =
    "The client address is taken from the CGI variables the library reads,\n"
    "HTTP_X_FORWARDED_FOR, then HTTP_CLIENT_IP, then REMOTE_ADDR.";

void AddMenu(CLI::App& app, std::function<Report()>& run) {
  CLI::App* menu = app.add_subcommand("menu", "Print the root menu and the radio menu tables");
  menu->callback([&run] { run = tunora_tool::RunMenu; });
}

}  // namespace

int main(int argc, char** argv) {
  GlobalOptions options;
  std::function<Report()> run;

  CLI::App app{"tunora: drives the mobile front end's library as a host CGI program would.", "tunora"};
  app.require_subcommand(1);
  app.fallthrough();
  app.add_flag("--json", options.json, "Print the result as JSON, for scripts");
  app.add_flag("-v,--verbose", options.verbose, "Also show the library's system-log lines on standard error");
  app.add_option("--client-ip", options.clientIp, "Set REMOTE_ADDR, the client address, for this run");

  AddMenu(app, run);
  // Set last, so that the subcommands do not inherit it.
  app.footer(std::string(kClientAddress) + "\n\n" + kExitCodes);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);
    return code == 0 ? tunora_tool::kExitOk : tunora_tool::kExitUsage;
  }

  if (options.verbose) tunora_tool::EchoLogToStderr();
  if (!options.clientIp.empty()) setenv("REMOTE_ADDR", options.clientIp.c_str(), 1);

  std::string command = app.get_subcommands().front()->get_name();
  return tunora_tool::Emit(run(), options.json, command.c_str());
}
