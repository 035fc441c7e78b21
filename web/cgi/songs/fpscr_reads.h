// Debian's glibc for 32-bit PowerPC reads the FPU status with mffscrn and
// mffscrni (new in POWER9) in sin, cos, floor and more, since the
// architecture has older CPUs run that encoding as a plain mffs. qemu-user
// 7.2, which runs the target's tests and benchmarks here, raises SIGILL for
// it instead, and LAME computes its tables with those functions.
#ifndef TUNORA_WEB_FPSCR_READS_H
#define TUNORA_WEB_FPSCR_READS_H

namespace tunora_web {

// On a 32-bit PowerPC build: a SIGILL handler that runs those instructions
// as older CPUs do (the status read, the rounding mode left alone) and
// leaves any other illegal instruction fatal. Elsewhere nothing. Once per
// process; the programs that encode call it before LAME starts.
void RunNewFpscrReadsAsOlderCpus();

}  // namespace tunora_web

#endif
