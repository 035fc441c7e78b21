// tunora-scan: fills the stand-in appliance's music database from a music
// folder, once or (--watch) for as long as it runs.
//
//   tunora-scan --root ROOT --music DIR [--status-dir SDIR] [--watch] [--full]
//
// Prints one summary line a scan to standard output and one line a skipped
// file to standard error. Exit codes: 0 the scan ran, 1 the database could
// not be written, 2 bad command line or a ROOT, DIR or SDIR it cannot use.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tunora_sim/admin.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <iostream>

#include "host/plain_file.h"
#include "scanner/tool/catalogue_store.h"
#include "scanner/watch_loop.h"

namespace {

std::atomic<bool> stopped{false};

void Stop(int) { stopped = true; }

// Without SA_RESTART, so the loop's poll wakes at once.
void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int Fail(const std::string& what, const std::string& why) {
  std::cerr << "tunora-scan: " << what << ": " << why << "\n";
  return 2;
}

// The status folder, made (for this account only) when missing; never a link.
int OpenStatusFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0750) != 0 && errno != EEXIST) return -1;
  return tunora_host::OpenFolder(AT_FDCWD, path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Scans a music folder into the appliance's music database"};
  std::string root, music, statusDir;
  bool watch = false, full = false;
  int interval = 5;
  app.add_option("--root", root, "The appliance's root folder")->required();
  app.add_option("--music", music, "The music folder")->required();
  app.add_option("--status-dir", statusDir, "Where scan-status.json is kept and scan-request is taken");
  app.add_flag("--watch", watch, "Keep running and scan what changes");
  app.add_flag("--full", full, "Read every file again, changed or not");
  app.add_option("--interval", interval, "Seconds between two periodic rescans while watching")
      ->check(CLI::Range(1, 3600));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }

  struct stat status;
  if (stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return Fail(root, errno != 0 ? strerror(errno) : "not a folder");
  }
  // The folder the administrator names may itself be a link; nothing below it is followed.
  char* real = realpath(music.c_str(), nullptr);
  int musicFd = real != nullptr ? open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (musicFd < 0) {
    free(real);
    return Fail(music, strerror(errno));
  }
  std::string musicFolder = real;
  free(real);
  tunora_scanner::WatchOptions loop;
  if (!statusDir.empty() && (loop.statusFd = OpenStatusFolder(statusDir)) < 0)
    return Fail(statusDir, strerror(errno));

  CatchStopSignals();
  tunora_scanner::ScanOptions options;
  options.full = full;
  options.stop = &stopped;
  options.log = [](const std::string& line) { std::cerr << line << std::endl; };
  loop.watch = watch;
  loop.intervalMs = interval * 1000;
  bool first = true;
  loop.onScan = [&first](const tunora_scanner::ScanSummary& summary, bool changed) {
    if (first || changed) std::cout << tunora_scanner::SummaryLine(summary) << std::endl;
    first = false;
  };
  try {
    tunora_sim::Initialize(root);
    tunora_scanner::CatalogueStore store(musicFolder);
    tunora_scanner::RunScans(musicFd, store, options, loop);
  } catch (const std::exception& error) {
    std::cerr << "tunora-scan: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
