// A guest machine for unit tests: its own guest memory, the function table filled from the registry, a heap, a
// stack and a register record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_context.h"

namespace ozu::test {

class GuestMachine {
 public:
  static constexpr uint32_t kHeapSize = 64u << 20;
  static constexpr uint32_t kStackBase = 0x70000000;
  static constexpr uint32_t kStackSize = 1u << 20;

  GuestMachine();
  ~GuestMachine();

  uint8_t* base() const { return memory_->base(); }
  vos::GuestMemory& memory() { return *memory_; }
  vos::GuestHeap& heap() { return heap_; }
  vos::PPCContext& ctx() { return *ctx_; }

  // A zeroed heap block holding a T, as a host pointer into guest memory.
  template <typename T>
  T* New() {
    return vos::GuestToHost<T>(heap_.AllocZeroed(sizeof(T)));
  }
  // A zero-terminated copy of text in guest memory.
  uint32_t String(std::string_view text);

 private:
  std::unique_ptr<vos::GuestMemory> memory_;
  vos::GuestHeap heap_;
  std::unique_ptr<vos::PPCContext> ctx_;
};

// Host pages of the guest range [address, address + size) not in memory yet: each would stop its first writer on a
// page fault.
size_t PagesNotInMemory(uint32_t address, uint32_t size);

// Fixture form: every test gets a fresh machine.
class GuestTest : public ::testing::Test {
 protected:
  GuestMachine machine;
  vos::PPCContext& ctx = machine.ctx();
  uint8_t* base = machine.base();
};

// Collects log lines of every category while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  bool Contains(std::string_view text) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ozu::test
