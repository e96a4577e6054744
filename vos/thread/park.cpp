/*
 * Sleeps an hour at a time in an endless loop, using almost no CPU.
 */
#include "vos/thread/park.h"

#include <chrono>
#include <thread>

namespace vos::thread {

void ParkForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace vos::thread
