// The app passwords of the music server's users: passwords the server draws
// for one app each (the appliance's own password is never given to an app),
// kept in a file of the state folder that the CGI account alone reads, each
// sealed (secret_seal.h) beside the SHA-256 digest that finds it. A user
// holds at most kMaxAppPasswords; a revoked one is gone from the file at once.
#ifndef TUNORA_WEB_APP_PASSWORD_STORE_H
#define TUNORA_WEB_APP_PASSWORD_STORE_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "web/cgi/accounts/secret_seal.h"

namespace tunora_web {

constexpr size_t kMaxAppPasswords = 20;
constexpr size_t kMaxAppNameBytes = 64;
constexpr size_t kMaxClientBytes = 64;
// A use is written down when the last one is older than this, or came from
// another client: an app that sends every cover request signed does not
// rewrite the file for each.
constexpr int64_t kUseResolutionSeconds = 60;

// What a listing shows: no secret.
struct AppPassword {
  std::string id;
  std::string user;
  std::string name;
  int64_t created = 0;   // seconds since the epoch
  int64_t lastUsed = 0;  // 0: never
  std::string client;    // the last client name an app sent ("c")
};

struct CreatedAppPassword {
  AppPassword entry;
  std::string password;  // shown once, then kept sealed only
};

class AppPasswordStore {
 public:
  // The store of the state folder. Throws HttpError 503 when the folder,
  // the store or its key cannot be used (another account's, a link, ...).
  static AppPasswordStore Open();
  AppPasswordStore(AppPasswordStore&& other) noexcept;
  AppPasswordStore(const AppPasswordStore&) = delete;
  AppPasswordStore& operator=(const AppPasswordStore&) = delete;
  ~AppPasswordStore();

  // A new app password named name for user: 400 for a blank name, one over
  // kMaxAppNameBytes or with control characters; 409 when the user already
  // holds kMaxAppPasswords.
  CreatedAppPassword Create(const std::string& user, const std::string& name);
  // user's app passwords, oldest first.
  std::vector<AppPassword> List(const std::string& user) const;
  // Removes user's app password id; false when user holds none of that id.
  bool Revoke(const std::string& user, const std::string& id);

  // The app password of user that is password, that gives token as
  // md5(password + salt), or (any user's) that is key. A password or key is
  // taken however it is grouped and in either case (app_password_text.h); a
  // token, for each of AppPasswordTypings. Entries whose seal does not open
  // are never matched.
  std::optional<AppPassword> MatchPassword(const std::string& user, const std::string& password) const;
  std::optional<AppPassword> MatchToken(const std::string& user, const std::string& token,
                                        const std::string& salt) const;
  std::optional<AppPassword> MatchKey(const std::string& key) const;

  // Notes a use of the app password at now by client (cut to
  // kMaxClientBytes), unless the last one noted is recent and the same.
  void RecordUse(const AppPassword& used, const std::string& client, int64_t now);

 private:
  struct Entry;
  AppPasswordStore(int folderFd, SecretSeal seal);
  std::vector<Entry> Read() const;
  void Write(const std::vector<Entry>& entries);
  int Lock();
  std::optional<std::string> Unseal(const Entry& entry) const;

  int folderFd_;  // the process's state folder, kept open by state_folder.h
  SecretSeal seal_;
};

}  // namespace tunora_web

#endif
