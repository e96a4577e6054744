// What every sample kernel shares: the 16-byte header, its one class table and the sample block it works on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/common/run_context.h"
#include "sound/common/sound_kinds.h"
#include "sound/common/sound_numeric.h"
#include "sound/kernels/kernel_constants.h"
#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

// One channel block: 256 big-endian floats; an object's channels follow one another.
using SampleBlock = be<float>;

struct DspKernel {
  /* 0x00 */ be<uint32_t> class_word;
  /* 0x04 */ be<KernelKind> kind;
  /* 0x08 */ be<uint16_t> channel_count;
  /* 0x0A */ be<uint16_t> unused_0a;
  /* 0x0C */ be<uint32_t> owner;

  // The shared header store: owner word, channel count and class table, not the kind.
  static void Construct(DspKernel* self, uint32_t owner, uint16_t channel_count);
  // Slot 0 of the class table: rewrites the class word and nothing else.
  static DspKernel* Destroy(DspKernel* self, uint32_t flags);

  // The header as each kind's Init writes it.
  void WriteHeader(KernelKind kind, uint32_t owner, uint16_t channel_count);
};
static_assert(offsetof(DspKernel, kind) == 4);
static_assert(offsetof(DspKernel, channel_count) == 8);
static_assert(offsetof(DspKernel, owner) == 12);
static_assert(sizeof(DspKernel) == 16);

// The guest address of the kernels' class table, the word every kernel carries at +0.
uint32_t DspKernelClassWord();

// Channel c's block of an object whose first block is `first`.
inline SampleBlock* ChannelBlock(SampleBlock* first, uint32_t c) { return first + kBlockSamples * c; }

// Moves `current` toward `target` by at most m either way; a NaN step counts as -m.
inline float SlewToward(float current, float target, float m) {
  float step = target - current;
  if (step < -m || step != step) step = -m;
  if (step > m) step = m;
  return current + step;
}

}  // namespace ozu
