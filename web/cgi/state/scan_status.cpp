#include "web/cgi/state/scan_status.h"

#include <errno.h>
#include <fcntl.h>
#include <json/reader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "host/plain_file.h"

namespace tunora_web {
namespace {

// A status is a few dozen bytes: anything much longer is not one.
constexpr size_t kStatusLimit = 4096;

bool Parse(const std::string& text, Json::Value& json) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &json, &errors) && json.isObject();
}

bool Waiting(int scanFolder) {
  struct stat status;
  return fstatat(scanFolder, kScanRequestName, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

int OpenScanFolder(int stateFolder) {
  if (stateFolder < 0) return -1;
  return tunora_host::OpenFolder(stateFolder, kScanFolderName);
}

ScanStatus ReadScanStatus(int scanFolder) {
  ScanStatus status;
  // Asked for and not started yet: an app polling until the scan is over
  // must not take the time before it for its end.
  status.scanning = Waiting(scanFolder);
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(scanFolder, kScanStatusName, O_RDONLY, tunora_host::OwnerRule::Own());
  std::string text;
  Json::Value json;
  if (!file || !tunora_host::ReadAll(file.fd(), text, kStatusLimit) || !Parse(text, json)) return status;
  const Json::Value& scanning = json["scanning"];
  const Json::Value& count = json["count"];
  if (!scanning.isBool()) return status;
  status.reported = true;
  status.scanning = status.scanning || scanning.asBool();
  if (count.isUInt64()) status.count = count.asUInt64();
  return status;
}

bool RequestScan(int scanFolder) {
  // O_EXCL: nothing planted at the name is opened or changed.
  int fd = openat(scanFolder, kScanRequestName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) return close(fd) == 0 || errno == EINTR;
  return errno == EEXIST;
}

}  // namespace tunora_web
