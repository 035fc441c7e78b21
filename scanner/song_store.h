// Where a scan puts what it reads: the music database, or a test's memory.
// A scan is one session of the store: it finds what the store knows of a
// path, puts what changed, marks what stayed, and at the end sweeps every
// song the session neither put nor marked.
#ifndef TUNORA_SCANNER_SONG_STORE_H
#define TUNORA_SCANNER_SONG_STORE_H

#include <stdint.h>

#include <optional>
#include <string>

#include "scanner/scanned_song.h"

namespace tunora_scanner {

class SongStore {
 public:
  struct Known {
    uint32_t id = 0;
    FileStamp stamp;  // inode 0 when the store does not keep it
  };

  virtual ~SongStore() = default;

  // Starts a scan session.
  virtual void Begin() = 0;
  virtual std::optional<Known> Find(const std::string& path) = 0;
  // Adds or replaces the song of song.path; a known path keeps its id.
  virtual void Put(const ScannedSong& song) = 0;
  // The song Find gave for path is still there, unchanged.
  virtual void Keep(const std::string& path) = 0;
  // Makes the puts and keeps so far durable (one transaction a batch).
  virtual void Flush() = 0;
  // Removes the songs this session neither put nor kept; how many.
  virtual uint32_t Sweep() = 0;
  // The number of songs the store holds.
  virtual uint32_t Count() = 0;
};

}  // namespace tunora_scanner

#endif
