// The stack every thread of the program gets, whatever the stack size limit it was started under: new threads take
// their default stack from RLIMIT_STACK as it stood at exec, so the limit is lowered before this binary starts again.
#include "vos/base/process_start.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kLimit = size_t(1) << 20;

size_t DefaultThreadStack() {
  pthread_attr_t defaults;
  size_t stack = 0;
  if (pthread_getattr_default_np(&defaults) != 0) return 0;
  pthread_attr_getstacksize(&defaults, &stack);
  pthread_attr_destroy(&defaults);
  return stack;
}

// This binary started again as a probe: it starts as the program does, then prints the default stack before that
// and the stack a thread it starts has, before any test runs.
const bool kProbe = [] {
  if (std::getenv("OZU_STACK_PROBE") == nullptr) return false;
  const size_t before = DefaultThreadStack();
  vos::PrepareProcess();
  size_t stack = 0;
  std::thread([&stack] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }).join();
  std::printf("%zu %zu\n", before, stack);
  std::fflush(stdout);
  std::_Exit(0);
}();

TEST(ProcessStartTest, ThreadsGetTheProgramsStackUnderALowStackLimit) {
  ASSERT_FALSE(kProbe);
  // Made before the fork: the child only calls what is safe between fork and exec.
  std::vector<std::string> env_text = {"OZU_STACK_PROBE=1"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OZU_STACK_PROBE=", 16) != 0) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& text : env_text) env.push_back(text.data());
  env.push_back(nullptr);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
  ASSERT_TRUE(limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kLimit);
  limit.rlim_cur = kLimit;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(126);
    char name[] = "stack_probe";
    char* argv[] = {name, nullptr};
    ::execve("/proc/self/exe", argv, env.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char chunk[256];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0) said.append(chunk, size_t(n));
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << "126: the limit was not lowered, 127: the binary did not start again";
  size_t before = 0, stack = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "%zu %zu", &before, &stack), 2) << said;
  EXPECT_EQ(before, kLimit) << "the lowered limit did not reach the new threads' default";
  EXPECT_EQ(stack, vos::kThreadStackBytes);
}

}  // namespace
