// The multi-sample node `TypedNode6` (type code '6'): K alternative mono samples of one bank, each with n players
// started in round robin; a selector input picks the sample the next start uses. Every player sounds through its
// own output stage, and one matrix mix node sums all stages into the node's output. Starts are carried out by
// the node's per-update work, once per engine update.
#pragma once

#include "sound/nodes/typed_node_common.h"

namespace ozu {

// The record: 84 + 4M + 4K bytes.
struct MultiSampleRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<uint32_t> players_per_sample;  // n
  /* 0x08 */ be<uint32_t> bank_name;
  /* 0x0C */ be<uint32_t> sample_count;  // K
  /* 0x10 */ ParamSource selector;
  /* 0x1C */ ParamSource pitch;
  /* 0x28 */ ParamSource rate;
  /* 0x34 */ ParamSource level;
  /* 0x40 */ ParamSource gain;
  /* 0x4C */ be<int32_t> message_link;
  /* 0x50 */ be<uint32_t> input_count;  // M
  /* 0x54 */ be<int32_t> input_links[1];  // then the K sample names
};
static_assert(offsetof(MultiSampleRecord, selector) == 16);
static_assert(offsetof(MultiSampleRecord, gain) == 64);
static_assert(offsetof(MultiSampleRecord, input_links) == 84);

struct MultiSampleNode {
  /* 0x00 */ SoundModule base;
  /* 0x14 */ be<uint32_t> sample_names_offset;
  /* 0x18 */ be<uint32_t> input_links_offset;
  /* 0x1C */ be<uint32_t> players_table_offset;
  /* 0x20 */ be<uint32_t> mixer_offset;  // -1: no matrix mix node
  /* 0x24 */ be<uint32_t> stages_table_offset;
  /* 0x28 */ be<uint32_t> sample_handles[1];  // K of them
};
static_assert(offsetof(MultiSampleNode, sample_handles) == 40);

struct MultiSampleState {
  /* 0x00 */ be<uint32_t> update_stamp;
  /* 0x04 */ uint8_t start_pending;
  /* 0x05 */ uint8_t pad[3];
  /* 0x08 */ be<uint32_t> next_player;
  /* 0x0C */ be<float> selector_cache;
  /* 0x10 */ be<float> pitch_cache;
  /* 0x14 */ be<float> rate_cache;
  /* 0x18 */ be<float> level_cache;
  /* 0x1C */ be<float> gain_cache;
  /* 0x20 */ be<int32_t> current_sample;
  /* 0x24 */ be<uint32_t> node_offset;
  /* 0x28 */ be<int32_t> playing_count;
};
static_assert(offsetof(MultiSampleState, node_offset) == 36);
static_assert(sizeof(MultiSampleState) == 44);

// {offset of the first object, stride}; a sample without players keeps {0, 0}.
struct ObjectTableEntry {
  /* 0x00 */ be<uint32_t> offset;
  /* 0x04 */ be<uint32_t> stride;
};
static_assert(sizeof(ObjectTableEntry) == 8);

constexpr uint32_t kMultiSampleMaxInputs = 8;

struct TypedNode6 : TypedNodeBase<TypedNode6, MultiSampleState> {
  static const vos::GuestVTable& Table();
  static uint32_t LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record);
  static uint32_t PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  // A start waits for the per-update work (a stop is carried out at once).
  static void OnEvent(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t event);
  // The pre-active work: selection, rate and gain, and a start that an event asked for.
  static void Update(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t which);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);
  static uint32_t OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);
  static void QuerySample(vos::PPCContext& ctx, SoundModule* self);
  static void HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base);
};

extern vos::GuestVTable kTypedNode6VTable;

}  // namespace ozu
