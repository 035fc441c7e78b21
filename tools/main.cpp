// tunora: a command-line host of the mobile front end's library.
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "tools/commands.h"
#include "tools/report.h"
#include "tools/verbose_log.h"
#include "tunora_iphone.h"

namespace {

using tunora_tool::Report;

// The parser writes these during the parse and main applies them before it runs the command. An
// empty clientIp leaves REMOTE_ADDR as the environment has it.
struct GlobalOptions {
  bool json = false;
  bool verbose = false;
  std::string clientIp;
};

// What the parsed command line asks for: a command with a report, or the demo.
struct Chosen {
  // Stays empty when demo is chosen. Calling an empty std::function throws, so main tests demo
  // first.
  std::function<Report()> run;
  bool demo = false;
};

// Arguments of every subcommand; they must outlive the parse.
struct Arguments {
  // Options are bound to these fields by reference: the parse writes them, and the stored run
  // functions read them afterwards. A new command needs its own member here, not a local in its
  // Add function.
  tunora_tool::LoginArgs login;
  // Two commands share the type but not the object, so each session-id option writes to its own
  // field.
  tunora_tool::SessionArgs check, logout;
  tunora_tool::ResolveArgs resolve;
  tunora_tool::LocalArgs local;
  tunora_tool::CreatePlaylistArgs createPlaylist;
  tunora_tool::SeekArgs seek;
  tunora_tool::FramesArgs frames;
};

// This text is not derived from the kExit constants, so a changed or added code has to be edited
// here too.
constexpr char kExitCodes[] =
    "Exit codes: 0 success, 1 the library reported a failure, 2 bad command line,\n"
    "3 the tool cannot run here (for example no private namespace for the demo).";

// Shown in the footers of the program, login and check, so one edit reaches all three.
constexpr char kClientAddress[] =
    "The client address is taken from the CGI variables the library reads:\n"
    "HTTP_X_FORWARDED_FOR, else HTTP_CLIENT_IP, else REMOTE_ADDR (see --client-ip).";

constexpr char kSessionFile[] = "Sessions live in /tmp/tunora_iphone.user, shared by every process.";

// CLI11 prints a footer without a final line break.
std::string Ended(const std::string& text) { return text + "\n"; }

// The callback only records the choice. The command itself runs after the parse, once main has
// applied --verbose and --client-ip. The returned pointer belongs to app and must not be deleted.
CLI::App* Subcommand(CLI::App& app, const char* name, const char* description, std::function<void()> chosen) {
  CLI::App* sub = app.add_subcommand(name, description);
  sub->callback(std::move(chosen));
  return sub;
}

// The lambdas here outlive this function. Their reference captures stay valid because a and chosen
// are themselves references to objects in main; a captured local or by-value parameter would
// dangle by the time the command runs.
void AddSessionCommands(CLI::App& app, Arguments& a, Chosen& chosen) {
  CLI::App* login = Subcommand(app, "login", "Log a user in: prints the CGI header line and the result",
                               [&] { chosen.run = [&] { return tunora_tool::RunLogin(a.login); }; });
  login->add_option("user", a.login.user, "User name")->required();
  login->footer(
      Ended(std::string("The password is read from standard input, or typed at a prompt without echo\n"
                        "when standard input is a terminal; never from the command line.\n\n") +
            kClientAddress + "\n" + kSessionFile));

  CLI::App* check = Subcommand(app, "check", "Check a session id: prints its user and standing",
                               [&] { chosen.run = [&] { return tunora_tool::RunCheck(a.check); }; });
  check->add_option("session-id", a.check.sessionId, "The id from the login's cookie")->required();
  check->footer(Ended(std::string(kClientAddress) + "\n" + kSessionFile));

  CLI::App* logout = Subcommand(app, "logout", "End a session",
                                [&] { chosen.run = [&] { return tunora_tool::RunLogout(a.logout); }; });
  logout->add_option("session-id", a.logout.sessionId, "The id from the login's cookie")->required();
  logout->footer(Ended(kSessionFile));
}

void AddMediaCommands(CLI::App& app, Arguments& a, Chosen& chosen) {
  CLI::App* resolve = Subcommand(app, "resolve", "Turn a mixed media id list into playlist records",
                                 [&] { chosen.run = [&] { return tunora_tool::RunResolve(a.resolve); }; });
  resolve->add_option("user", a.resolve.user, "The logged-in user")->required();
  // The words are kept apart here; RunResolve joins them into the single string that the library
  // takes.
  resolve->add_option("ids", a.resolve.ids, "The id list as the phone sends it")->required();
  resolve->footer(
      Ended("Ids: a shared song number (12), PersonalLibrary_<number>, a radio station\n"
            "('inetradio_favorite 0') or a playlist entry (PLSID_VANOPLSSPTR_...).\n"
            "One argument is passed as it is (\"12, 7\" or \"12_VANOSPTR_7\"); several are\n"
            "joined with _VANOSPTR_, the phone's separator.\n"
            "Each record shows its id, title, path, cover and bit rate."));

  CLI::App* local = Subcommand(app, "local", "Turn song ids of one library into playlist records",
                               [&] { chosen.run = [&] { return tunora_tool::RunLocal(a.local); }; });
  local->add_option("library", a.local.library, "shared, personal, or a library selector as it is")
      ->required();
  local->add_option("user", a.local.user, "The user")->required();
  // This is one string, so a list with spaces must be quoted. Unquoted, 12, 7 arrives as two
  // arguments, and the second has no positional left to take it, which is a usage error.
  local->add_option("ids", a.local.idList, "Song ids separated by spaces and commas, e.g. \"12, 7\"")
      ->required();
}

void AddPlaylistCommand(CLI::App& app, Arguments& a, Chosen& chosen) {
  CLI::App* create =
      Subcommand(app, "create-playlist", "Create an empty playlist under the first free name",
                 [&] { chosen.run = [&] { return tunora_tool::RunCreatePlaylist(a.createPlaylist); }; });
  create->add_option("name", a.createPlaylist.name, "Wanted name; Name(1), Name(2), ... when taken")
      ->required();
  create->add_option("user", a.createPlaylist.user, "The user it is created for")->required();
  // RunCreatePlaylist hands this to the library as 1 or 0.
  create->add_flag("--shared", a.createPlaylist.shared, "A shared playlist instead of the user's own");
  create->footer(Ended("Prints the name and the path used."));
}

void AddMp3Commands(CLI::App& app, Arguments& a, Chosen& chosen) {
  CLI::App* seek = Subcommand(app, "seek", "Byte offset of an MP3 file after a number of frames",
                              [&] { chosen.run = [&] { return tunora_tool::RunSeek(a.seek); }; });
  seek->add_option("file", a.seek.file, "The MP3 file")->required();
  // The text is converted during the parse, so a word such as ten ends as a usage error with exit
  // code 2 before any file is opened.
  seek->add_option("frames", a.seek.frames, "Frames to pass over, counted after a leading ID3v2 tag")
      ->required();

  CLI::App* frames = Subcommand(app, "frames", "List every MPEG audio frame header of a file",
                                [&] { chosen.run = [&] { return tunora_tool::RunFrames(a.frames); }; });
  frames->add_option("file", a.frames.file, "The MP3 file")->required();
  frames->footer(
      Ended("One line per frame (offset, version, layer, bit rate, sample rate, length),\nthen a summary."));
}

void AddOtherCommands(CLI::App& app, Chosen& chosen) {
  // RunMenu takes no arguments, so it is stored directly, without an inner lambda.
  Subcommand(app, "menu", "Print the root menu and the radio menu tables",
             [&] { chosen.run = tunora_tool::RunMenu; });
}

// Sets a flag instead of run, because RunDemo takes the JSON option and returns an exit code,
// which does not fit a function returning a Report.
void AddDemoCommand(CLI::App& app, Chosen& chosen) {
  CLI::App* demo = Subcommand(app, "demo", "Run the whole mobile session on a fresh demo appliance",
                              [&] { chosen.demo = true; });
  demo->footer(
      Ended("Seeds a demo appliance in a temporary folder and runs login, check, both menus,\n"
            "a mixed queue, a seek offset, a new playlist and logout, printing each step.\n"
            "It runs in a private mount namespace with its own empty /tmp and /var/services,\n"
            "so the machine's files are never touched: this needs root or unprivileged user\n"
            "namespaces."));
}

// --json asks for JSON on every path, a usage error included, so it is looked
// for before the parse: a parse that fails may not have reached the flag.
bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // After a bare -- the parser takes the rest as positionals. In "seek -- --json 5" the word
    // --json is a file name, so it must not switch the output to JSON.
    if (arg == "--") return false;
    if (arg == "--json") return true;
  }
  return false;
}

// Help (exit 0) or a usage error (exit 2), as text or as one JSON object.
int ParseFailure(const CLI::App& app, const CLI::ParseError& error, bool asJson) {
  // app.exit prints the help or the error and returns CLI11's own code, such as 106 for a missing
  // required argument. Codes other than 0 are folded into kExitUsage to keep to the documented
  // exit codes.
  if (!asJson) return app.exit(error) == 0 ? tunora_tool::kExitOk : tunora_tool::kExitUsage;
  Report report;
  // CLI11 reports a help request as a ParseError too, with exit code 0, so that code tells help
  // from a real mistake.
  if (error.get_exit_code() == 0) {
    // The cast needs the exception's real type, which survives because main catches it by
    // reference; a copy as ParseError would lose it.
    bool all = dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr;
    report.json["help"] = app.help("", all ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal);
  } else {
    report.Fail(tunora_tool::kExitUsage, error.what());
  }
  return tunora_tool::Emit(report, true, "");
}

}  // namespace

int main(int argc, char** argv) {
  // These three are declared before app, so they are destroyed after it; app keeps references into
  // them.
  GlobalOptions options;
  Arguments arguments;
  Chosen chosen;

  CLI::App app{"tunora: drives the mobile front end's library as a host CGI program would.", "tunora"};
  // Exactly one subcommand is required, so after a successful parse the list read below is not
  // empty and front() is valid.
  app.require_subcommand(1);
  // Lets a subcommand pass options it does not know up to app, so "menu --json" works. Subcommands
  // inherit the setting when they are created, so it has to come before the Add calls.
  app.fallthrough();
  app.add_flag("--json", options.json, "Print the result as JSON, for scripts");
  app.add_flag("-v,--verbose", options.verbose, "Also show the library's system-log lines on standard error");
  app.add_option("--client-ip", options.clientIp, "Set REMOTE_ADDR, the client address, for this run");

  AddSessionCommands(app, arguments, chosen);
  AddMediaCommands(app, arguments, chosen);
  AddPlaylistCommand(app, arguments, chosen);
  AddMp3Commands(app, arguments, chosen);
  AddOtherCommands(app, chosen);
  AddDemoCommand(app, chosen);
  // Set last, so that the subcommands do not inherit it.
  app.footer(Ended("--json, -v and --client-ip may stand before or after the subcommand.\n" +
                   std::string(kClientAddress) + "\n\n" + kExitCodes));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // No command has run yet, since the callbacks only fill chosen.
    return ParseFailure(app, error, options.json || AsksForJson(argc, argv));
  }

  // The echo and the address must be in place before the command runs, because the library is
  // called from within it.
  if (options.verbose) tunora_tool::EchoLogToStderr();
  // The 1 overwrites an existing value. By the order given in kClientAddress, the address set here
  // counts only when neither HTTP_X_FORWARDED_FOR nor HTTP_CLIENT_IP supplies one.
  if (!options.clientIp.empty()) setenv(SZ_REMOTE_ADDR_VARIABLE, options.clientIp.c_str(), 1);

  if (chosen.demo) return tunora_tool::RunDemo(options.json);
  std::string command = app.get_subcommands().front()->get_name();
  // The name is kept in a local string so that the pointer from c_str() stays valid during Emit,
  // whose result is the exit code.
  return tunora_tool::Emit(chosen.run(), options.json, command.c_str());
}
