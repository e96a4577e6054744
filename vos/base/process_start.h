// What the program sets up before anything else runs.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vos {

// The stack each thread the program starts gets, whatever RLIMIT_STACK (`ulimit -s`) says: new threads are given
// a stack of that limit, and a small one would overflow in the first deep call.
constexpr size_t kThreadStackBytes = size_t(8) << 20;
// The main thread's stack can grow only to RLIMIT_STACK: below this the program refuses to start.
constexpr size_t kMainStackBytes = size_t(1) << 20;

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null: the first file the program opened would
// otherwise take the number, and the log lines meant for stderr would be written into it. A write to a pipe that
// nobody reads any more (a `| head` that ended) or past the file size limit fails with EPIPE or EFBIG, as a full
// disk fails, instead of ending the program before its saves.
// Every thread started after this gets at least kThreadStackBytes.
void PrepareProcess();
// The signals that close the program (Ctrl-C, SIGTERM, its terminal's hang-up, the soft CPU time limit) and
// SIGCONT, by which the close tells what came while the program was stopped. One thread waits for them
// (ui::SDLWindowedAppContext::WatchTerminationSignals); every other has them blocked.
inline constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGCONT};
sigset_t CloseSignalSet();
// Blocks kCloseSignals in the calling thread, and so in every thread it starts later. The program does it as its
// first own instruction, before any library's constructor: a signal that comes while it starts waits for the
// thread that takes them instead of ending the program by its default action. It needs nothing set up (the C
// library's, a sanitizer's): it makes the system call itself. Inline, for the program's own file links nothing of
// this runtime (app/platform_main.cpp).
inline void BlockCloseSignals() {
  uint64_t mask = 0;  // the kernel's, one bit a signal
  for (int signal : kCloseSignals) mask |= uint64_t(1) << (signal - 1);
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &mask, nullptr, sizeof mask);
}
// Empty, or the line that refuses a main stack smaller than kMainStackBytes, naming the limit.
std::string CheckMainStack();

}  // namespace vos
