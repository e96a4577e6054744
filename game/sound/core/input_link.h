// The links between processing nodes of the engine's graph.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// One input of a node: whether it is connected and where its source node lies in the context's node area.
struct InputLink {
  /* 0x0 */ vos::be<uint32_t> kind;           // 0, 2, 3, 4 connected; 1 unconnected; 5 and above not connected
  /* 0x4 */ vos::be<uint32_t> source_offset;  // from the context's node area (+20)

  // Lets the source produce its output for this update (its slot 4, told whether it is heard); its answer is
  // whether it sounded. An unconnected link answers 0.
  static uint8_t PullSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t audible);
  // The source's first channel block in the context's block pool (+24), or 0 when its blocks are not assigned.
  static uint32_t GetSourceBuffer(InputLink* self, uint32_t context);
  // The source's slots 1 and 2 on (source, context, value); unconnected: the value unchanged.
  static uint32_t AddRefSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value);
  static uint32_t ReleaseSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value);
};
static_assert(offsetof(InputLink, source_offset) == 4);
static_assert(sizeof(InputLink) == 8);
using DspLink = InputLink;


}  // namespace ozu
