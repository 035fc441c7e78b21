#include "web/cgi/session/login_pace.h"

#include <thread>

namespace tunora_web {

void LoginPace::WaitForFailureAnswer() const {
  std::this_thread::sleep_until(start_ + kFailedLoginAnswersAfter);
}

}  // namespace tunora_web
