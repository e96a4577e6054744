// The output stage of a typed node (DSP-object kind 2): one sample player renders into the node's channel blocks,
// a gain that moves from a start to a target over each update interval is applied, and the node's kernel chain
// runs. The typed nodes drive it between blocks through its small operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/common/run_context.h"
#include "sound/objects/dsp_object.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

enum class TypedNodeSlot : uint32_t {
  DeletingDestructor = 0,  // (flags) -> node
  AssignMemory = 1,        // (context, cursor) -> cursor
  WalkInputs = 2,          // (context, cursor) -> cursor
  LinkInput = 3,           // (index, kind, offset)
  Process = 4,             // (context, audible) -> byte
  Start = 5,               // (context, frame)
  IsSounding = 6,          // () -> byte
  IsActive = 7,            // () -> byte
  Play = 8,                // (context)
  Stop = 9,                // (context)
  ClearSpareFlag = 10,     // ()
  SetGain = 11,            // (gain)
  SetRate = 12,            // (rate)
  SetSource = 13,          // (kind, offset)
  Describe = 14,           // (context, label, statistics)
};

constexpr uint16_t kTypedNodeEntryTableOffset = 72;
constexpr int32_t kNoSource = -1;
// SetGain reports a gain at or above this (or one that is not finite).
constexpr float kTypedNodeGainLimit = 16.0f;

struct TypedNode {
  /* 0x00 */ SoundDspObject base;  // +0x0C active, +0x12 buffers silent
  /* 0x28 */ uint8_t spare_flag;
  /* 0x29 */ uint8_t source_active;
  /* 0x2A */ uint8_t reserved_2a;
  /* 0x2B */ uint8_t immediate_gain;  // nonzero: the gain moves within the interval's first block
  /* 0x2C */ be<float> last_gain;     // at the end of the previous block
  /* 0x30 */ be<float> start_gain;    // at the start of the interval
  /* 0x34 */ be<float> target_gain;   // at its end
  /* 0x38 */ be<float> rate;
  /* 0x3C */ be<int32_t> source_kind;    // -1: no player
  /* 0x40 */ be<uint32_t> source_offset;  // the player in the object arena
  /* 0x44 */ uint8_t reserved_44;
  /* 0x45 */ uint8_t pad_45[3];
  /* 0x48 */ KernelChainEntry entries[];

  static uint32_t GetSize(uint32_t channels, uint32_t entry_count);
  static TypedNode* InitObject(TypedNode* self, uint32_t name, uint32_t channels, uint32_t entry_count,
                               uint32_t immediate);
  static uint8_t Process(vos::PPCContext& ctx, TypedNode* self, uint32_t context, uint32_t audible);
  static void SetSource(TypedNode* self, int32_t kind, uint32_t offset);
  static void LinkInput(TypedNode* self, uint32_t index, int32_t kind, uint32_t offset);
  static void Start(vos::PPCContext& ctx, TypedNode* self, uint32_t context, int32_t frame);
  static void Play(vos::PPCContext& ctx, TypedNode* self, uint32_t context);
  static void SetGain(vos::PPCContext& ctx, TypedNode* self, float gain);
  static void SetRate(TypedNode* self, float rate);
  static void Stop(vos::PPCContext& ctx, TypedNode* self, uint32_t context);
  static uint8_t IsActive(TypedNode* self);
  static uint8_t IsSounding(TypedNode* self);
  static void ClearSpareFlag(TypedNode* self);
  static uint32_t WalkInputs(vos::PPCContext& ctx, TypedNode* self, uint32_t context, uint32_t cursor);
  static void Describe(TypedNode* self, uint32_t context, uint32_t label, uint32_t statistics);
  static TypedNode* DeletingDestructor(vos::PPCContext& ctx, TypedNode* self, uint32_t flags);
};
static_assert(offsetof(TypedNode, spare_flag) == 40);
static_assert(offsetof(TypedNode, source_active) == 41);
static_assert(offsetof(TypedNode, immediate_gain) == 43);
static_assert(offsetof(TypedNode, last_gain) == 44);
static_assert(offsetof(TypedNode, start_gain) == 48);
static_assert(offsetof(TypedNode, target_gain) == 52);
static_assert(offsetof(TypedNode, rate) == 56);
static_assert(offsetof(TypedNode, source_kind) == 60);
static_assert(offsetof(TypedNode, source_offset) == 64);
static_assert(offsetof(TypedNode, entries) == kTypedNodeEntryTableOffset);
static_assert(sizeof(TypedNode) == 72);

// Live typed nodes, typed nodes whose active flag is set, and every node (of any kind) whose active flag is set.
extern vos::GuestGlobal<be<uint32_t>> g_typed_node_count;
extern vos::GuestGlobal<be<uint32_t>> g_typed_node_active_count;
extern vos::GuestGlobal<be<uint32_t>> g_active_node_count;

extern vos::GuestVTable kTypedNodeVTable;

}  // namespace ozu
