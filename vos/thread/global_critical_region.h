#pragma once

#include <mutex>

namespace vos::thread {

// The process-wide lock of the guest's interrupt-disable sequences; recursive, as guest sequences may nest.
class global_critical_region {
 public:
  static std::recursive_mutex& mutex();
};

}  // namespace vos::thread
