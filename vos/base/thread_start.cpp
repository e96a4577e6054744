/*
 * Starts detached threads through pthreads and reports a failure as an error number. The function
 * and its argument travel in a small heap block, which the new thread copies and frees before it
 * runs the function; when no thread starts, the starting side frees it.
 */
#include "vos/base/thread_start.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstring>

namespace vos {

int StartDetachedThread(void (*run)(void*), void* arg, const ThreadOptions& options) {
  struct Start {
    void (*run)(void*);
    void* arg;
  };
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr)) return error;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int error = 0;
  if (options.stack_bytes)
    error = pthread_attr_setstacksize(&attr, std::max<size_t>(options.stack_bytes, PTHREAD_STACK_MIN));
  // The new thread takes the mask of the one that starts it.
  sigset_t all, previous;
  // Blocked before pthread_create and restored after it: a mask set by the new thread itself would
  // leave its first instructions open to a signal.
  sigfillset(&all);
  if (options.block_signals) pthread_sigmask(SIG_SETMASK, &all, &previous);
  auto* start = error ? nullptr : new (std::nothrow) Start{run, arg};
  if (!error && !start) error = ENOMEM;
  pthread_t thread;
  if (!error)
    error = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
          const Start start = *static_cast<Start*>(p);
          delete static_cast<Start*>(p);
          start.run(start.arg);
          return nullptr;
        },
        start);
  if (error) delete start;
  if (options.block_signals) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
  return error;
}

std::string ThreadStartError(int code) { return std::strerror(code); }

}  // namespace vos
