// Creating a mobile session for a user whose login succeeded.
#ifndef TUNORA_SESSION_LOGIN_ADD_USER_H
#define TUNORA_SESSION_LOGIN_ADD_USER_H

namespace tunora {

// Draws a fresh session id, appends the user's record to the session file,
// prints the "Set-Cookie" header line and sets "USERNAME" and "id" in the
// environment. 1 when the session was created, 0 (logged) otherwise.
int LoginAddUser(const char* userName);

}  // namespace tunora

#endif
