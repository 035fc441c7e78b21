// startScan and getScanStatus. The music folder's scanner runs beside the
// server (serve.sh --music) as the programs' account; these only read the
// status it keeps and leave it a request (web/cgi/state/scan_status.h).
#include <unistd.h>

#include "web/cgi/catalog/music_catalog.h"
#include "web/cgi/state/scan_status.h"
#include "web/cgi/state/state_folder.h"
#include "web/cgi/subsonic/rest_endpoints.h"

namespace tunora_web {
namespace {

// The scan folder, open for one answer; -1 when the server has no scanner
// (the demo's library is made whole at the start).
class ScanFolder {
 public:
  ScanFolder() : fd_(OpenScanFolder(StateFolder())) {}
  ScanFolder(const ScanFolder&) = delete;
  ScanFolder& operator=(const ScanFolder&) = delete;
  ~ScanFolder() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

void AnswerStatus(const ScanStatus& status, RestNode& response) {
  RestNode& node = response.Child("scanStatus");
  node.Set("scanning", status.scanning);
  if (status.reported) node.Set("count", static_cast<Json::UInt64>(status.count));
}

}  // namespace

void GetScanStatus(const RestCall&, RestNode& response) {
  ScanFolder folder;
  AnswerStatus(folder.fd() < 0 ? ScanStatus{} : ReadScanStatus(folder.fd()), response);
}

// Administrators only: a scan reads the whole music folder.
void StartScan(const RestCall& call, RestNode& response) {
  std::optional<CatalogUser> user = CatalogFindUser(call.user());
  if (!user || !user->administrator) throw RestError(kRestNotAllowed, "Only an administrator starts a scan.");
  ScanFolder folder;
  if (folder.fd() < 0) throw RestError(kRestGeneric, "This server has no music folder to scan.");
  if (!RequestScan(folder.fd())) throw RestError(kRestGeneric, "The scan could not be asked for.");
  AnswerStatus(ReadScanStatus(folder.fd()), response);
}

}  // namespace tunora_web
