#include "vos/kernel/host_priority.h"

#include <sched.h>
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
// The calling thread carries sound: it keeps the edge it was given whatever priority the title sets on it.
thread_local bool t_sound_path = false;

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
  if (t_sound_path && (tid == 0 || tid == CurrentHostThreadId())) return true;
  int32_t nice = HostNiceFor(title_priority, HostRaiseAllowed());
  // Only the threads the title does not raise go down: a lowered thread can never come back up without the right
  // to raise, and the sound threads are made at raised priorities before they start.
  if (g_lower_title_threads.load(std::memory_order_acquire) && title_priority <= 0)
    nice = std::max(nice, 0) + kLoweredNice;
  return SetNice(tid, nice);
}

void GiveAudioThreadTheEdge() {
  t_sound_path = true;
  if (HostRaiseAllowed() && SetNice(0, kAudioNice)) return;
  SetNice(0, 0);
  if (!g_lower_title_threads.exchange(true))
    logging::Core()->info("Host scheduling: threads may not be raised here; the title's other threads run lowered");
}

int32_t AudioRealtimePriority() {
  // An unprivileged process may go up to its limit; a privileged one anywhere (the call then decides).
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kAudioRealtimePriority;
  return limit.rlim_cur > 0 ? std::min<int32_t>(kAudioRealtimePriority, int32_t(limit.rlim_cur)) : kAudioRealtimePriority;
}

bool GiveAudioThreadRealtime() {
  t_sound_path = true;
  sched_param param{};
  param.sched_priority = AudioRealtimePriority();
  // Round robin rather than first-in-first-out, so two sound threads on one core share it; the reset keeps a
  // thread this one might start out of the real-time class.
  if (sched_setscheduler(pid_t(CurrentHostThreadId()), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return true;
  GiveAudioThreadTheEdge();
  return false;
}

bool LowerTitleThreads() { return g_lower_title_threads.load(std::memory_order_acquire); }

}  // namespace vos::kernel
