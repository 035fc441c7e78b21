// Ending a mobile session: its record leaves the session file.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "common/log.h"
#include "platform/system_sdk.h"
#include "session/session_constants.h"
#include "session/session_file.h"
#include "session/session_lock.h"
#include "session/session_record.h"
#include "tunora_iphone.h"

namespace {

constexpr size_t kLookupSize = 1024;

enum class Holding { kHeld, kNotHeld, kUnknown };

// Whether a record of ours carries sessionId; kUnknown when the file could
// not be read. The SDK is given the path only while the file there is ours,
// so a chosen id never edits a file elsewhere, and a planted file holds no
// session the check would accept.
Holding FindSession(const char* sessionId) {
  if (tunora::CheckSessionFile() != tunora::SessionFileState::kTrusted) return Holding::kNotHeld;
  char line[kLookupSize];
  int found = VLIBCFileGetLine(tunora::kSessionFilePath, sessionId, line, sizeof line, 0);
  if (found > 0) {
    tunora::RecordPiece pieces[2];
    return tunora::SplitRecord(line, strlen(line), pieces, 2) >= 2 ? Holding::kHeld : Holding::kNotHeld;
  }
  if (found == 0 || VLIBCErrGet() == VLIBC_ERR_FILE_OPEN) return Holding::kNotHeld;
  return Holding::kUnknown;
}

}  // namespace

extern "C" int TunoraIphoneLogout(const char* sessionId) {
  if (sessionId == nullptr) {
    TN_LOGE("%s (%d) Bad parameter.");
    return 0;
  }
  int lock = tunora::BeginCriticalSection();
  if (lock < 0) {
    TN_LOGE("%s (%d) BeginCriticalSection Failed.");
    return 0;
  }
  int result = 1;  // also when no record carries the id
  if (FindSession(sessionId) == Holding::kHeld) {
    // A logout that reports success while the id still passes the check
    // would leave the session open behind the user's back: confirm it.
    if (VLIBCFileSetLine(tunora::kSessionFilePath, sessionId, nullptr, 0) < 0 ||
        FindSession(sessionId) != Holding::kNotHeld) {
      TN_LOGE("%s (%d) VLIBCFileSetLine Failed.");
      result = 0;
    }
    if (tunora::RestrictSessionFileMode() != 0) {
      TN_LOGE("%s:%d chmod failed, errno: %s", strerror(errno));
      result = 0;
    }
  }
  close(lock);
  return result;
}
