#include "web/cgi/frame/request_state.h"

#include <vector>

namespace tunora_web {
namespace {

// Built on first use: registrations run during static initialisation, in
// no set order.
std::vector<void (*)()>& Forgets() {
  static std::vector<void (*)()> forgets;
  return forgets;
}

}  // namespace

ForgottenEachRequest::ForgottenEachRequest(void (*forget)()) { Forgets().push_back(forget); }

void ForgetRequestState() {
  for (void (*forget)() : Forgets()) forget();
}

}  // namespace tunora_web
