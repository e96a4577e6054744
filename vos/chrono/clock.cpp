/*
 * Counts milliseconds from the first reading of the steady clock, or takes them from a replacement
 * source.
 */
#include "vos/chrono/clock.h"

#include <chrono>

namespace vos::chrono {
namespace {

std::function<uint64_t()>& Source() {
  static std::function<uint64_t()> source;
  return source;
}

uint64_t NowNs() {
  static const auto origin = std::chrono::steady_clock::now();
  if (auto& source = Source()) return source();
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin).count());
}

}  // namespace

// The cast keeps the low 32 bits: the count wraps to 0 after about 49.7 days.
uint32_t Clock::QueryTickCountMs() { return uint32_t(NowNs() / 1'000'000u); }

void Clock::SetSourceForTesting(std::function<uint64_t()> nanoseconds) { Source() = std::move(nanoseconds); }

}  // namespace vos::chrono
