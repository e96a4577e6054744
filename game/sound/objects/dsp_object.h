// The base record of every render-graph object: where its output blocks lie in the sample memory, its kernel
// table, the flags of the two one-time preparation passes, its frame stamp, channel count and name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

enum class SoundDspObjectSlot : uint32_t {
  DeletingDestructor = 0,    // (flags) -> object
  AssignMemory = 1,          // (context, cursor) -> cursor
  ReserveKernelScratch = 2,  // (context, cursor) -> cursor
};

// One entry of a DSP object's kernel table.
struct KernelChainEntry {
  /* 0x00 */ be<uint32_t> code;          // -1: empty
  /* 0x04 */ be<uint32_t> state_offset;  // from the context's kernel memory
};
static_assert(sizeof(KernelChainEntry) == 8);
constexpr uint32_t kEmptyKernelEntry = 0xFFFFFFFF;

// The first frame stamp: the first frame always runs.
constexpr uint32_t kInitialFrameStamp = uint32_t(-3);

struct SoundDspObject {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> object_code;
  /* 0x08 */ be<uint32_t> buffer_index;  // first channel block in the sample memory, in floats
  /* 0x0C */ uint8_t sounding;
  /* 0x0D */ uint8_t reserved_a;
  /* 0x0E */ be<uint16_t> kernel_table_offset;
  /* 0x10 */ uint8_t memory_assigned;
  /* 0x11 */ uint8_t scratch_reserved;
  /* 0x12 */ uint8_t block_cleared;
  /* 0x13 */ uint8_t reserved_b;  // 1 after construction
  /* 0x14 */ be<uint32_t> frame_stamp;
  /* 0x18 */ be<uint32_t> reserved_c;
  /* 0x1C */ be<uint32_t> channel_count;
  /* 0x20 */ be<uint16_t> kernel_count;
  /* 0x22 */ be<uint16_t> reserved_d;
  /* 0x24 */ be<uint32_t> name;

  KernelChainEntry* KernelTable() {
    return reinterpret_cast<KernelChainEntry*>(reinterpret_cast<uint8_t*>(this) + kernel_table_offset);
  }

  static void Construct(SoundDspObject* self, uint32_t name, uint32_t channel_count);
  static void Destruct(SoundDspObject* self);
  static SoundDspObject* DeletingDestructor(vos::PPCContext& ctx, SoundDspObject* self, uint32_t flags);
  static uint32_t AssignMemory(vos::PPCContext& ctx, SoundDspObject* self, uint32_t context, uint32_t cursor);
  static uint32_t ReserveKernelScratch(vos::PPCContext& ctx, SoundDspObject* self, uint32_t context,
                                       uint32_t cursor);
};
static_assert(offsetof(SoundDspObject, buffer_index) == 8);
static_assert(offsetof(SoundDspObject, sounding) == 12);
static_assert(offsetof(SoundDspObject, kernel_table_offset) == 14);
static_assert(offsetof(SoundDspObject, memory_assigned) == 16);
static_assert(offsetof(SoundDspObject, scratch_reserved) == 17);
static_assert(offsetof(SoundDspObject, block_cleared) == 18);
static_assert(offsetof(SoundDspObject, frame_stamp) == 20);
static_assert(offsetof(SoundDspObject, channel_count) == 28);
static_assert(offsetof(SoundDspObject, kernel_count) == 32);
static_assert(offsetof(SoundDspObject, name) == 36);
static_assert(sizeof(SoundDspObject) == 40);

// The kernel-state words the scratch pass reads.
struct DspKernelHeader {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> code;
  /* 0x08 */ be<uint16_t> channel_count;
  /* 0x0A */ uint8_t pad_a[2];
  /* 0x0C */ be<uint32_t> owner;
  /* 0x10 */ be<uint32_t> scratch_index;
  /* 0x14 */ uint8_t reserved[24];
  /* 0x2C */ be<uint32_t> block_count;
};
static_assert(offsetof(DspKernelHeader, scratch_index) == 16);
static_assert(offsetof(DspKernelHeader, block_count) == 44);
static_assert(sizeof(DspKernelHeader) == 48);

extern vos::GuestGlobal<be<uint32_t>> g_live_dsp_objects;
extern vos::GuestVTable kSoundDspObjectVTable;

}  // namespace ozu
