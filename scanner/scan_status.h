// The scan's state for the web front end: scan-status.json in the status
// folder, {"scanning": ..., "count": N, "lastScan": "<ISO 8601 UTC>"},
// replaced whole so a reader never sees half of it.
#ifndef TUNORA_SCANNER_SCAN_STATUS_H
#define TUNORA_SCANNER_SCAN_STATUS_H

#include <stdint.h>
#include <time.h>

#include <string>

namespace tunora_scanner {

constexpr char kStatusFile[] = "scan-status.json";
// The file whose arrival asks for a scan; the scanner removes it.
constexpr char kRequestFile[] = "scan-request";

// "2027-01-04T19:10:00Z"
std::string IsoTime(time_t when);

class ScanStatus {
 public:
  // folderFd: the status folder, which stays the caller's. The last scan's
  // time starts as the one the file already holds, if any.
  explicit ScanStatus(int folderFd);

  // Writes the file (mode 0640); false with errno. A scan that ended sets
  // the last scan's time to now.
  bool Scanning(uint32_t count);
  bool Scanned(uint32_t count);

 private:
  bool Write(bool scanning, uint32_t count);
  int folderFd_;
  std::string lastScan_;
};

}  // namespace tunora_scanner

#endif
