// The one starter of the runtime's threads: a thread started with its signals blocked has them blocked from its
// first instruction, and the thread that started it keeps its own mask, whether the start succeeds or fails (a
// mask left full would pass to every later thread: Ctrl-Z would stop nothing, a crash handler would never run).
#include "vos/base/thread_start.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool SameSignals(const sigset_t& a, const sigset_t& b) {
  for (int signal = 1; signal < SIGRTMIN; ++signal)
    if (sigismember(&a, signal) != sigismember(&b, signal)) return false;
  return true;
}

TEST(ThreadStartTest, TheStartingThreadKeepsItsOwnMaskAndTheNewOneHasWhatItAsked) {
  // The caller's own mask: one signal blocked, the others not.
  sigset_t mine;
  sigemptyset(&mine);
  sigaddset(&mine, SIGUSR1);
  sigset_t before_test;
  pthread_sigmask(SIG_SETMASK, &mine, &before_test);
  struct Case {
    const char* what;
    vos::ThreadOptions options;
    bool starts;
  } cases[] = {
      {"signals blocked", {.block_signals = true}, true},
      {"the caller's mask", {}, true},
      // No address space holds such a stack: the start fails after the mask was filled.
      {"signals blocked, a start that fails", {.stack_bytes = size_t(1) << 50, .block_signals = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto seen = std::make_shared<std::promise<sigset_t>>();
    std::future<sigset_t> thread_mask = seen->get_future();
    std::string error;
    const bool started = vos::StartDetachedThread([seen] { seen->set_value(CurrentMask()); }, &error, c.options);
    EXPECT_TRUE(SameSignals(CurrentMask(), mine)) << "the starting thread's mask was changed";
    ASSERT_EQ(started, c.starts) << error;
    if (!started) continue;
    // Generous: only a thread that never runs is waited for this long.
    ASSERT_EQ(thread_mask.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the thread never ran";
    const sigset_t theirs = thread_mask.get();
    if (c.options.block_signals) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGSEGV, SIGUSR1, SIGUSR2})
        EXPECT_TRUE(sigismember(&theirs, signal)) << "signal " << signal << " reaches the thread";
    } else {
      EXPECT_TRUE(SameSignals(theirs, mine)) << "the thread has not the mask of the one that started it";
    }
  }
  pthread_sigmask(SIG_SETMASK, &before_test, nullptr);
}

}  // namespace
