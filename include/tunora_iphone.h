// The exported interface of the mobile front end's library, and the
// reference for a host: each export's comment says what it takes, every
// result and when it comes, who owns what, what it logs and which
// environment variables it reads.
//
// Hosts find these functions and tables by symbol name; the record layouts
// below are shared with them, so field order and widths never change.
//
// For every export:
// - It runs to completion on the caller's thread and never calls back into
//   the host. No export keeps state in memory from one call to the next;
//   what outlives a call lives in files (the session file, playlist files,
//   the music library's databases).
// - Results are small integers with the names given beside each export.
//   No exception crosses the interface, but std::bad_alloc when memory runs
//   out in the string work of TunoraIphoneLogin (the permission query) or
//   IPhoneCreateEmptyPlaylist (its string parameters).
// - Log lines go to syslog(3) at LOG_ERR and begin with the source unit and
//   line, as "tunora_iphone (123) ..." or "tunora_iphone:123 ..." (the MP3
//   calls: "mp3_utils"). A line about a failed SDK call ends with
//   "[0x%04X file:line]", the SDK's error code and where it was raised. The
//   library never opens the log: the host's openlog() settings apply.
// - Text parameters are zero-terminated; buffers come with their size in
//   bytes and are written cut to fit and terminated.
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

// Media ids and id lists.
//
// An id names one of four kinds of media: a song of the shared library (a
// decimal number above 0), a song of the user's personal library
// (SZ_PERSONAL_LIBRARY_PREFIX and its number), an internet-radio station
// ("inetradio" and a list type, a blank and an index, such as
// "inetradio_favorite 2") or a playlist entry ("PLSID" and six more fields,
// separated by "_VANOPLSSPTR_").
#define SZ_PERSONAL_LIBRARY_PREFIX "PersonalLibrary_"

// Separators of a mixed id list: SZ_ID_LIST_SEPARATOR when the list holds it
// anywhere, else SZ_ID_LIST_SHORT_SEPARATOR (comma and blank, both).
#define SZ_ID_LIST_SEPARATOR "_VANOSPTR_"
#define SZ_ID_LIST_SHORT_SEPARATOR ", "

// Mobile sessions.
//
// Sessions live in TUNORA_SESSION_FILE, one record a line
// ("address:user:id:uptime:uptime:1"), shared by every CGI process and
// serialised by an exclusive flock(2) on "/tmp/tunora_iphone.user.lock",
// which a call waits for about a minute at most. Both files are used only
// while they are regular files of the effective user or root with a single
// link, and both are kept at mode 0600: the lock file too, since flock works
// on a descriptor opened for reading. A host that reads the records itself
// (to count a user's sessions) takes the path from here.
#define TUNORA_SESSION_FILE "/tmp/tunora_iphone.user"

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

extern "C" {

// TunoraIphoneLogin: checks the credentials typed at the mobile login and
// opens a session.
//
// Takes the caller's record, only read; szUserName and szPassword are
// required, szOption too when blOption is non-zero. The record goes whole to
// the SDK's login test. In this order:
// - TUNORA_LOGIN_ERROR: no record, or a required field is null (logged
//   "Bad parameter."); also when the expiry check fails with any SDK error
//   but the expiry error itself (logged with the SDK detail).
// - TUNORA_LOGIN_ROOT: the user name is "root" in any case; nothing logged.
// - TUNORA_LOGIN_EXPIRED: the account has expired.
// - TUNORA_LOGIN_REFUSED: the expiry check raised the SDK's expiry error, or
//   the user may not use the music application.
// - any other value: the login test's own result, returned unchanged
//   whenever it is not 1.
// - TUNORA_LOGIN_OK: credentials and permission are good. A session was then
//   opened, unless that failed, which is logged ("LoginAddUser failed." after
//   the failing step's line) and leaves no cookie.
//
// A session is opened only when the user name and the client address hold
// no ':' nor line break and their record fits TUNORA_SESSION_RECORD_SIZE
// bytes; it takes at least one second (the id is looked up, then the call
// pauses). On success the call appends the record, prints
// "Set-Cookie: id=<session id>\r\n" on standard output (stdio, unflushed:
// the host is still writing its CGI header) and sets the environment
// variable "id" to the session id.
//
// Environment: reads SZ_FORWARDED_FOR_VARIABLE, SZ_CLIENT_IP_VARIABLE and
// SZ_REMOTE_ADDR_VARIABLE; sets "USERNAME" to the user name once name and
// address have passed the checks above, and "id" as above.
enum {
  TUNORA_LOGIN_OK = 1,
  TUNORA_LOGIN_EXPIRED = -1,
  TUNORA_LOGIN_REFUSED = -2,
  TUNORA_LOGIN_ROOT = -3,
  TUNORA_LOGIN_ERROR = -4,
};
int TunoraIphoneLogin(_LOGIN_REC* record);

// TunoraIphoneIsAuthorized: whose session is this, and may that user still
// use the music application?
//
// Takes the session id from the cookie and a buffer of bufferSize bytes for
// the user name. The first record carrying the id decides, judged anew on
// every call (the application privilege, administrator membership):
// - TUNORA_AUTHORIZED_ADMIN: a live session of an administrator.
// - TUNORA_AUTHORIZED_USER: a live session of any other user.
// Both copy the user name into the buffer, cut to bufferSize - 1 characters;
// a buffer of TUNORA_SESSION_RECORD_SIZE bytes never cuts it.
// - TUNORA_NOT_AUTHORIZED: anything else, with the buffer untouched: a null
//   id or buffer or a size below 1 (logged "Bad parameter."), no client
//   address in the environment (not logged), the lock not taken (logged),
//   no session file (the SDK error 0x900 is then recorded), no record with
//   the id, no privilege, or an administrator check that failed (logged
//   with the SDK detail).
//
// Environment: reads SZ_FORWARDED_FOR_VARIABLE, SZ_CLIENT_IP_VARIABLE and
// SZ_REMOTE_ADDR_VARIABLE; one of them must be set, its value is not
// compared with the session's.
enum {
  TUNORA_AUTHORIZED_ADMIN = 2,
  TUNORA_AUTHORIZED_USER = 1,
  TUNORA_NOT_AUTHORIZED = -4,
};
int TunoraIphoneIsAuthorized(const char* sessionId, char* userName, int bufferSize);

// TunoraIphoneLogout: ends the session with this id, whoever's it is.
//
// - TUNORA_LOGOUT_OK: the record carrying the id was removed and is gone;
//   also when none carried it, there is no session file, or the file could
//   not be read (nothing is then changed).
// - TUNORA_LOGOUT_FAILED: a null id (logged "Bad parameter."), the lock not
//   taken (logged), a record the SDK did not remove (logged), or the file's
//   mode not set back to 0600 (logged); the session may then still be live.
//
// Reads no environment variable.
enum {
  TUNORA_LOGOUT_OK = 1,
  TUNORA_LOGOUT_FAILED = 0,
};
int TunoraIphoneLogout(const char* sessionId);

}  // extern "C"

// Results of GetMediaByID, GetMediaListFromLocalIDList and
// GetMediaListFromMixedIDList.
enum {
  TUNORA_MEDIA_OK = 1,
  TUNORA_MEDIA_FAILED = 0,
};

// Record lists: a list is a pointer to its first _PLAYLIST_REC, chained by
// pNext; the empty list is null. A list the library returns is the caller's,
// also the part left by a call that failed, and each of its records is a
// separate heap block that the caller releases with free().

// GetMediaByID (C++ linkage: hosts bind its mangled name): copies the body
// of the first record of list whose ulID is id into out; out keeps its own
// pNext, and nothing else of list is touched.
// - TUNORA_MEDIA_OK: copied, or no record carries id (out then stays as it
//   was: a blank record stays blank).
// - TUNORA_MEDIA_FAILED: list or out null, or id 0 (logged "Bad parameters").
int GetMediaByID(_PLAYLIST_REC* list, _PLAYLIST_REC* out, unsigned long id);

// GetMediaListFromLocalIDList (C++ linkage): the songs of one library.
//
// Takes the library selector handed to the music library ("actual_shared" or
// "actual_personal"), the user name, the ids as decimal numbers separated by
// any run of blanks and commas (the caller's text is not changed), and where
// to store the list. The music database is asked once for all ids; then one
// record is made per id, in the ids' order, duplicates included: a copy of
// the song's record, or a blank one for a song the database does not hold
// (or a token that is no number, logged "Bad parameters" for 0), each with
// szCoverUrl "3rdparty/Tunora/webUI/getcover.cgi/ebdart/<ulID>.jpg".
// - TUNORA_MEDIA_OK: *outList holds the first record, or is untouched when
//   the text holds no id.
// - TUNORA_MEDIA_FAILED: outList or idList null (logged "Bad parameter."),
//   the music library failed (logged), or memory ran out (logged "Failed to
//   calloc."; the records already linked at *outList are the caller's).
int GetMediaListFromLocalIDList(const char* library, const char* userName, const char* idList,
                                _PLAYLIST_REC** outList);

extern "C" {

// IsPersonalLibraryID: TUNORA_PERSONAL_ID when the id begins with
// SZ_PERSONAL_LIBRARY_PREFIX (exactly, case-sensitive), else
// TUNORA_NOT_PERSONAL_ID (also for null). Logs nothing.
enum {
  TUNORA_PERSONAL_ID = 1,
  TUNORA_NOT_PERSONAL_ID = 0,
};
int IsPersonalLibraryID(const char* szID);

// AddPersonalLibraryPrefix: writes SZ_PERSONAL_LIBRARY_PREFIX and the text
// the buffer held (at most 4095 characters of it) back into the buffer, cut
// to bufferSize - 1 characters. Returns the length of the whole prefixed
// text, also when the buffer received less; a text that already carries the
// prefix is prefixed again. TUNORA_PREFIX_BAD_PARAMETER for a null buffer or
// a size below 1, which are left alone. Logs nothing.
enum {
  TUNORA_PREFIX_BAD_PARAMETER = -1,
};
int AddPersonalLibraryPrefix(char* szID, int bufferSize);

// RemovePersonalLibraryPrefix: a pointer into szID just behind the first
// SZ_PERSONAL_LIBRARY_PREFIX anywhere in it (not only at its start), valid
// as long as szID; nothing is copied. Null when szID holds no prefix (logged
// with szID) or is null (logged "Bad parameter.").
const char* RemovePersonalLibraryPrefix(const char* szID);

// GetMediaListFromMixedIDList: the client's queue as one record list.
//
// Takes the user name, the id list (separated as SZ_ID_LIST_SEPARATOR says)
// and where to store the list. Songs of each library are resolved in one
// bulk lookup (as GetMediaListFromLocalIDList does); stations and playlist
// entries one by one. The list keeps the ids' order:
// - a song: a copy of its record (blank but the cover path when the
//   database does not hold it);
// - a personal id without a number above 0: a blank record (logged);
// - a station or playlist entry: its record, or none when it cannot be
//   resolved (logged with the id);
// - anything else (0, a negative number, an empty or unknown id): no
//   record (logged "unknown ID = <id>").
// Results:
// - TUNORA_MEDIA_OK: *outList holds the first record, or is untouched when
//   no id gave one.
// - TUNORA_MEDIA_FAILED: a null parameter (logged "Bad parameter."), a list
//   that cannot be split, songs the music library could not resolve, or
//   memory that ran out (each logged). *outList is untouched, except after
//   "Failed to calloc.": the records already linked there are the caller's.
//
// A playlist entry of a personal playlist kept by name switches the
// process's effective user and group to root for a moment: no other thread
// of the process may depend on them meanwhile.
int GetMediaListFromMixedIDList(const char* userName, const char* idList, _PLAYLIST_REC** outList);

// IPhoneCreateEmptyPlaylist: a new, empty playlist of the user.
//
// Takes the wanted name (read and written), the path (written only), the
// user's account name, and shared: non-zero for a shared playlist, zero for
// one of the user's own. The file is "<base>/playlists/<name>.m3u" under the
// shared music folder, the user's personal library or the user's preference
// folder; the playlists folder is made (mode 0777, the user's, group 100)
// when missing. The first free name of name, name(1), name(2), ... is taken.
// A shared playlist and one in the personal library are registered in the
// music database; one in the preference folder is kept by its file alone.
// - TUNORA_PLAYLIST_CREATED: name holds the name used, path the file's path.
// - TUNORA_PLAYLIST_FAILED: name and path unchanged. A name holding '/'
//   (nothing touched, nothing logged), a path that would not fit 4095
//   characters, no base folder, a folder that cannot be made, a failed
//   switch to root, or a file the music library could not write (each
//   logged); or a registration that failed (not logged: the new file stays,
//   so the next call takes the next number).
//
// The existence tests and the folder work switch the process's effective
// user and group to root for their length (a failed switch is logged at
// LOG_AUTH; a failed switch back is logged at LOG_CRIT and aborts the
// process rather than let it serve on as root); the file is written and
// registered with the caller's own ids. The process umask is not changed.
enum {
  TUNORA_PLAYLIST_CREATED = 1,
  TUNORA_PLAYLIST_FAILED = 0,
};
int IPhoneCreateEmptyPlaylist(std::string& name, std::string& path, const std::string& user, int shared);

// MP3 seeking. The reader is the host's: it zero-fills an MP3_READER, opens
// file for reading, sets fileLength and closes the stream itself. The calls
// position the stream as they refill the window; nothing else of it is
// kept, so calls on different readers may run at once.

// GetByte: the byte at position, 0 to 255, from the window, or after a
// refill that starts the window at position (one seek, one read of 16384
// bytes). TUNORA_NO_BYTE when it cannot be read: a null reader or stream,
// a failed seek, or a position at or beyond the end of the file (the window
// is then empty there). TUNORA_NO_BYTE is also an ordinary byte value:
// callers keep their reads inside fileLength. Logs nothing.
enum {
  TUNORA_NO_BYTE = 17,
};
int GetByte(MP3_READER* reader, int64_t position);

// ParseMPEG: finds and decodes the next MPEG audio frame header from
// *position on, never in the file's last ten bytes.
// - TUNORA_MPEG_HEADER_FOUND: *header is filled; *position and
//   header->headerOffset hold the offset of the header's sync byte.
// - TUNORA_MPEG_HEADER_NONE, in three cases a caller tells apart by
//   *position: a null parameter or stream (logged "Bad parameter.", nothing
//   written); no sync before the limit (logged "MPEG Header not found",
//   *position moved to at least fileLength - 10); or a sync whose header is
//   rejected (not logged, *position left on the sync byte: step one byte on
//   before searching again; the fields decoded so far stay written).
enum {
  TUNORA_MPEG_HEADER_FOUND = 1,
  TUNORA_MPEG_HEADER_NONE = 0,
};
int ParseMPEG(MP3_READER* reader, int64_t* position, MPEG_HEADER* header);

// GetSeekOffset: the byte offset where playback resumes after frameCount
// frames of the MP3 file at path, counted from the end of a leading ID3v2
// tag (its size bytes taken whole), by walking the frame headers.
// frameCount 0 or less gives the start of the audio data. The offset after
// a frame is the byte behind it, moved on over a run of zero bytes that
// follows it; it may lie beyond the end of the file (a cut last frame, a tag
// size larger than the file).
// - TUNORA_SEEK_FAILED (0): a null path (logged "Bad parameter."), a path
//   that cannot be opened or is not a regular file (logged with the path;
//   opened without blocking, so a FIFO never holds the call up), or a
//   length that cannot be measured (logged). 0 is also the start of an
//   untagged file: a host that must tell the two apart checks the file.
// The file is opened and closed within the call; "MPEG Header not found" is
// logged once when the walk runs out of headers.
enum {
  TUNORA_SEEK_FAILED = 0,
};
int64_t GetSeekOffset(const char* path, int32_t frameCount);

// Menu tables: rows of {id, label key, icon file, image path}, ended by a
// row of null pointers: 8 root rows, 3 radio rows. Constant data of the
// library; never written.
extern const char* const grzRootMenu[9][4];
extern const char* const grzRadioItem[4][4];

}  // extern "C"

#endif
