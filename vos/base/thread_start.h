// Starting a thread fails when a limit on processes and threads is reached (ulimit -u, a pids control group, a
// service's TasksMax): each start names what could not start, never letting the exception end the program. Every
// thread of the runtime starts here.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vos {

struct ThreadOptions {
  // The thread's stack: 0 takes the system's default (RLIMIT_STACK's); a thread that does little takes a small one
  // of its own, whatever that limit gives.
  size_t stack_bytes = 0;
  // Every signal blocked from its first instruction: a thread that must never take a signal meant for the thread
  // that waits for them.
  bool block_signals = false;
};

// Starts `run(arg)` on a detached thread; 0, or the system's error when it cannot start.
int StartDetachedThread(void (*run)(void*), void* arg, const ThreadOptions& options);
// The reason a start failed with the system's error `code`, as the system says it.
std::string ThreadStartError(int code);

// Starts `body` on a detached thread of its own; false, with `error` set to the reason, when none can start.
template <typename Body>
bool StartDetachedThread(Body&& body, std::string* error, const ThreadOptions& options = {}) {
  using Stored = std::decay_t<Body>;
  Stored* stored = new (std::nothrow) Stored(std::forward<Body>(body));
  const int code = stored ? StartDetachedThread(
                                [](void* p) {
                                  std::unique_ptr<Stored> owned(static_cast<Stored*>(p));
                                  (*owned)();
                                },
                                stored, options)
                          : ENOMEM;
  if (code == 0) return true;
  delete stored;
  if (error) *error = ThreadStartError(code);
  return false;
}

// "Cannot start <what>: <reason>", the one wording of these failures.
inline std::string CannotStartMessage(std::string_view what, std::string_view reason) {
  return "Cannot start " + std::string(what) + ": " + std::string(reason);
}

}  // namespace vos
