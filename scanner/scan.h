// One scan of a music folder into a song store: a walk by folder
// descriptors that reads only the files that changed since the store last
// saw them (size, modification time, inode), and never writes in the folder.
//
// Symbolic links are never followed, to a file or a folder, inside the
// music folder or out of it: each is skipped with a log line. FIFOs,
// devices and sockets are skipped without being opened; a folder nested
// deeper than kMaxDepth is skipped.
#ifndef TUNORA_SCANNER_SCAN_H
#define TUNORA_SCANNER_SCAN_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>

#include "scanner/song_store.h"

namespace tunora_scanner {

constexpr int kMaxDepth = 64;
// Songs put between two flushes of the store.
constexpr uint32_t kBatchSize = 256;

struct ScanOptions {
  bool full = false;                            // read every file again
  const std::atomic<bool>* stop = nullptr;      // set: the scan ends at the next file
  std::function<void(const std::string&)> log;  // one line a skipped file or folder
  // The songs found so far, every kBatchSize of them.
  std::function<void(uint32_t files)> onProgress;
  // Reads a file's tags (ReadTags when unset); a test puts its own around it.
  std::function<bool(int fd, ScannedSong& song, std::string& why)> readTags;
  // Each folder the walk enters, open as fd (path "" for the music folder).
  std::function<void(int fd, const std::string& path)> onFolder;
};

struct ScanSummary {
  uint32_t files = 0;  // songs the folder holds after the scan
  uint32_t added = 0, updated = 0, removed = 0, skipped = 0;
  double seconds = 0;
  // False when stopped or when a folder could not be read: the songs not
  // seen were then kept, not removed.
  bool complete = true;
};

// Scans the music folder open as musicFd. Throws what the store throws.
ScanSummary Scan(int musicFd, SongStore& store, const ScanOptions& options);

// "scan: N files, A added, U updated, R removed, S skipped in T s"
std::string SummaryLine(const ScanSummary& summary);

// A path for a log line: bytes that are not UTF-8 or not printable as \xNN.
std::string LoggedPath(const std::string& path);

}  // namespace tunora_scanner

#endif
