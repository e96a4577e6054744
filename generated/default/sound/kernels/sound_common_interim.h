// Interim copies of the shared sound vocabulary (kind codes, the block context, the numeric helpers) with the
// names the shared sound headers give them; they go as soon as those headers exist.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstddef>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

enum class KernelKind : uint32_t {
  kGainRamp = 0,
  kOnePoleLowpass = 3,
  kBiquadLowpass = 4,
  kFirstOrderFilter = 5,
  kPeakingEq = 7,
  kLowShelf = 9,
  kHighShelf = 10,
  kResampler = 11,
  kSoftClip = 12,
  kPitchTracker = 14,
  kModulatedDelay = 15,
  kCompressor = 17,
  kBlockDelay = 18,
  kEmpty = 0xFFFFFFFFu,
};

struct BlockContext {
  /* 0x00 */ uint8_t start_flag;
  /* 0x01 */ uint8_t stop_flag;
  /* 0x02 */ uint8_t resumed_edge;
  /* 0x03 */ uint8_t paused_edge;
  /* 0x04 */ be<uint32_t> frame_stamp;
  /* 0x08 */ be<uint16_t> blocks_per_interval;
  /* 0x0A */ be<uint16_t> block_index;
  /* 0x0C */ be<float> position;
  /* 0x10 */ be<float> position_step;
  /* 0x14 */ be<uint32_t> object_arena;
  /* 0x18 */ be<uint32_t> block_pool;
  /* 0x1C */ be<uint32_t> delay_memory;
};
static_assert(offsetof(BlockContext, frame_stamp) == 4);
static_assert(offsetof(BlockContext, blocks_per_interval) == 8);
static_assert(offsetof(BlockContext, block_index) == 10);
static_assert(offsetof(BlockContext, position_step) == 16);
static_assert(offsetof(BlockContext, object_arena) == 20);
static_assert(offsetof(BlockContext, block_pool) == 24);
static_assert(offsetof(BlockContext, delay_memory) == 28);
static_assert(sizeof(BlockContext) == 32);

inline int32_t SaturatingFloatToInt32(float x) {
  if (std::isnan(x) || x <= -2147483648.0f) return INT32_MIN;
  if (x >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(x);
}
inline float Fma(float a, float b, float c) { return std::fmaf(a, b, c); }
inline float FlushDenormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x; }
inline bool FloatChanged(float old_value, float new_value) {
  return old_value != new_value || std::isnan(old_value) || std::isnan(new_value);
}

}  // namespace ozu
