// What the front end and the music folder's scanner (tunora-scan --watch,
// started beside the server) tell each other, through the folder "scan" of
// the state folder: the scanner keeps "scan-status.json" there
// ({"scanning": bool, "count": N, "lastScan": "..."}, replaced whole), and
// takes a file "scan-request" appearing there as a request for a scan,
// which it removes when it starts that scan.
#ifndef TUNORA_WEB_SCAN_STATUS_H
#define TUNORA_WEB_SCAN_STATUS_H

#include <stdint.h>

namespace tunora_web {

constexpr char kScanFolderName[] = "scan";
constexpr char kScanStatusName[] = "scan-status.json";
constexpr char kScanRequestName[] = "scan-request";

struct ScanStatus {
  bool reported = false;  // the scanner has written its status
  bool scanning = false;  // a scan runs, or one asked for has not started yet
  uint64_t count = 0;     // the files of the last scan, or of this one so far
};

// The scan folder below the state folder's descriptor: a descriptor the
// caller closes, or -1 when there is none (no scanner serves this server).
int OpenScanFolder(int stateFolder);

// The status as the scanner left it. A missing, unreadable or malformed
// file, or one that is not a plain file of ours, reports nothing.
ScanStatus ReadScanStatus(int scanFolder);

// Leaves the request for the scanner (one already waiting stays as it is).
// False with errno when it cannot be made.
bool RequestScan(int scanFolder);

}  // namespace tunora_web

#endif
