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

// True when a record of ours carries sessionId. The SDK is given the path
// only while the file there is ours, so a chosen id never edits a file
// elsewhere.
bool HoldsSession(const char* sessionId) {
  if (tunora::CheckSessionFile() != tunora::SessionFileState::kTrusted) return false;
  char line[kLookupSize];
  if (VLIBCFileGetLine(tunora::kSessionFilePath, sessionId, line, sizeof line, 0) <= 0) return false;
  tunora::RecordPiece pieces[2];
  return tunora::SplitRecord(line, strlen(line), pieces, 2) >= 2;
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
  if (HoldsSession(sessionId)) {
    VLIBCFileSetLine(tunora::kSessionFilePath, sessionId, nullptr, 0);
    if (tunora::RestrictSessionFileMode() != 0) {
      TN_LOGE("%s:%d chmod failed, errno: %s", strerror(errno));
      result = 0;
    }
  }
  close(lock);
  return result;
}
