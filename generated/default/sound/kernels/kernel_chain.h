// The kernel chain of a render-graph object: its kernels run in table order, in place on the object's channel
// blocks, at most once per frame stamp.
#pragma once

#include "sound/kernels/kernel_frame.h"

namespace ozu {

struct KernelChainEntry {
  /* 0x00 */ be<uint32_t> code;           // a KernelKind, or kKernelChainEmpty
  /* 0x04 */ be<uint32_t> kernel_offset;  // from the context's object arena
};
static_assert(sizeof(KernelChainEntry) == 8);

// The base record of every render-graph object, as far as the chain reads and writes it.
struct SoundDspObject {
  /* 0x00 */ be<uint32_t> class_word;
  /* 0x04 */ be<uint32_t> object_code;
  /* 0x08 */ be<uint32_t> buffer_index;  // first channel block, in floats from the block pool
  /* 0x0C */ uint8_t sounding;
  /* 0x0D */ uint8_t unused_0d;
  /* 0x0E */ be<uint16_t> kernel_table_offset;  // from the object's own address
  /* 0x10 */ uint8_t memory_assigned;
  /* 0x11 */ uint8_t scratch_reserved;
  /* 0x12 */ uint8_t block_cleared;
  /* 0x13 */ uint8_t unused_13;
  /* 0x14 */ be<uint32_t> frame_stamp;  // of the last run
  /* 0x18 */ be<uint32_t> unused_18;
  /* 0x1C */ be<uint32_t> channel_count;
  /* 0x20 */ be<uint16_t> kernel_count;
  /* 0x22 */ be<uint16_t> unused_22;
  /* 0x24 */ be<uint32_t> name;

  KernelChainEntry* KernelTable() {
    return reinterpret_cast<KernelChainEntry*>(reinterpret_cast<uint8_t*>(this) + kernel_table_offset);
  }
};
static_assert(offsetof(SoundDspObject, buffer_index) == 8);
static_assert(offsetof(SoundDspObject, kernel_table_offset) == 14);
static_assert(offsetof(SoundDspObject, frame_stamp) == 20);
static_assert(offsetof(SoundDspObject, channel_count) == 28);
static_assert(offsetof(SoundDspObject, kernel_count) == 32);
static_assert(sizeof(SoundDspObject) == 40);

// Runs the Process of the kernel with that kind code, if the chain runs that kind; the other codes do nothing.
void RunKernelByCode(uint32_t code, uint32_t kernel, SampleBlock* block, BlockContext* context, uint32_t flag);

// Runs the object's chain once for the context's frame stamp; returns 1.
uint32_t KernelChainRun(SoundDspObject* object, BlockContext* context, uint32_t flag);

}  // namespace ozu
