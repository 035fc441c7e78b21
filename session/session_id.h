// Session ids: unguessable tokens drawn from the kernel's random source.
#ifndef TUNORA_SESSION_SESSION_ID_H
#define TUNORA_SESSION_SESSION_ID_H

namespace tunora {

// The id character a random byte stands for, or 0 when the byte is rejected
// (every character of the 63-letter alphabet is equally likely).
char SessionIdChar(unsigned char byte);

// Writes kSessionIdLength characters of '.', '0'-'9', 'A'-'Z', 'a'-'z' and a
// terminating zero to id (kSessionIdSize bytes). False (errno set) when the
// kernel gives no random bytes.
bool DrawSessionId(char* id);

}  // namespace tunora

#endif
