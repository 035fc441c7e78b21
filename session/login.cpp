// The mobile login: account checks, then a new session with an
// unguessable id, recorded in the session store.
#include "session/login.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "common/log.h"
#include "platform/music_library.h"
#include "platform/system_sdk.h"
#include "session/session_store.h"
#include "tunora_iphone.h"

namespace tunora {

// The session id.

namespace {

constexpr char kAlphabet[] = SZ_SESSION_ID_ALPHABET;
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
static_assert(kAlphabetSize == 63, "id alphabet");

// Kernels before getrandom(2) still have /dev/urandom.
bool ReadUrandom(unsigned char* bytes, size_t count) {
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  int savedErrno = errno;
  close(fd);
  errno = savedErrno;
  return done == count;
}

bool RandomBytes(unsigned char* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = getrandom(bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) return ReadUrandom(bytes + done, count - done);
    if (got < 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

char SessionIdChar(unsigned char byte) {
  // Six bits cover the alphabet; the one value past it is drawn again, so no
  // character is favoured.
  unsigned value = byte & 0x3Fu;
  return value < kAlphabetSize ? kAlphabet[value] : '\0';
}

bool DrawSessionId(char* id) {
  size_t filled = 0;
  while (filled < kSessionIdLength) {
    unsigned char bytes[kSessionIdLength * 2];
    if (!RandomBytes(bytes, sizeof bytes)) return false;
    for (unsigned char byte : bytes) {
      char letter = SessionIdChar(byte);
      if (letter != '\0' && filled < kSessionIdLength) id[filled++] = letter;
    }
  }
  id[kSessionIdLength] = '\0';
  return true;
}

// The session.

namespace {

// The last argument the SDK's line append expects from us.
constexpr int kAddLineFlags = 512;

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
      TN_LOGE_PAREN("sysinfo Failed, reason=%s", strerror(errno));
      return false;
    }
    *uptime = info.uptime;
    if (!DrawSessionId(id)) {
      TN_LOGE_PAREN("getrandom Failed, reason=%s", strerror(errno));
      return false;
    }
    // Looked up without the lock: a drawn id is as good as unique, and the
    // lookup guards only against the rare repeat.
    char line[kSessionRecordSize];
    RecordLookup lookup = LookUpRecord(id, line, sizeof line);
    if (lookup == RecordLookup::kFailed) return false;
    PauseOneSecond();
    if (lookup == RecordLookup::kMissing) return true;
  }
}

// Appends the record and makes the file private again; the lock is held.
bool AppendRecord(const char* record) {
  if (!PrepareSessionFile() || VLIBCFileAddLine(kSessionFilePath, nullptr, record, kAddLineFlags) == -1) {
    TN_LOGE_PAREN("VLIBCFileAddLine Failed.");
    return false;
  }
  if (RestrictSessionFileMode() != 0) {
    TN_LOGE_COLON("chmod failed, errno: %s", strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int LoginAddUser(const char* userName) {
  char address[kClientAddressSize];
  // A ':' or line break in either text would forge fields or a second record.
  if (userName == nullptr || BreaksRecord(userName) || GetClientAddress(address) != 0 ||
      BreaksRecord(address) || !RecordFits(address, userName)) {
    TN_LOGE_PAREN("Bad parameter.");
    return 0;
  }
  setenv("USERNAME", userName, 1);

  char id[kSessionIdSize];
  long uptime = 0;
  if (!DrawFreeId(id, &uptime)) return 0;

  int lock = BeginCriticalSection();
  if (lock < 0) {
    TN_LOGE_PAREN("BeginCriticalSection Failed.");
    return 0;
  }
  char record[kSessionRecordSize];
  FormatRecord(record, address, userName, id, uptime);
  if (!AppendRecord(record)) {
    close(lock);
    return 0;
  }
  printf("Set-Cookie: %s=%s\r\n", "id", id);
  setenv("id", id, 1);
  close(lock);
  return 1;
}

// The login's own checks.

namespace {

constexpr char kLoginOption[] = "vano_no_otp_auth";
constexpr char kApplicationName[] = "Tunora";

bool IsCompleteRecord(const _LOGIN_REC* record) {
  if (record == nullptr || record->szUserName == nullptr || record->szPassword == nullptr) return false;
  return record->blOption == 0 || record->szOption != nullptr;
}

// TUNORA_LOGIN_OK to go on, else the login's result.
int CheckExpiry(const char* userName) {
  int expired = VANOUserCheckExpired(userName);
  if (expired == 1) return TUNORA_LOGIN_EXPIRED;
  if (expired >= 0) return TUNORA_LOGIN_OK;
  if (VLIBCErrGet() == VLIBC_ERR_USER_EXPIRY) return TUNORA_LOGIN_REFUSED;
  TN_LOGE_COLON("VANOUserCheckExpired(%s) fail. [0x%04X %s:%d]", userName, TN_SDK_ERROR_DETAIL);
  return TUNORA_LOGIN_ERROR;
}

bool MayUseMusic(const char* userName) {
  AudioUsers::InitUserPermission();
  return AudioUsers::GetUserPermission(std::string(userName)) != 0;
}

}  // namespace

}  // namespace tunora

extern "C" int TunoraIphoneLogin(_LOGIN_REC* record) {
  if (!tunora::IsCompleteRecord(record)) {
    TN_LOGE_PAREN("Bad parameter.");
    return TUNORA_LOGIN_ERROR;
  }
  const char* userName = record->szUserName;
  if (strcasecmp(userName, "root") == 0) return TUNORA_LOGIN_ROOT;
  int expiry = tunora::CheckExpiry(userName);
  if (expiry != TUNORA_LOGIN_OK) return expiry;
  int tested = VanoCgiTestLoginEx(record, tunora::kLoginOption, tunora::kApplicationName);
  if (tested != 1) return tested;
  if (!tunora::MayUseMusic(userName)) return TUNORA_LOGIN_REFUSED;
  // The credentials were good: a session that could not be created is
  // logged, and the login still succeeds (without a cookie).
  if (tunora::LoginAddUser(userName) == 0) TN_LOGE_PAREN("LoginAddUser failed.");
  return TUNORA_LOGIN_OK;
}
