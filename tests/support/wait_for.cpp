#include "support/wait_for.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace ozu::test {

namespace {

// Whether the thread `tid` of this process sleeps for an hour or more: parked for good (vos/thread/park.h), so
// nothing it was to do comes any more. Its sleep's request is read through the kernel, which no sanitizer takes for
// a read of another thread's memory.
bool ParkedForGood(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  unsigned long long args[4] = {};
  if (!(in >> number >> std::hex >> args[0] >> args[1] >> args[2] >> args[3])) return false;
  const unsigned long long request = number == SYS_clock_nanosleep ? args[2] : number == SYS_nanosleep ? args[0] : 0;
  if (request == 0) return false;
  timespec asked{};
  const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (memory < 0) return false;
  const bool read = ::pread(memory, &asked, sizeof asked, off_t(request)) == ssize_t(sizeof asked);
  ::close(memory);
  return read && asked.tv_sec >= 3600;
}

}  // namespace

testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                 const CannotCome& cannot_come) {
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  // Most waits end within a few turns of the other thread: those are yielded, the rest slept, so that a long wait
  // takes no core from what it waits for.
  for (int polls = 0; !done(); ++polls) {
    std::string why = cannot_come ? cannot_come() : std::string();
    if (!why.empty())
      why = "it can no longer come: " + why;
    else if (std::chrono::steady_clock::now() >= limit)
      why = "it has not come within " + std::to_string(kWaitLimit.count()) + " s";
    // What ended the wait may have brought it on the way.
    if (!why.empty() && !done()) return testing::AssertionFailure() << "waited for " << what << ": " << why;
    if (polls < 1000)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return testing::AssertionSuccess();
}

CannotCome StartWatched(const std::string& name, std::function<void()> body) {
  struct State {
    std::atomic<bool> ended{false};
    std::atomic<pid_t> tid{0};
  };
  auto state = std::make_shared<State>();
  std::thread([state, body = std::move(body)] {
    state->tid = pid_t(::syscall(SYS_gettid));
    body();
    state->ended = true;
  }).detach();
  return [state, name] {
    if (state->ended) return name + " has ended";
    const pid_t tid = state->tid;
    return tid != 0 && ParkedForGood(tid) ? name + " is parked for good" : std::string();
  };
}

}  // namespace ozu::test
