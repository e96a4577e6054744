// Physical (GPU-visible) guest memory: the console's physical allocations, placed in the guest range
// 0xA0000000..0xC0000000. Resource memory of textures and vertex buffers comes from here.
#pragma once

#include <cstdint>

namespace vos {
class GuestMemory;
}

namespace vos::gpu {

// Alignment of a physical allocation when the caller passes 0 (the page size).
constexpr uint32_t kPhysicalDefaultAlignment = 0x1000;

// Guest address of `size` bytes of physical memory aligned to `alignment` (0 = page), or 0 when the range is
// exhausted or the request is unreasonable. Memory is taken from the active guest memory; the range is set up
// on first use.
uint32_t AllocatePhysical(uint32_t size, uint32_t alignment);
// Returns a block from AllocatePhysical; 0 and unknown addresses are ignored (unknown ones are logged).
void FreePhysical(uint32_t address);
// Bytes currently handed out (for diagnostics and tests).
uint64_t PhysicalBytesInUse();
// Writes each page of [address, address + size) once, with the byte it holds. Under a hypervisor that backs guest
// pages lazily the first write to a mapped page still costs tens of microseconds; memory that every frame fills
// (the pooled vertex buffers) pays that at start-up instead of in the frames that first fill it.
void BackPhysicalPages(uint32_t address, uint32_t size);

// Console exports.
uint32_t MmAllocatePhysicalMemoryEx(uint32_t flags, uint32_t size, uint32_t protect, uint32_t min_address,
                                    uint32_t max_address, uint32_t alignment);
void MmFreePhysicalMemory(uint32_t type, uint32_t address);

// The system library's wrapper the game calls: (size, highest address, alignment, attribute word).
uint32_t AllocatePhysicalWrapper(uint32_t size, uint32_t max_address, uint32_t alignment, uint32_t attributes);

}  // namespace vos::gpu
