// The exported interface of the mobile front end's library.
//
// Hosts find these functions and tables by symbol name; the record layouts
// below are shared with them, so field order and widths never change.
#ifndef TUNORA_IPHONE_H
#define TUNORA_IPHONE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

// The music library's record; its full declaration comes with the music
// library (our stand-in declares it in platform/playlist_rec.h).
struct _PLAYLIST_REC;

// The credentials typed at the mobile login, handed whole to the SDK's
// login test. The login itself reads only these four fields.
struct _LOGIN_REC {
  const char* szUserName;  // required
  const char* szPassword;  // required; read only by the login test
  const char* szOption;    // required when blOption is non-zero
  int blOption;            // tested only for zero
};

// Byte reader over an open MP3 stream: a 16 KiB window onto the file.
// The owner zero-fills it, opens the stream and sets fileLength.
struct MP3_READER {
  FILE* file;
  int64_t fileLength;
  unsigned char window[16384];
  int64_t windowStart;  // file offset of window[0]
  int64_t windowEnd;    // file offset just past the last valid byte
};

// One decoded MPEG audio frame header.
struct MPEG_HEADER {
  int32_t version;        // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int32_t layer;          // 1..3, -1 for the reserved code
  int32_t crcProtected;   // 1 when a CRC follows the header
  int32_t bitrate;        // kbit/s, 0 for free format
  float byteRate;         // bytes per second
  int32_t sampleRate;     // Hz
  int32_t channelMode;    // 0 stereo, 1 joint, 2 dual, 3 single channel
  int32_t padding;        // 0 or 1
  int32_t modeExtension;  // joint stereo only, else -1
  int32_t emphasis;       // 0..3
  int32_t copyright;      // 0 or 1
  int32_t original;       // 0 or 1
  double duration;        // estimated playing time of the whole file, s
  int32_t frameLength;    // bytes, header included
  int64_t headerOffset;   // file offset of the sync byte
};

static_assert(offsetof(MP3_READER, fileLength) == 8, "MP3_READER layout");
static_assert(offsetof(MP3_READER, window) == 16, "MP3_READER layout");
static_assert(offsetof(MP3_READER, windowStart) == 16400, "MP3_READER layout");
static_assert(offsetof(MP3_READER, windowEnd) == 16408, "MP3_READER layout");
static_assert(sizeof(MP3_READER) == 16416, "MP3_READER layout");
static_assert(offsetof(MPEG_HEADER, byteRate) == 16, "MPEG_HEADER layout");
static_assert(offsetof(MPEG_HEADER, original) == 44, "MPEG_HEADER layout");
static_assert(offsetof(MPEG_HEADER, duration) == 48, "MPEG_HEADER layout");
static_assert(offsetof(MPEG_HEADER, frameLength) == 56, "MPEG_HEADER layout");
static_assert(offsetof(MPEG_HEADER, headerOffset) == 64, "MPEG_HEADER layout");
static_assert(sizeof(MPEG_HEADER) == 72, "MPEG_HEADER layout");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE widths");

// Text constant of the personal-library id prefix.
#define SZ_PERSONAL_LIBRARY_PREFIX "PersonalLibrary_"

// Separators of a mixed id list: SZ_ID_LIST_SEPARATOR when the list holds it
// anywhere, else SZ_ID_LIST_SHORT_SEPARATOR.
#define SZ_ID_LIST_SEPARATOR "_VANOSPTR_"
#define SZ_ID_LIST_SHORT_SEPARATOR ", "

// The CGI variables the session calls take the client address from, in this
// order: the first entry of the forwarded-for list, else the client IP, else
// the peer address. A check without any of them set is refused.
#define SZ_FORWARDED_FOR_VARIABLE "HTTP_X_FORWARDED_FOR"
#define SZ_CLIENT_IP_VARIABLE "HTTP_CLIENT_IP"
#define SZ_REMOTE_ADDR_VARIABLE "REMOTE_ADDR"

// The session id a login draws and a cookie carries: this many characters of
// this alphabet, never ':' (the record separator) nor '/'.
#define SZ_SESSION_ID_ALPHABET ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
#define TUNORA_SESSION_ID_LENGTH 13

// A session record is at most this many bytes with its terminator, so a
// user-name buffer of this size receives any session's name whole.
#define TUNORA_SESSION_RECORD_SIZE 748

// Results of TunoraIphoneLogin besides 1 and the login test's own codes.
enum {
  TUNORA_LOGIN_OK = 1,
  TUNORA_LOGIN_EXPIRED = -1,
  TUNORA_LOGIN_REFUSED = -2,
  TUNORA_LOGIN_ROOT = -3,
  TUNORA_LOGIN_ERROR = -4,
};

// Results of TunoraIphoneIsAuthorized.
enum {
  TUNORA_AUTHORIZED_ADMIN = 2,
  TUNORA_AUTHORIZED_USER = 1,
  TUNORA_NOT_AUTHORIZED = -4,
};

// Results of TunoraIphoneLogout.
enum {
  TUNORA_LOGOUT_OK = 1,
  TUNORA_LOGOUT_FAILED = 0,
};

// Results of GetMediaByID, GetMediaListFromLocalIDList and
// GetMediaListFromMixedIDList.
enum {
  TUNORA_MEDIA_OK = 1,
  TUNORA_MEDIA_FAILED = 0,
};

// Results of IsPersonalLibraryID.
enum {
  TUNORA_PERSONAL_ID = 1,
  TUNORA_NOT_PERSONAL_ID = 0,
};

// Result of AddPersonalLibraryPrefix for a null text or a size below 1;
// otherwise it answers the length of the prefixed text.
enum {
  TUNORA_PREFIX_BAD_PARAMETER = -1,
};

// Results of IPhoneCreateEmptyPlaylist.
enum {
  TUNORA_PLAYLIST_CREATED = 1,
  TUNORA_PLAYLIST_FAILED = 0,
};

// What GetByte answers for a byte it cannot read; 17 is also a byte value.
enum {
  TUNORA_NO_BYTE = 17,
};

// Results of ParseMPEG.
enum {
  TUNORA_MPEG_HEADER_FOUND = 1,
  TUNORA_MPEG_HEADER_NONE = 0,
};

// What GetSeekOffset answers on failure; also the start of an untagged file.
enum {
  TUNORA_SEEK_FAILED = 0,
};

// Type-encoded (C++) linkage: hosts bind these by their mangled names.
int GetMediaByID(_PLAYLIST_REC* list, _PLAYLIST_REC* out, unsigned long id);
int GetMediaListFromLocalIDList(const char* library, const char* userName, const char* idList,
                                _PLAYLIST_REC** outList);

extern "C" {

// Mobile sessions.
int TunoraIphoneLogin(_LOGIN_REC* record);
int TunoraIphoneIsAuthorized(const char* sessionId, char* userName, int bufferSize);
int TunoraIphoneLogout(const char* sessionId);

// Media ids.
int IsPersonalLibraryID(const char* szID);
int AddPersonalLibraryPrefix(char* szID, int bufferSize);
const char* RemovePersonalLibraryPrefix(const char* szID);
int GetMediaListFromMixedIDList(const char* userName, const char* idList, _PLAYLIST_REC** outList);

// Playlists.
int IPhoneCreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared);

// MP3 seeking.
int GetByte(MP3_READER* reader, int64_t position);
int ParseMPEG(MP3_READER* reader, int64_t* position, MPEG_HEADER* header);
int64_t GetSeekOffset(const char* path, int32_t frameCount);

// Menu tables: rows of {id, label key, icon file, image path}, ended by a
// row of null pointers.
extern const char* const grzRootMenu[9][4];
extern const char* const grzRadioItem[4][4];

}  // extern "C"

#endif
