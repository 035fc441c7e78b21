// Holders that release what a call owns (record lists, private copies of
// texts) on every path out of it.
#ifndef TUNORA_MEDIA_OWNED_MEMORY_H
#define TUNORA_MEDIA_OWNED_MEMORY_H

#include <stdlib.h>

#include <memory>

#include "media/playlist_records.h"
#include "platform/music_library.h"

namespace tunora {

// A list the music library handed out; it goes back to the music library.
struct ReturnToMusicLibrary {
  void operator()(_PLAYLIST_REC* list) const { VANOPlaylistRecFree(list); }
};
using MusicLibraryList = std::unique_ptr<_PLAYLIST_REC, ReturnToMusicLibrary>;

// A list this library built, one calloc'd block per record.
struct FreeRecords {
  void operator()(_PLAYLIST_REC* list) const { FreeRecordList(list); }
};
using OwnRecordList = std::unique_ptr<_PLAYLIST_REC, FreeRecords>;

// A strdup'd text; null when memory ran out.
struct FreeText {
  void operator()(char* text) const { free(text); }
};
using TextCopy = std::unique_ptr<char, FreeText>;

}  // namespace tunora

#endif
