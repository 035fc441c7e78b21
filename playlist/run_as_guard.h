// A scoped switch of the process's effective user and group ids.
//
// Some file-system steps of playlist handling must run as the superuser while
// the rest of a request keeps the ids the process had on entry. Code opens
// such a step with IF_RUN_AS(uid, gid):
//
//   IF_RUN_AS(0, 0) {
//     ... runs with effective ids (0, 0) ...
//   } else {
//     TN_LOGE_COLON("Failed to run as root.");
//     ... fail ...
//   }
//
// The guard lives until the end of the whole if/else, so the saved ids come
// back after whichever block ran, on every way out of it. Only effective ids
// change; real and saved ids are left as they are. A restore that fails ends
// the process: a host must never go on serving requests as the superuser.
#ifndef TUNORA_PLAYLIST_RUN_AS_GUARD_H
#define TUNORA_PLAYLIST_RUN_AS_GUARD_H

#include <stdint.h>
#include <sys/types.h>

#include "common/log.h"

namespace _________ {

class __ {
 public:
  // Saves the current effective ids and switches to (uid, gid); an id of
  // -1 is left as it is.
  __(uid_t uid, gid_t gid, const char* sourceFile, int32_t sourceLine, const char* scopeName);
  ~__();

  __(const __&) = delete;
  __& operator=(const __&) = delete;

  // True when the target ids are in effect.
  bool switched() const { return switched_; }

 private:
  uid_t savedUid_;
  gid_t savedGid_;
  const char* sourceFile_;
  int32_t sourceLine_;
  const char* scopeName_;
  bool switched_;
};

}  // namespace _________

#define IF_RUN_AS(uid, gid)                                                            \
  if (_________::__ tn_run_as_guard{(uid), (gid), TN_LOG_UNIT, __LINE__, "IF_RUN_AS"}; \
      tn_run_as_guard.switched())

#endif
