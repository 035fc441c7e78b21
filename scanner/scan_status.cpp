#include "scanner/scan_status.h"

#include <fcntl.h>
#include <json/json.h>
#include <unistd.h>

#include <sstream>

#include "host/file_replacement.h"
#include "host/plain_file.h"

namespace tunora_scanner {

std::string IsoTime(time_t when) {
  struct tm utc;
  gmtime_r(&when, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

ScanStatus::ScanStatus(int folderFd) : folderFd_(folderFd) {
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(folderFd_, kStatusFile, O_RDONLY, tunora_host::OwnerRule::Own());
  std::string text;
  if (!file || !tunora_host::ReadAll(file.fd(), text, 4096)) return;
  Json::Value status;
  std::istringstream in(text);
  Json::CharReaderBuilder reader;
  std::string errors;
  if (Json::parseFromStream(reader, in, &status, &errors) && status.isObject() &&
      status["lastScan"].isString()) {
    lastScan_ = status["lastScan"].asString();
  }
}

bool ScanStatus::Scanning(uint32_t count) { return Write(true, count); }

bool ScanStatus::Scanned(uint32_t count) {
  lastScan_ = IsoTime(time(nullptr));
  return Write(false, count);
}

bool ScanStatus::Write(bool scanning, uint32_t count) {
  Json::Value status(Json::objectValue);
  status["scanning"] = scanning;
  status["count"] = count;
  status["lastScan"] = lastScan_;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  std::string text = Json::writeString(writer, status) + "\n";
  tunora_host::FileReplacement file(folderFd_, kStatusFile, 0640);
  return file.ok() && fchmod(file.fd(), 0640) == 0 && tunora_host::WriteAll(file.fd(), text) && file.Commit();
}

}  // namespace tunora_scanner
