// The check a host makes on every request (whose session is this, and may
// that user still use the music application?) and the logout that ends a
// session. Both run under the session lock from start to end.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "common/log.h"
#include "platform/system_sdk.h"
#include "session/line_reader.h"
#include "session/session_store.h"
#include "tunora_iphone.h"

namespace {

constexpr int kAdministrator = TUNORA_AUTHORIZED_ADMIN;
constexpr int kUser = TUNORA_AUTHORIZED_USER;
constexpr int kNotAuthorized = TUNORA_NOT_AUTHORIZED;
constexpr char kApplicationPrivilege[] = "VANO.XWS.Tunora.Application";
constexpr char kAnyAddress[] = "0.0.0.0";

// The standing of userName now: privilege and administrator membership.
int JudgeUser(const char* userName) {
  if (VLIBAppPrivUserHas(userName, kApplicationPrivilege, kAnyAddress) != 1) return kNotAuthorized;
  int administrator = VLIBGroupIsAdminGroupMem(userName, 0);
  if (administrator == -1) {
    TN_LOGE_COLON("VANOGroupIsAdminGroupMem(%s) failed. [0x%04X %s:%d]", userName, TN_SDK_ERROR_DETAIL);
    return kNotAuthorized;
  }
  return administrator == 1 ? kAdministrator : kUser;
}

// Finds the first record carrying sessionId and judges its user; the lock
// is held. Lines longer than a record are taken in record-sized pieces.
int JudgeSessionInFile(int fd, const char* sessionId, char* userName, int bufferSize) {
  tunora::LineReader lines(fd, tunora::kSessionRecordSize - 1);
  if (!lines.ok()) return kNotAuthorized;
  const size_t idLength = strlen(sessionId);
  const char* line;
  size_t length;
  while (lines.Next(&line, &length)) {
    tunora::RecordPiece pieces[3];
    if (tunora::SplitRecord(line, length, pieces, 3) < 3) continue;
    const tunora::RecordPiece& id = pieces[2];
    if (id.length != idLength || memcmp(id.text, sessionId, idLength) != 0) continue;
    // Text behind a zero byte was never part of the line's record.
    if (memchr(line, '\0', static_cast<size_t>(id.text + id.length - line)) != nullptr) continue;
    char name[tunora::kSessionRecordSize];
    snprintf(name, sizeof name, "%.*s", static_cast<int>(pieces[1].length), pieces[1].text);
    int standing = JudgeUser(name);
    if (standing != kNotAuthorized) snprintf(userName, static_cast<size_t>(bufferSize), "%s", name);
    return standing;
  }
  return kNotAuthorized;
}

}  // namespace

extern "C" int TunoraIphoneIsAuthorized(const char* sessionId, char* userName, int bufferSize) {
  if (sessionId == nullptr || userName == nullptr || bufferSize < 1) {
    TN_LOGE_PAREN("Bad parameter.");
    return kNotAuthorized;
  }
  // Only asked for: a request without any client address is not served.
  char address[tunora::kClientAddressSize];
  if (tunora::GetClientAddress(address) != 0) return kNotAuthorized;

  int lock = tunora::BeginCriticalSection();
  if (lock < 0) {
    TN_LOGE_PAREN("BeginCriticalSection Failed.");
    return kNotAuthorized;
  }
  int file = tunora::OpenSessionFileForReading();
  if (file < 0) {
    VLIBCErrSetEx(VLIBC_ERR_FILE_OPEN, TN_LOG_UNIT, __LINE__);
    close(lock);
    return kNotAuthorized;
  }
  int result = JudgeSessionInFile(file, sessionId, userName, bufferSize);
  close(file);
  close(lock);
  return result;
}

namespace {

enum class Holding { kHeld, kNotHeld, kUnknown };

// Whether a record of ours carries sessionId; kUnknown when the file could
// not be read. A planted file holds no session the check would accept.
Holding LookUpSession(const char* sessionId) {
  char line[tunora::kSessionLookupSize];
  switch (tunora::LookUpRecord(sessionId, line, sizeof line)) {
    case tunora::RecordLookup::kFound: {
      tunora::RecordPiece pieces[2];
      return tunora::SplitRecord(line, strlen(line), pieces, 2) >= 2 ? Holding::kHeld : Holding::kNotHeld;
    }
    case tunora::RecordLookup::kMissing:
      return Holding::kNotHeld;
    case tunora::RecordLookup::kFailed:
      break;
  }
  return Holding::kUnknown;
}

}  // namespace

extern "C" int TunoraIphoneLogout(const char* sessionId) {
  if (sessionId == nullptr) {
    TN_LOGE_PAREN("Bad parameter.");
    return 0;
  }
  int lock = tunora::BeginCriticalSection();
  if (lock < 0) {
    TN_LOGE_PAREN("BeginCriticalSection Failed.");
    return 0;
  }
  int result = 1;  // also when no record carries the id
  if (LookUpSession(sessionId) == Holding::kHeld) {
    // A logout that reports success while the id still passes the check
    // would leave the session open behind the user's back: confirm it.
    if (VLIBCFileSetLine(tunora::kSessionFilePath, sessionId, nullptr, 0) < 0 ||
        LookUpSession(sessionId) != Holding::kNotHeld) {
      TN_LOGE_PAREN("VLIBCFileSetLine Failed.");
      result = 0;
    }
    if (tunora::RestrictSessionFileMode() != 0) {
      TN_LOGE_COLON("chmod failed, errno: %s", strerror(errno));
      result = 0;
    }
  }
  close(lock);
  return result;
}
