// Fixed places in the guest address space.
#pragma once

#include <cstdint>

namespace vos::layout {

constexpr uint32_t kImageBase = 0x82000000;
constexpr uint32_t kImageSize = 0x220000;
constexpr uint32_t kCodeBase = 0x82030000;
constexpr uint32_t kCodeSize = 0x14A1A4;
// One 8-byte host function pointer per 4-byte guest code address, directly after the image.
constexpr uint32_t kFunctionTableBase = 0x82220000;
// Largest code offset (low two bits cleared) that the function table answers; beyond it the runtime resolves.
constexpr uint32_t kIndirectBound = 0x15A1A3;
constexpr uint32_t kFunctionTableSize = ((kIndirectBound + 1) / 4) * 8;

// Guest C runtime heap, the allocator behind operator new.
constexpr uint32_t kHeapBase = 0x40000000;
constexpr uint32_t kHeapLimit = 0x70000000;
// Guest thread stacks.
constexpr uint32_t kStackRegionBase = 0x70000000;
constexpr uint32_t kStackRegionLimit = 0x7F000000;
// Device registers of the console libraries; reached through the MMIO handler, never mapped.
constexpr uint32_t kMmioBase = 0x7F000000;
// Physical (GPU-visible) allocations.
constexpr uint32_t kPhysicalBase = 0xA0000000;
constexpr uint32_t kPhysicalLimit = 0xC0000000;

constexpr uint32_t kPageSize = 0x1000;

}  // namespace vos::layout
