// Device-register access of the console libraries: loads and stores at or above 0x7F000000 go to handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vos {

class MMIOHandler {
 public:
  // Load receives the guest address and returns the word as guest memory would hold it (big-endian image).
  using LoadFn = std::function<uint32_t(uint32_t address)>;
  using StoreFn = std::function<void(uint32_t address, uint32_t value)>;

  static MMIOHandler* global_handler();

  // Registers a handler for [base, base + size); returns false when it overlaps an existing range.
  bool RegisterRange(uint32_t base, uint32_t size, LoadFn load, StoreFn store);
  void Clear();

  // False when no handler covers the address.
  bool CheckLoad(uint32_t address, uint32_t* out_value);
  bool CheckStore(uint32_t address, uint32_t value);

  static bool IsDeviceAddress(uint32_t ea) { return int32_t(ea) >= 0x7F000000; }

 private:
  struct Range {
    uint32_t base;
    uint32_t size;
    LoadFn load;
    StoreFn store;
  };
  std::mutex lock_;
  std::vector<Range> ranges_;
};

}  // namespace vos
