/*
 * Creates the one shared mutex on the first call, which C++ makes thread-safe.
 */
#include "vos/thread/global_critical_region.h"

namespace vos::thread {

std::recursive_mutex& global_critical_region::mutex() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace vos::thread
