// The matrix mix node (DSP-object kind 3), the engine's submix: it pulls `a` sources, mixes channel j of source i
// into every output channel k through a gain that glides from a start to a target value over each update
// interval, then runs its own kernel chain over the mix. One block of memory: the 56-byte fixed part, the entry
// table, the source links and the two gain tables, every table found through a 16-bit offset from the entry
// table. The polyphonic typed nodes and the control-rate effects own one each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/api/counter_snapshot.h"
#include "sound/api/object_manager.h"
#include "sound/core/input_link.h"
#include "sound/objects/dsp_object.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Its table: the DSP-object slots, then its setters.
enum class MatrixMixNodeSlot : uint32_t {
  DeletingDestructor = 0,  // (flags) -> node
  AssignMemory = 1,        // (context, cursor) -> cursor
  WalkInputs = 2,          // (context, cursor) -> cursor
  Unused3 = 3,
  Process = 4,             // (context, audible) -> byte
  SetEntry = 5,            // (index, code, offset) -> 1 stored, 0 index out of range
  SetSourceLink = 6,       // (index, kind, offset)
  SetGain = 7,             // (source, source channel, output channel, gain) -> 1
  SetSourceGains = 8,      // (source, gains address) -> 1
  ClearConstructFlag = 9,  // ()
  Count = 10,
};

constexpr uint32_t kMatrixMixNodeFixedBytes = 56;
// A source whose loudest target gain is below this is told that it is not heard.
constexpr float kMatrixAudibleGain = 1.0f / 65536.0f;

struct MatrixMixNode {
  /* 0x00 */ SoundDspObject base;  // kind 3; +0x13 the construct flag
  /* 0x28 */ be<uint16_t> source_count;         // a
  /* 0x2A */ be<uint16_t> source_link_offset;   // 8N, from the entry table
  /* 0x2C */ be<uint16_t> channels_per_source;  // b
  /* 0x2E */ be<uint16_t> output_channels;      // c
  /* 0x30 */ be<uint16_t> target_table_offset;  // 8N + 8a + 4abc, from the entry table
  /* 0x32 */ be<uint16_t> start_table_offset;   // 8N + 8a, from the entry table
  /* 0x34 */ uint8_t pad[4];
  // 0x38: the entry table (8N), the source links (8a), the start gains (4abc), the target gains (4abc)

  uint8_t* Tables() { return reinterpret_cast<uint8_t*>(this) + kMatrixMixNodeFixedBytes; }
  KernelChainEntry* Entries() { return reinterpret_cast<KernelChainEntry*>(Tables()); }
  InputLink* Links() { return reinterpret_cast<InputLink*>(Tables() + source_link_offset); }
  be<float>* StartGains() { return reinterpret_cast<be<float>*>(Tables() + start_table_offset); }
  be<float>* TargetGains() { return reinterpret_cast<be<float>*>(Tables() + target_table_offset); }

  static uint32_t Process(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t audible);
  static uint32_t AssignMemory(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t cursor);
  static uint32_t WalkInputs(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t cursor);
  // An index at or past the source count is reported and changes nothing.
  static void SetSourceLink(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t index, uint32_t kind,
                            uint32_t offset);
  static uint32_t SetEntry(MatrixMixNode* self, uint32_t index, uint32_t code, uint32_t offset);
  // The caller keeps the indices inside the node's counts.
  static uint32_t SetGain(MatrixMixNode* self, uint32_t source, uint32_t source_channel, uint32_t output_channel,
                          float gain);
  static uint32_t SetSourceGains(MatrixMixNode* self, uint32_t source, uint32_t gains);
  static void ClearConstructFlag(MatrixMixNode* self);
  // The answer of the slot no caller reaches: a trace, then 0.
  static uint32_t Unsupported(vos::PPCContext& ctx, MatrixMixNode* self);
  static MatrixMixNode* DeletingDestructor(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t flags);
};
static_assert(offsetof(MatrixMixNode, source_count) == 40);
static_assert(offsetof(MatrixMixNode, source_link_offset) == 42);
static_assert(offsetof(MatrixMixNode, channels_per_source) == 44);
static_assert(offsetof(MatrixMixNode, output_channels) == 46);
static_assert(offsetof(MatrixMixNode, target_table_offset) == 48);
static_assert(offsetof(MatrixMixNode, start_table_offset) == 50);
static_assert(sizeof(MatrixMixNode) == kMatrixMixNodeFixedBytes);

// Bytes of a node of a sources, b channels taken from each, c output channels and N entries (low 16 bits of each
// count), a multiple of 16.
uint32_t ComputeDspObjectSize(uint32_t a, uint32_t b, uint32_t c, uint32_t n);
// Builds the node in place: links unconnected, entries empty, both gain tables 0.0. Returns `object`.
uint32_t LayOutDspObject(uint32_t object, uint32_t name, uint32_t a, uint32_t b, uint32_t c, uint32_t n);

// The engine-wide mix pass counter: every block a matrix mix node processes adds one; the object manager's active
// pass clears it (it is the manager's activity counter).
inline vos::GuestGlobal<be<uint32_t>>& g_mix_pass_count = g_activity_counter;
void IncrementMixPassCount();
uint32_t GetMixPassCount();
void ResetMixPassCount();
// Live matrix mix nodes and those whose active flag is set (the statistics' laid-out objects).
inline vos::GuestGlobal<be<uint32_t>>& g_matrix_node_count = g_laid_out_object_count;
inline vos::GuestGlobal<be<uint32_t>>& g_matrix_node_active_count = g_laid_out_object_activity;

extern vos::GuestVTable kMatrixMixNodeVTable;

}  // namespace ozu
