#include "web/cgi/songs/fpscr_reads.h"

#if defined(__powerpc__) && !defined(__powerpc64__)
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <ucontext.h>
#endif

namespace tunora_web {

#if defined(__powerpc__) && !defined(__powerpc64__)
namespace {

constexpr int kNextInstruction = 32;  // the saved NIP among the general registers

// The mffs family: primary opcode 63, extended opcode 583; the variants
// differ in bits older CPUs ignore.
bool IsFpscrRead(uint32_t instruction) {
  return instruction >> 26 == 63 && (instruction >> 1 & 0x3FF) == 583;
}

void OnIllegalInstruction(int, siginfo_t*, void* context) {
  mcontext_t* machine = static_cast<ucontext_t*>(context)->uc_mcontext.uc_regs;
  uint32_t instruction;
  memcpy(&instruction, reinterpret_cast<const void*>(machine->gregs[kNextInstruction]), sizeof instruction);
  if (!IsFpscrRead(instruction)) {
    // Not ours: the default action on the same instruction again.
    signal(SIGILL, SIG_DFL);
    return;
  }
  unsigned target = instruction >> 21 & 31;
  machine->fpregs.fpregs[target] = machine->fpregs.fpscr;
  machine->gregs[kNextInstruction] += 4;
}

}  // namespace

void RunNewFpscrReadsAsOlderCpus() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = OnIllegalInstruction;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGILL, &action, nullptr);
}
#else
void RunNewFpscrReadsAsOlderCpus() {}
#endif

}  // namespace tunora_web
