// The mobile login's own steps: the session it creates for a user whose
// credentials were accepted, and the id that names the session.
#ifndef TUNORA_SESSION_LOGIN_H
#define TUNORA_SESSION_LOGIN_H

namespace tunora {

// Draws a fresh session id, appends the user's record to the session file,
// prints the "Set-Cookie" header line and sets "USERNAME" and "id" in the
// environment. 1 when the session was created, 0 (logged) otherwise.
int LoginAddUser(const char* userName);

// Writes kSessionIdLength characters of '.', '0'-'9', 'A'-'Z', 'a'-'z' and a
// terminating zero to id (kSessionIdSize bytes), drawn from the kernel's
// random source. False (errno set) when the kernel gives no random bytes.
bool DrawSessionId(char* id);

// The id character a random byte stands for, or 0 when the byte is rejected
// (every character of the 63-letter alphabet is equally likely).
char SessionIdChar(unsigned char byte);

}  // namespace tunora

#endif
