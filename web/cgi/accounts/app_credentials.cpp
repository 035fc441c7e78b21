#include "web/cgi/accounts/app_credentials.h"

#include <stdlib.h>
#include <time.h>

#include <functional>
#include <optional>

#include "platform/system_sdk.h"
#include "web/cgi/accounts/app_password_store.h"
#include "web/cgi/accounts/random_text.h"
#include "web/cgi/frame/client_address.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/session/login_throttle.h"

namespace tunora_web {
namespace {

// The session check's own test of a user's standing.
constexpr char kApplicationPrivilege[] = "VANO.XWS.Tunora.Application";
constexpr char kAnyAddress[] = "0.0.0.0";
// Longer than any app password; no reason to hash megabytes.
constexpr size_t kMaxSecretBytes = 256;

using Matcher = std::function<std::optional<AppPassword>(const AppPasswordStore&)>;

long RetryAfter(const HttpError& error) {
  for (const std::string& header : error.headers())
    if (header.rfind("Retry-After: ", 0) == 0) return strtol(header.c_str() + 13, nullptr, 10);
  return 1;
}

CredentialCheck Verdict(CredentialVerdict verdict, long retryAfter = 0) {
  CredentialCheck check;
  check.verdict = verdict;
  check.retryAfterSeconds = retryAfter;
  return check;
}

// A right app password of an account that may no longer use the music
// server (its privilege withdrawn, expired) is no guess: refused, not counted.
bool MayUseMusic(const std::string& user) {
  return VLIBAppPrivUserHas(user.c_str(), kApplicationPrivilege, kAnyAddress) == 1 &&
         VANOUserCheckExpired(user.c_str()) == 0;
}

CredentialCheck Check(const std::string& throttledUser, bool wellFormed, const Matcher& match,
                      const std::string& client) {
  LoginThrottle throttle(throttledUser, ClientAddress());
  try {
    throttle.RequireNotThrottled();
    std::optional<AppPassword> found;
    AppPasswordStore store = AppPasswordStore::Open();
    if (wellFormed) found = match(store);
    if (!found) {
      throttle.Failed();
      return Verdict(CredentialVerdict::kWrong);
    }
    if (!MayUseMusic(found->user)) return Verdict(CredentialVerdict::kWrong);
    // As a page login does: the failures before it were the user's own slips.
    throttle.Succeeded();
    try {
      store.RecordUse(*found, client, static_cast<int64_t>(time(nullptr)));
    } catch (const HttpError&) {
      // Logged; the app's call goes on without its use noted.
    }
    CredentialCheck check;
    check.verdict = CredentialVerdict::kAccepted;
    check.user = found->user;
    check.appPasswordId = found->id;
    check.appName = found->name;
    return check;
  } catch (const HttpError& error) {
    if (error.status() == 429) return Verdict(CredentialVerdict::kThrottled, RetryAfter(error));
    return Verdict(CredentialVerdict::kUnavailable);
  }
}

bool Plausible(const std::string& text) { return !text.empty() && text.size() <= kMaxSecretBytes; }

}  // namespace

CredentialCheck CheckAppPassword(const std::string& user, const std::string& password,
                                 const std::string& client) {
  std::string plain = password;
  bool wellFormed = true;
  if (password.rfind("enc:", 0) == 0) wellFormed = FromHex(password.substr(4), plain);
  wellFormed = wellFormed && !user.empty() && Plausible(plain);
  return Check(
      user, wellFormed, [&](const AppPasswordStore& store) { return store.MatchPassword(user, plain); },
      client);
}

CredentialCheck CheckAppToken(const std::string& user, const std::string& token, const std::string& salt,
                              const std::string& client) {
  bool wellFormed = !user.empty() && token.size() == 32 && Plausible(salt);
  return Check(
      user, wellFormed, [&](const AppPasswordStore& store) { return store.MatchToken(user, token, salt); },
      client);
}

CredentialCheck CheckApiKey(const std::string& key, const std::string& client) {
  // A key names no user: its failures count for the address alone.
  return Check(
      "", Plausible(key), [&](const AppPasswordStore& store) { return store.MatchKey(key); }, client);
}

}  // namespace tunora_web
