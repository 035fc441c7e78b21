// The music library's playlist and media record, as this library sees it.
//
// The music library owns the full layout. This declaration carries the fields
// the mobile library reads and writes, in the library's order and widths, plus
// a few descriptive fields of our own. Everything before pNext is the record's
// body; copying a record copies the body and never the link.
#ifndef TUNORA_PLATFORM_PLAYLIST_REC_H
#define TUNORA_PLATFORM_PLAYLIST_REC_H

#include <stddef.h>
#include <stdint.h>

struct _PLAYLIST_REC {
  uint32_t ulID;                // song id in the music database; 0 when blank
  char szPath[4096];            // file path, playlist path or stream address
  char szTitle[255];            // display title
  char szType[33];              // kind of entry, "playlists" for a playlist file
  char szArtist[256];           // descriptive, filled by the music library
  char szAlbum[256];            // descriptive, filled by the music library
  char szGenre[64];             // descriptive, filled by the music library
  char szCoverUrl[256];         // relative web path of the cover picture
  char szCTime[32];             // ctime(3) text of the status-change time
  char szMTime[32];             // ctime(3) text of the modification time
  uint32_t ulDuration;          // playing time in seconds, 0 when unknown
  uint32_t ulTrack;             // track number, 0 when unknown
  uint32_t ulYear;              // year, 0 when unknown
  uint32_t ulBitrate;           // bit rate as the source states it
  uint32_t ulSampleRate;        // sampling frequency in Hz, 0 when unknown
  int64_t llFileSize;           // size of the file in bytes
  struct _PLAYLIST_REC* pNext;  // next record of the list, null at the end
};

// The record body: every byte in front of the link.
#define PLAYLIST_REC_BODY_SIZE offsetof(struct _PLAYLIST_REC, pNext)

#ifdef __cplusplus
// Offsets are the same on 32-bit and 64-bit builds because nothing
// pointer-sized stands in front of the link.
static_assert(offsetof(_PLAYLIST_REC, ulID) == 0, "ulID opens the body");
static_assert(offsetof(_PLAYLIST_REC, szPath) == 4, "szPath layout");
static_assert(offsetof(_PLAYLIST_REC, szTitle) == 4100, "szTitle layout");
static_assert(offsetof(_PLAYLIST_REC, szType) == 4355, "szType follows szTitle directly");
static_assert(offsetof(_PLAYLIST_REC, szCoverUrl) == 4964, "szCoverUrl layout");
static_assert(offsetof(_PLAYLIST_REC, szCTime) == 5220, "szCTime layout");
static_assert(offsetof(_PLAYLIST_REC, szMTime) == 5252, "szMTime layout");
static_assert(offsetof(_PLAYLIST_REC, ulBitrate) == 5296, "ulBitrate layout");
static_assert(offsetof(_PLAYLIST_REC, llFileSize) == 5304, "llFileSize layout");
static_assert(offsetof(_PLAYLIST_REC, pNext) == 5312, "the body ends at the link");
// 32-bit builds pad the 4-byte link to the record's 8-byte alignment.
static_assert(sizeof(_PLAYLIST_REC) == 5320, "no tail beyond the link");
#endif

#endif
