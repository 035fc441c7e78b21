// The scanner at work: a first scan, then (when watching) a scan each time
// inotify reports a change and things have settled, each time a scan is
// asked for through the status folder, and a quick stat-only one every few
// seconds for what inotify missed.
#ifndef TUNORA_SCANNER_WATCH_LOOP_H
#define TUNORA_SCANNER_WATCH_LOOP_H

#include <atomic>
#include <functional>

#include "scanner/scan.h"

namespace tunora_scanner {

struct WatchOptions {
  bool watch = false;  // keep going after the first scan, until stop
  // Off where the music folder's file system sends no events (a network
  // share): the periodic rescan alone finds changes.
  bool inotify = true;
  int statusFd = -1;      // the status folder; -1: no status file, no requests
  int intervalMs = 5000;  // between two periodic rescans
  int settleMs = 300;     // quiet after a change before its scan
  // Between two writes of a running scan's count (each write is flushed to disk).
  int progressMs = 1000;
  // Each scan's summary; changed tells a scan that found something from a
  // periodic one that found nothing.
  std::function<void(const ScanSummary&, bool changed)> onScan;
};

// Runs the scans with options (its stop ends the loop within a poll of
// 200 ms). Throws what the first scan throws; a later scan that fails is
// logged and tried again.
void RunScans(int musicFd, SongStore& store, const ScanOptions& options, const WatchOptions& watch);

}  // namespace tunora_scanner

#endif
