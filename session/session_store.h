// The session store every CGI process of the appliance shares: the session
// file with one record a line, its lock, the record format and the client
// address a record is written for.
//
// Both files sit in the world-writable /tmp, so nothing is used there unless
// it is ours: a session or lock file that is a link, not a regular file, has
// more than one link, or belongs to another user than the effective one or
// root, is never opened for use nor handed to the SDK's line operations.
#ifndef TUNORA_SESSION_SESSION_STORE_H
#define TUNORA_SESSION_SESSION_STORE_H

#include <stddef.h>

#include "tunora_iphone.h"

namespace tunora {

// One line per session.
constexpr char kSessionFilePath[] = TUNORA_SESSION_FILE;
// Only its advisory lock matters: nothing is ever written to it. Created
// with mode 0600, and set to it when it is ours and more open.
constexpr char kSessionLockPath[] = "/tmp/tunora_iphone.user.lock";

constexpr size_t kClientAddressSize = 32;  // at most 31 characters
constexpr size_t kSessionIdLength = TUNORA_SESSION_ID_LENGTH;
constexpr size_t kSessionIdSize = kSessionIdLength + 1;
// A record is written, and read by the check, in this many bytes: at most
// 747 characters a line.
constexpr size_t kSessionRecordSize = TUNORA_SESSION_RECORD_SIZE;
// Logout looks its record up through the SDK in a buffer of this size.
constexpr size_t kSessionLookupSize = 1024;

// Fills buffer (kClientAddressSize bytes) from the CGI environment: the
// first entry of HTTP_X_FORWARDED_FOR, else HTTP_CLIENT_IP, else REMOTE_ADDR,
// cut to 31 characters and taken as it is. 0 when one of them is set, -1
// (buffer untouched) when none is.
int GetClientAddress(char* buffer);

// Takes the exclusive advisory lock on the lock file, polling for about a
// minute. Returns the lock file's descriptor while the lock is held (closing
// it releases the lock), -2 when the lock file cannot be opened or created
// (or is not ours), -1 when the lock was not obtained in time.
int BeginCriticalSection();

// The record "address:user:id:uptime:uptime:1". Fields are split at ':' the
// way strtok does (empty pieces skipped) and nothing is escaped.
struct RecordPiece {
  const char* text;
  size_t length;
};

// True when text would break a record apart: a ':' or a line break.
bool BreaksRecord(const char* text);

// True when the record of userName at address fits its buffer whole, at
// any uptime: a cut record would hold a cut id that no cookie matches.
bool RecordFits(const char* address, const char* userName);

// Writes the record into record (kSessionRecordSize bytes).
void FormatRecord(char* record, const char* address, const char* userName, const char* id, long uptime);

// Splits the length characters of line into at most maxPieces pieces and
// returns how many it found; a line feed that ends the text belongs to no
// piece. Zero bytes count as text here: callers that need strtok's stop at
// one check the pieces they use.
size_t SplitRecord(const char* line, size_t length, RecordPiece* pieces, size_t maxPieces);

enum class RecordLookup {
  kFound,    // line holds the record carrying the id
  kMissing,  // no record carries it, or no session file of ours is there
  kFailed,   // the SDK's lookup failed otherwise
};

// Looks the record carrying sessionId up with the SDK's line lookup, into
// line (size bytes). The SDK gets the path only while the file there is
// ours, so a chosen id never reads or edits a file elsewhere.
RecordLookup LookUpRecord(const char* sessionId, char* line, size_t size);

// Creates the session file with mode 0600 when it is missing, before the
// SDK appends to it. False (errno set) when it cannot, or when the file there
// is not ours.
bool PrepareSessionFile();

// Sets the mode of the file now at the path to 0600 through a descriptor,
// after an SDK change that may have replaced the file. 0, or -1 with errno.
int RestrictSessionFileMode();

// Opens the session file for reading: the descriptor, or -1 (errno set) when
// it is missing or not ours.
int OpenSessionFileForReading();

}  // namespace tunora

#endif
