#include "web/cgi/frame/fastcgi_worker.h"

#include <fcgiapp.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>

#include "web/cgi/frame/fastcgi_streams.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/privileges.h"
#include "web/cgi/frame/serve_request.h"

namespace tunora_web {
namespace {

// A responder's listening socket is its standard input.
constexpr int kListeningSocket = 0;

volatile sig_atomic_t serving = 0;
volatile sig_atomic_t stopAsked = 0;

// The process manager's SIGTERM: an idle worker ends at once (libfcgi's own
// handler lets it go back into accept(), and its manager then waits for it
// forever); a busy one writes its answer whole and ends after it.
extern "C" void EndOnTerm(int) {
  if (!serving) _exit(0);
  stopAsked = 1;
}

void InstallTermHandler() {
  struct sigaction action {};
  action.sa_handler = EndOnTerm;
  sigemptyset(&action.sa_mask);
  // A request's reads and writes go on as if nothing came.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

bool StartedAsFastCgiWorker() { return !FCGX_IsCGI(); }

int ServeFastCgiRequests(const Handler& handler, SavedRoot savedRoot, const Refusal& refuse,
                         const Variables& started) {
  const Variables settings = OwnSettings(started);
  // The account before the first request, so none is accepted as root.
  // When the account is unknown, every request answers 500 as a CGI
  // program does.
  InstallEnvironment(settings);
  try {
    LowerPrivileges();
    if (savedRoot != SavedRoot::kKeep) PermanentlyDropPrivileges(savedRoot == SavedRoot::kDropWithHelper);
  } catch (const std::exception& error) {
    TUNORA_WEB_LOG("%s", error.what());
  }
  FCGX_Request request;
  if (FCGX_InitRequest(&request, kListeningSocket, 0) != 0) {
    TUNORA_WEB_LOG("FCGX_InitRequest failed");
    return 1;
  }
  InstallTermHandler();
  while (!stopAsked && FCGX_Accept_r(&request) >= 0) {
    serving = 1;
    {
      FastCgiInput input(request.in);
      FastCgiOutput output(request.out);
      ServeRequest(handler, savedRoot, refuse, RequestVariables(Variables(request.envp), settings), input,
                   output);
    }
    FCGX_Finish_r(&request);
    serving = 0;
    // A request that left other effective ids than its real ones (a guard
    // that did not restore) must not serve the next: a fresh worker will.
    if (!EffectiveIdsAreReal()) {
      TUNORA_WEB_LOG("a request left the effective ids changed; the worker stops");
      return 1;
    }
  }
  FCGX_Free(&request, 1);
  return 0;
}

}  // namespace tunora_web
