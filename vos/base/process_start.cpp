/*
 * Readies the process and keeps what was found at its start. PrepareProcess stores the folder and
 * the ignored-signal bits, repairs the standard descriptors and raises the default thread stack.
 * ProgramFolderGiven and CloseSignalSet read the stored values later without a lock, so it has to
 * run before other threads do. Until then the folder is empty and no signal counts as ignored.
 */
#include "vos/base/process_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace vos {

namespace {
// Set once, before any thread of the program proper's own starts.
uint64_t g_ignored_close_signals = 0;
std::string& GivenFolder() {
  static std::string& folder = *new std::string;  // read until the last thread ends
  return folder;
}
}  // namespace

void PrepareProcess(const ProgramStart& start) {
  g_ignored_close_signals = start.ignored_close_signals;
  if (start.folder) GivenFolder() = start.folder;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: 0 to 2 are filled in order.
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // When open has returned fd itself, the descriptor must stay open: closing it would undo the
    // repair.
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) != 0) return;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&defaults, &stack) == 0 && stack < kThreadStackBytes &&
      pthread_attr_setstacksize(&defaults, kThreadStackBytes) == 0)
    pthread_setattr_default_np(&defaults);
  pthread_attr_destroy(&defaults);
}

const std::string& ProgramFolderGiven() { return GivenFolder(); }

bool CloseSignalIgnoredAtStart(int signal) {
  // Signal n is bit n - 1: SIGTERM, 15, is tested at bit 14. The range check keeps the shift
  // within 0 to 63.
  return signal >= 1 && signal <= 64 && (g_ignored_close_signals >> (signal - 1) & 1) != 0;
}

sigset_t CloseSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCloseSignals)
    if (!CloseSignalIgnoredAtStart(signal)) sigaddset(&set, signal);
  return set;
}

std::string CheckMainStack() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMainStackBytes)
    return {};
  return "The stack size limit is " + std::to_string(limit.rlim_cur / 1024) + " KiB (ulimit -s); this program needs " +
         std::to_string(kMainStackBytes / 1024) + " KiB at least: raise it (ulimit -s 8192) and start it again";
}

}  // namespace vos
