// The engine's object counters (raised and lowered by the classes that own them) and their snapshot, the first
// 60 bytes of the engine's statistics record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

struct SoundCounterSnapshot {
  /* 0x00 */ be<uint32_t> node_count;
  /* 0x04 */ be<uint32_t> activity_count;
  /* 0x08 */ be<uint32_t> typed_node_count;
  /* 0x0C */ be<uint32_t> typed_node_activity;
  /* 0x10 */ be<uint32_t> laid_out_object_count;
  /* 0x14 */ be<uint32_t> laid_out_object_activity;
  /* 0x18 */ be<uint32_t> voice_holder_count;
  /* 0x1C */ be<uint32_t> active_flag_count;
  /* 0x20 */ be<uint32_t> processing_object_count;
  /* 0x24 */ be<uint32_t> reserved_count;
  /* 0x28 */ be<uint32_t> xma_voice_count;
  /* 0x2C */ be<uint32_t> xma_context_sets;
  /* 0x30 */ be<uint32_t> event_count;  // read and cleared
  /* 0x34 */ be<uint32_t> event_total;
  /* 0x38 */ be<uint32_t> loaded_data_count;
};
static_assert(offsetof(SoundCounterSnapshot, event_count) == 48);
static_assert(sizeof(SoundCounterSnapshot) == 60);

// g_typed_node_count is the output stage's (sound/streams/output_stage.h).
extern vos::GuestGlobal<be<uint32_t>> g_typed_node_activity;
extern vos::GuestGlobal<be<uint32_t>> g_laid_out_object_count;
extern vos::GuestGlobal<be<uint32_t>> g_laid_out_object_activity;
extern vos::GuestGlobal<be<uint32_t>> g_voice_holder_count;
extern vos::GuestGlobal<be<uint32_t>> g_active_flag_count;
extern vos::GuestGlobal<be<uint32_t>> g_processing_object_count;
extern vos::GuestGlobal<be<uint32_t>> g_reserved_counter;
extern vos::GuestGlobal<be<uint32_t>> g_xma_voice_count;
extern vos::GuestGlobal<be<uint32_t>> g_xma_live_context_sets;

}  // namespace ozu
