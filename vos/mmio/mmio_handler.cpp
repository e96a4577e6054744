/*
 * Sends device-register loads and stores to the callbacks of the registered range that covers the
 * address, searching under one lock.
 */
#include "vos/mmio/mmio_handler.h"

namespace vos {

MMIOHandler* MMIOHandler::global_handler() {
  static MMIOHandler handler;
  return &handler;
}

bool MMIOHandler::RegisterRange(uint32_t base, uint32_t size, LoadFn load, StoreFn store) {
  std::lock_guard guard(lock_);
  for (const Range& r : ranges_) {
    // 64-bit sums keep a range that ends at 4 GiB from wrapping to 0.
    if (uint64_t(base) < uint64_t(r.base) + r.size && uint64_t(r.base) < uint64_t(base) + size) return false;
  }
  ranges_.push_back({base, size, std::move(load), std::move(store)});
  return true;
}

void MMIOHandler::Clear() {
  std::lock_guard guard(lock_);
  ranges_.clear();
}

bool MMIOHandler::CheckLoad(uint32_t address, uint32_t* out_value) {
  std::lock_guard guard(lock_);
  // Callbacks run with the non-recursive lock held, so they must not call back into this handler.
  for (const Range& r : ranges_) {
    // Below r.base the unsigned difference wraps high, so one comparison tests both ends.
    if (address - r.base < r.size) {
      *out_value = r.load ? r.load(address) : 0;
      return true;
    }
  }
  return false;
}

bool MMIOHandler::CheckStore(uint32_t address, uint32_t value) {
  std::lock_guard guard(lock_);
  for (const Range& r : ranges_) {
    if (address - r.base < r.size) {
      if (r.store) r.store(address, value);
      return true;
    }
  }
  return false;
}

}  // namespace vos
