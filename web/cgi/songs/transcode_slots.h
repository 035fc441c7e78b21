// How many songs are re-encoded at once. An encode holds a worker of its
// program for as long as the song plays, so encodes are bounded twice: at
// most two at once for one user, refused at once beyond that (so one
// phone's parallel streams cannot take the workers others need), and no
// more in all than the CPUs and fewer than a pool's workers (so calls that
// need no encode still find one). A slot is an exclusive flock on a lock
// file of the state folder ("transcode-slot-N", "transcode-user-HEX-N");
// the kernel frees it when its program ends, however it ends.
#ifndef TUNORA_WEB_TRANSCODE_SLOTS_H
#define TUNORA_WEB_TRANSCODE_SLOTS_H

#include <string>

namespace tunora_web {

constexpr int kTranscodesPerUser = 2;

// The setting with the number of workers of each program's pool; unset
// for programs that run one process a request.
constexpr char kPoolWorkersVariable[] = "TUNORA_WEB_POOL_WORKERS";

// The number of slots in all: the CPUs online, and one fewer than the
// pool's workers where the program runs in a pool.
int TranscodeSlotCount();

class TranscodeSlot {
 public:
  // Takes one of the user's own slots, or throws HttpError 503 (kBusy)
  // with Retry-After at once; then a free slot of all, waiting up to about
  // two seconds for one (a phone that skips a song ends the old stream as
  // it asks for the next), else 503 too, as when the state folder cannot be
  // used.
  explicit TranscodeSlot(const std::string& user);
  ~TranscodeSlot();
  TranscodeSlot(const TranscodeSlot&) = delete;
  TranscodeSlot& operator=(const TranscodeSlot&) = delete;

 private:
  int userFd_ = -1;
  int fd_ = -1;
};

}  // namespace tunora_web

#endif
