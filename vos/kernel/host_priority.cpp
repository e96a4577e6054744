#include "vos/kernel/host_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "vos/logging/logging.h"

namespace vos::kernel {

namespace {
std::atomic<int> g_raise_allowed{-1};  // -1 not probed yet
std::atomic<bool> g_lower_title_threads{false};

bool SetNice(int32_t tid, int32_t nice) {
  errno = 0;
  return setpriority(PRIO_PROCESS, id_t(tid ? tid : CurrentHostThreadId()), nice) == 0;
}
}  // namespace

int32_t CurrentHostThreadId() { return int32_t(syscall(SYS_gettid)); }

int32_t HostNiceFor(int32_t title_priority, bool raise_allowed) {
  int32_t nice = -std::clamp(title_priority, -10, 10);
  return raise_allowed ? nice : std::max(nice, 0);
}

bool HostRaiseAllowed() {
  int state = g_raise_allowed.load(std::memory_order_acquire);
  if (state >= 0) return state == 1;
  // The limit says how far below 0 an unprivileged thread may go; a privileged one may go anywhere.
  rlimit limit{};
  bool allowed = getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 20);
  if (!allowed) {
    // Ask the system directly: raise a scratch value of this thread and put it back.
    errno = 0;
    int before = getpriority(PRIO_PROCESS, id_t(CurrentHostThreadId()));
    if (errno == 0 && SetNice(0, before - 1)) {
      SetNice(0, before);
      allowed = true;
    }
  }
  g_raise_allowed.store(allowed ? 1 : 0, std::memory_order_release);
  return allowed;
}

bool ApplyHostPriority(int32_t tid, int32_t title_priority) {
  int32_t nice = HostNiceFor(title_priority, HostRaiseAllowed());
  if (g_lower_title_threads.load(std::memory_order_acquire)) nice = std::max(nice, 0) + kLoweredNice;
  return SetNice(tid, nice);
}

void GiveAudioThreadTheEdge() {
  if (HostRaiseAllowed() && SetNice(0, kAudioNice)) return;
  SetNice(0, 0);
  if (!g_lower_title_threads.exchange(true))
    logging::Core()->info("Host scheduling: threads may not be raised here; the title's other threads run lowered");
}

bool LowerTitleThreads() { return g_lower_title_threads.load(std::memory_order_acquire); }

}  // namespace vos::kernel
