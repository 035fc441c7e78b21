// The session file as this library lets anyone touch it: the SDK's line
// operations get its path only while the file there is one we trust.
#ifndef TUNORA_SESSION_SESSION_FILE_H
#define TUNORA_SESSION_SESSION_FILE_H

namespace tunora {

enum class SessionFileState {
  kTrusted,    // our own regular file, safe to hand to the SDK by path
  kMissing,    // nothing there yet
  kUntrusted,  // something planted: a link, a foreign or special file
};

SessionFileState CheckSessionFile();

// Creates the session file with mode 0600 when it is missing, before the
// SDK appends to it. False (errno set) when it cannot, or when the file there
// is not trusted.
bool PrepareSessionFile();

// Sets the mode of the file now at the path to 0600 through a descriptor,
// after an SDK change that may have replaced the file. 0, or -1 with errno.
int RestrictSessionFileMode();

// Opens the session file for reading: the descriptor, or -1 (errno set) when
// it is missing or not trusted.
int OpenSessionFileForReading();

}  // namespace tunora

#endif
