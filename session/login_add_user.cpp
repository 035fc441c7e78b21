#include "session/login_add_user.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <limits>

#include "common/log.h"
#include "platform/system_sdk.h"
#include "session/client_address.h"
#include "session/session_constants.h"
#include "session/session_file.h"
#include "session/session_id.h"
#include "session/session_lock.h"
#include "session/session_record.h"

namespace tunora {
namespace {

enum class IdUse { kFree, kTaken, kError };

// Looked up without the lock: a drawn id is as good as unique, and the
// lookup guards only against the rare repeat.
IdUse FindIdInUse(const char* id) {
  // No file, or one planted there: no record of ours can hold the id, and
  // the append will refuse such a file.
  if (CheckSessionFile() != SessionFileState::kTrusted) return IdUse::kFree;
  char line[kSessionRecordSize];
  int found = VLIBCFileGetLine(kSessionFilePath, id, line, sizeof line, 0);
  if (found > 0) return IdUse::kTaken;
  if (found == 0 || VLIBCErrGet() == VLIBC_ERR_FILE_OPEN) return IdUse::kFree;
  return IdUse::kError;
}

// A whole second even when a signal arrives meanwhile.
void PauseOneSecond() {
  struct timespec left = {1, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Fills id with an id no record holds and uptime with the second it was
// drawn in. False when a step failed (logged where the step has a line).
bool DrawFreeId(char* id, long* uptime) {
  for (;;) {
    struct sysinfo info;
    memset(&info, 0, sizeof info);
    if (sysinfo(&info) != 0) {
      TN_LOGE("%s (%d) sysinfo Failed, reason=%s", strerror(errno));
      return false;
    }
    *uptime = info.uptime;
    if (!DrawSessionId(id)) {
      TN_LOGE("%s (%d) getrandom Failed, reason=%s", strerror(errno));
      return false;
    }
    IdUse use = FindIdInUse(id);
    if (use == IdUse::kError) return false;
    PauseOneSecond();
    if (use == IdUse::kFree) return true;
  }
}

// Appends the record and makes the file private again; the lock is held.
bool AppendRecord(const char* record) {
  if (!PrepareSessionFile() || VLIBCFileAddLine(kSessionFilePath, nullptr, record, kAddLineFlags) == -1) {
    TN_LOGE("%s (%d) VLIBCFileAddLine Failed.");
    return false;
  }
  if (RestrictSessionFileMode() != 0) {
    TN_LOGE("%s:%d chmod failed, errno: %s", strerror(errno));
    return false;
  }
  return true;
}

// A record cut at the buffer's end would hold a cut id that no cookie ever
// matches. Measured with the widest uptime, so the answer does not change as
// the machine runs on.
bool RecordFits(const char* address, const char* userName) {
  constexpr size_t kUptimeWidth = std::numeric_limits<long>::digits10 + 1;
  size_t length = strlen(address) + 1 + strlen(userName) + 1 + kSessionIdLength + 2 * (1 + kUptimeWidth) + 2;
  return length < kSessionRecordSize;
}

}  // namespace

int LoginAddUser(const char* userName) {
  char address[kClientAddressSize];
  // A ':' or line break in either text would forge fields or a second record.
  if (userName == nullptr || BreaksRecord(userName) || GetClientAddress(address) != 0 ||
      BreaksRecord(address) || !RecordFits(address, userName)) {
    TN_LOGE("%s (%d) Bad parameter.");
    return 0;
  }
  setenv("USERNAME", userName, 1);

  char id[kSessionIdSize];
  long uptime = 0;
  if (!DrawFreeId(id, &uptime)) return 0;

  int lock = BeginCriticalSection();
  if (lock < 0) {
    TN_LOGE("%s (%d) BeginCriticalSection Failed.");
    return 0;
  }
  char record[kSessionRecordSize];
  snprintf(record, sizeof record, "%s:%s:%s:%ld:%ld:%d", address, userName, id, uptime, uptime, 1);
  if (!AppendRecord(record)) {
    close(lock);
    return 0;
  }
  printf("Set-Cookie: %s=%s\r\n", "id", id);
  setenv("id", id, 1);
  close(lock);
  return 1;
}

}  // namespace tunora
