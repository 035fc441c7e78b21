// When a failed login answers. The library pauses a second before it
// creates a session, and checks an unknown name faster than a password:
// every failed login answers at one fixed time after it began, later than a
// successful one, so neither the time nor the answer tells which accounts
// exist, and guessing is slow.
#ifndef TUNORA_WEB_LOGIN_PACE_H
#define TUNORA_WEB_LOGIN_PACE_H

#include <chrono>

namespace tunora_web {

// The library's pause and what a successful login does around it.
constexpr std::chrono::milliseconds kFailedLoginAnswersAfter{1200};

class LoginPace {
 public:
  LoginPace() : start_(std::chrono::steady_clock::now()) {}
  // Sleeps until kFailedLoginAnswersAfter has passed since construction.
  void WaitForFailureAnswer() const;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tunora_web

#endif
