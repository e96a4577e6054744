// What the program sets up before anything else runs.
#pragma once

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/auxv.h>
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

// What the program's own file (app/platform_main.cpp) found before anything else ran, for the program proper.
struct ProgramStart {
  const char* folder = nullptr;        // the program's folder, absolute: the one answer for every file beside it
  uint64_t ignored_close_signals = 0;  // the close's signals it was started with ignored (the kernel's bits)
};

// The program proper's entry (app/program_entry.cpp), which the program's own file calls with what it found. Its name
// carries the version of this contract: whenever the entry's arguments or ProgramStart change, the name changes
// with them, so a program and a program proper of builds that disagree refuse each other by the name they lack
// instead of calling with arguments the other does not take.
using ProgramEntry = int (*)(int argc, char** argv, const ProgramStart* start);
inline constexpr char kProgramEntryName[] = "ozu_program_main_2";

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null: the first file the program opened would
// otherwise take the number, and the log lines meant for stderr would be written into it. A write to a pipe that
// nobody reads any more (a `| head` that ended) or past the file size limit fails with EPIPE or EFBIG, as a full
// disk fails, instead of ending the program before its saves.
// Every thread started after this gets at least kThreadStackBytes. What `start` gives is kept for the rest of the
// run (ProgramFolderGiven, CloseSignalSet).
void PrepareProcess(const ProgramStart& start = {});
// The program's folder its own file found; empty where the process was not started by it (a test).
const std::string& ProgramFolderGiven();
// The signals that close the program (Ctrl-C, SIGTERM, its terminal's hang-up, the soft CPU time limit) and
// SIGCONT, by which the close tells what came while the program was stopped. One thread waits for them
// (ui::SDLWindowedAppContext::WatchTerminationSignals); every other has them blocked. One the program was started
// with ignored (`nohup`, a script's background job) stays ignored, unblocked and unwatched: a blocked signal is
// kept for the watcher even when ignored.
inline constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGCONT};
// kCloseSignals less those the program was started with ignored.
sigset_t CloseSignalSet();
bool CloseSignalIgnoredAtStart(int signal);
// Blocks kCloseSignals in the calling thread, and so in every thread it starts later, but for those it finds
// ignored, which it gives (the kernel's bits). The program does it as its first own instruction, before any
// library's constructor: a signal that comes while it starts waits for the thread that takes them instead of ending
// the program by its default action. It needs nothing set up (the C library's, a sanitizer's): it makes the system
// calls itself. Inline, for the program's own file links nothing of this runtime (app/platform_main.cpp).
inline uint64_t BlockCloseSignals() {
  uint64_t mask = 0, ignored = 0;  // the kernel's, one bit a signal
  for (int signal : kCloseSignals) {
    const uint64_t bit = uint64_t(1) << (signal - 1);
    // The kernel's record of an action, the handler first (larger than it is, for any machine's).
    void* action[8] = {};
    if (signal != SIGCONT && ::syscall(SYS_rt_sigaction, signal, nullptr, action, sizeof mask) == 0 &&
        action[0] == reinterpret_cast<void*>(SIG_IGN))
      ignored |= bit;
    else
      mask |= bit;
  }
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &mask, nullptr, sizeof mask);
  return ignored;
}
// The path of the program's own file, made whole, into `path`: /proc/self/exe, or with no /proc (a chroot or
// sandbox that mounts none) the path it was started by (the working folder is still the one it started in).
// False when neither names it. The C library alone, as BlockCloseSignals.
inline bool FindProgramPath(char (&path)[PATH_MAX]) {
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (size > 0) {
    path[size] = '\0';
    return true;
  }
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  return started && ::realpath(started, path);
}
// Empty, or the line that refuses a main stack smaller than kMainStackBytes, naming the limit.
std::string CheckMainStack();

}  // namespace vos
