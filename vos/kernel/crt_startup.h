// The guest C runtime's start-up: the entry of the title's main thread.
#pragma once

#include <cstdint>

namespace vos {
class GuestMemory;
class GuestHeap;
}  // namespace vos

namespace vos::kernel::crt {

// Makes the title's heap (`size_mb` MiB at the heap base) the active guest heap; false when it cannot be had.
bool InitHeap(uint32_t size_mb, GuestMemory* memory);

// Guest address of the start-up routine: heap, static initialisers in order, main, then the atexit list.
uint32_t StartupEntryAddress();

}  // namespace vos::kernel::crt
