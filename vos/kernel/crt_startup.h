// The guest C runtime's start-up: the entry of the title's main thread.
#pragma once

#include <cstdint>

namespace vos {
class GuestMemory;
class GuestHeap;
}  // namespace vos

namespace vos::kernel::crt {

// The smallest title heap the flag takes: the title sets aside about 10 MiB as it starts (its sound data and banks,
// the play field's pools), and a heap short of that would start a game without its sound or not at all.
constexpr uint32_t kMinHeapMb = 16;

// Makes the title's heap (`size_mb` MiB at the heap base) the active guest heap; false when it cannot be had
// (a size outside kMinHeapMb to the heap range among them).
bool InitHeap(uint32_t size_mb, GuestMemory* memory);

// Guest address of the start-up routine: heap, static initialisers in order, main, then the atexit list.
uint32_t StartupEntryAddress();

}  // namespace vos::kernel::crt
