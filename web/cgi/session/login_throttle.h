// Failed logins are counted per account and address, and per address, in a
// small state file of the front end, so that passwords cannot be guessed at
// full speed. A throttle holds only the address that failed: the real user
// logs in from another address whatever an attacker does.
#ifndef TUNORA_WEB_LOGIN_THROTTLE_H
#define TUNORA_WEB_LOGIN_THROTTLE_H

#include <string>

namespace tunora_web {

// The file's name in the front end's state folder (state/state_folder.h).
constexpr char kLoginThrottleFile[] = "login-throttle";

// Failures before a throttle starts: for one account from one address, and
// from one address whatever the account.
constexpr int kFailuresPerAccount = 5;
constexpr int kFailuresPerAddress = 20;
// A throttle lasts 30 s, doubling with every further failure, 15 minutes at
// most; failures are forgotten 15 minutes after the last one.
constexpr long kFirstThrottleSeconds = 30;
constexpr long kLongestThrottleSeconds = 15 * 60;
constexpr long kForgetAfterSeconds = 15 * 60;

class LoginThrottle {
 public:
  LoginThrottle(std::string user, std::string address);

  // 429 with Retry-After while this account is throttled from this address,
  // or this address is; 503 when the state file cannot be used (a planted
  // one, or no state folder): without it, guessing would go unchecked.
  void RequireNotThrottled() const;
  // Counts a failed login; logs at notice level when a throttle starts.
  void Failed() const;
  // A right password from this address ends its count for the account.
  void Succeeded() const;

 private:
  std::string user_;
  std::string address_;
};

}  // namespace tunora_web

#endif
