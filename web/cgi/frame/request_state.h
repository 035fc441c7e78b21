// State a helper keeps in the process for the request being served only
// (a worker serves one request after another): the frame forgets all of it
// before each request, so none reaches the next even when a request ended
// by an error midway.
#ifndef TUNORA_WEB_REQUEST_STATE_H
#define TUNORA_WEB_REQUEST_STATE_H

namespace tunora_web {

// Registers forget, e.g. as a file's static object beside the state.
class ForgottenEachRequest {
 public:
  explicit ForgottenEachRequest(void (*forget)());
};

// Runs every forget registered.
void ForgetRequestState();

}  // namespace tunora_web

#endif
