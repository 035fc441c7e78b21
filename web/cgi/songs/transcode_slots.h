// How many songs are re-encoded at once: one a CPU, so that transcoded
// streams never starve the rest of the server. A slot is an exclusive
// flock on one of the lock files "transcode-slot-N" of the state folder;
// the kernel frees it when its program ends, however it ends.
#ifndef TUNORA_WEB_TRANSCODE_SLOTS_H
#define TUNORA_WEB_TRANSCODE_SLOTS_H

namespace tunora_web {

// The number of slots: the CPUs online.
int TranscodeSlotCount();

class TranscodeSlot {
 public:
  // Takes a free slot, waiting up to about two seconds for one (a phone
  // that skips a song ends the old stream as it asks for the next). Throws
  // HttpError 503 with Retry-After when every slot stays taken or the
  // state folder cannot be used.
  TranscodeSlot();
  ~TranscodeSlot();
  TranscodeSlot(const TranscodeSlot&) = delete;
  TranscodeSlot& operator=(const TranscodeSlot&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tunora_web

#endif
