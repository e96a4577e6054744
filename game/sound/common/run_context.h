// The one record handed down the render graph for every 256-sample block: modules, DSP objects, players and
// kernels all read it. It is the sound instance's header from its byte 4 on, so an instance hands `instance + 4`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

struct BlockContext {
  /* 0x00 */ uint8_t start_flag;  // the interval starts from silence: start gains are 0.0
  /* 0x01 */ uint8_t stop_flag;   // the interval ends in silence: target gains are 0.0
  /* 0x02 */ uint8_t unused[2];
  /* 0x04 */ be<uint32_t> frame_stamp;  // changes once per rendered frame; a node stamped with it is done
  /* 0x08 */ be<uint16_t> blocks_per_interval;
  /* 0x0A */ be<uint16_t> block_index;  // 0 .. blocks_per_interval - 1
  /* 0x0C */ be<float> position;        // block index / blocks per interval
  /* 0x10 */ be<float> position_step;   // 1 / blocks per interval; also the averaging factor over sub-blocks
  /* 0x14 */ be<uint32_t> object_arena;  // kernel and object records: this + offset
  /* 0x18 */ be<uint32_t> block_pool;    // channel blocks: this + 4 x float index
  /* 0x1C */ be<uint32_t> delay_memory;  // the instance's kernel scratch
};
static_assert(offsetof(BlockContext, frame_stamp) == 0x04);
static_assert(offsetof(BlockContext, blocks_per_interval) == 0x08);
static_assert(offsetof(BlockContext, block_index) == 0x0A);
static_assert(offsetof(BlockContext, position) == 0x0C);
static_assert(offsetof(BlockContext, position_step) == 0x10);
static_assert(offsetof(BlockContext, object_arena) == 0x14);
static_assert(offsetof(BlockContext, block_pool) == 0x18);
static_assert(offsetof(BlockContext, delay_memory) == 0x1C);
static_assert(sizeof(BlockContext) == 32);

// The same record under the names the kernels and the object model use.
using KernelRunContext = BlockContext;
using DspRenderContext = BlockContext;

// One channel of one frame: 256 floats.
constexpr uint32_t kBlockSamples = 256;
constexpr uint32_t kChannelBlockBytes = kBlockSamples * 4;

}  // namespace ozu
