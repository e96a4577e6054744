// PLACEHOLDERS: the game functions that the guest `main` calls but that are not written yet. Each stands in for
// the real function with the same name and does only what keeps the frame loop alive (the present paces it at
// 60 Hz). The game-core and vector-drawing work replaces this file entry by entry.
#include <chrono>
#include <thread>

#include "vos/ppc/guest_call.h"

namespace ozu {

// Placeholder: brings every subsystem up in order.
void Startup() {}

// Placeholder: shows the frame; here only the pace of one frame per 60 Hz tick.
void PresentFrame() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::microseconds(16667);
  static thread_local Clock::time_point next = Clock::now();
  next += kFrame;
  auto now = Clock::now();
  if (next < now) next = now;
  std::this_thread::sleep_until(next);
}

// The game's main: start-up, then one pass of the frame steps per presented frame, forever.
void MainLoop() {
  Startup();
  for (;;) PresentFrame();
}

}  // namespace ozu

VOS_GUEST_FUNCTION(ozu::Startup);
VOS_GUEST_FUNCTION(ozu::PresentFrame);
VOS_GUEST_FUNCTION(ozu::MainLoop);
// The guest C runtime start-up calls the function registered as "main".
VOS_RAW_FUNCTION("main", ::vos::GuestEntry<&ozu::MainLoop>, ::vos::FunctionKind::kGame);
