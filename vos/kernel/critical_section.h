// The console's critical section: a 28-byte guest record, recursive, entered and left by guest threads. The
// record itself holds the state; waiters park on one of a fixed set of host buckets chosen by its address, so a
// section costs no host object and needs no deletion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::kernel {

struct CriticalSection {
  /* 0x00 */ uint8_t type;  // 1: a synchronisation object
  /* 0x01 */ uint8_t absolute;
  /* 0x02 */ uint8_t size;  // in words
  /* 0x03 */ uint8_t inserted;
  /* 0x04 */ be<int32_t> signal_state;
  /* 0x08 */ be<uint32_t> wait_list_head[2];
  /* 0x10 */ be<int32_t> lock_count;  // threads inside or waiting, minus one
  /* 0x14 */ be<int32_t> recursion_count;
  /* 0x18 */ be<uint32_t> owning_thread;  // 0 when free
};
static_assert(offsetof(CriticalSection, signal_state) == 0x04);
static_assert(offsetof(CriticalSection, wait_list_head) == 0x08);
static_assert(offsetof(CriticalSection, lock_count) == 0x10);
static_assert(offsetof(CriticalSection, recursion_count) == 0x14);
static_assert(offsetof(CriticalSection, owning_thread) == 0x18);
static_assert(sizeof(CriticalSection) == 28);

void RtlInitializeCriticalSection(CriticalSection* cs);
void RtlEnterCriticalSection(CriticalSection* cs);
void RtlLeaveCriticalSection(CriticalSection* cs);
// True when the section was free or already the caller's (and is entered now).
bool RtlTryEnterCriticalSection(CriticalSection* cs);

}  // namespace vos::kernel
