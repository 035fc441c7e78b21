// The credentials an app sends with every call of the music server's API,
// checked against the user's app passwords (app_password_store.h) only: the
// appliance's own password is never accepted here. Every mechanism of the
// Subsonic API that carries a secret:
//   u + p          the app password, plain or "enc:" and its hex;
//   u + t + s      t = md5(app password + s), s a fresh salt;
//   apiKey         the app password itself, which names its user.
// A failed check counts in the login throttle of the page's logins
// (login_throttle.h), for the user and the client's address; while either is
// throttled no check is made at all. An accepted one ends the count of the
// user from that address, as a page login does, and notes its use and the
// client's name for the user's list.
#ifndef TUNORA_WEB_APP_CREDENTIALS_H
#define TUNORA_WEB_APP_CREDENTIALS_H

#include <string>

namespace tunora_web {

enum class CredentialVerdict {
  kAccepted,
  kWrong,        // no app password of this user matches, or the account may not use the music server
  kThrottled,    // too many failures: retryAfterSeconds
  kUnavailable,  // the store or the throttle cannot be used just now (logged)
};

struct CredentialCheck {
  CredentialVerdict verdict = CredentialVerdict::kWrong;
  std::string user;           // when accepted
  std::string appPasswordId;  // which app password, when accepted
  std::string appName;        // its name, when accepted
  long retryAfterSeconds = 0;
};

// client: the app's "c" parameter (may be empty). The client's address is
// the one the frame decided (client_address.h).
CredentialCheck CheckAppPassword(const std::string& user, const std::string& password,
                                 const std::string& client);
CredentialCheck CheckAppToken(const std::string& user, const std::string& token, const std::string& salt,
                              const std::string& client);
CredentialCheck CheckApiKey(const std::string& key, const std::string& client);

}  // namespace tunora_web

#endif
