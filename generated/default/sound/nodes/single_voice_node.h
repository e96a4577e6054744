// The single-voice sample nodes: one player of the sample the record names and one output stage per instance. A
// start event refreshes rate and gain and starts the voice at a fraction of the sample; a stop event stops it;
// the voice's end message reaches the node through the type-code dispatch, which notifies a linked sibling.
// `TypedNode9` plays stereo samples (type code '9'), `TypedNode8` mono ones ('8').
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/nodes/typed_node_common.h"
#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The record: 80 + 4M bytes.
struct SingleVoiceRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<uint32_t> sample_name_a;  // the bank
  /* 0x08 */ be<uint32_t> sample_name_b;  // the sample in it
  /* 0x0C */ ParamSource pitch;
  /* 0x18 */ ParamSource rate;
  /* 0x24 */ ParamSource level;
  /* 0x30 */ ParamSource gain;
  /* 0x3C */ ParamSource start;  // start point, a fraction of the sample's length
  /* 0x48 */ be<int32_t> message_link;
  /* 0x4C */ be<uint32_t> input_count;  // M
  /* 0x50 */ be<int32_t> input_links[1];
};
static_assert(offsetof(SingleVoiceRecord, pitch) == 12);
static_assert(offsetof(SingleVoiceRecord, start) == 60);
static_assert(offsetof(SingleVoiceRecord, message_link) == 72);
static_assert(offsetof(SingleVoiceRecord, input_links) == 80);

// The definition object.
struct SingleVoiceNode {
  /* 0x00 */ SoundModule base;  // +0x10: the state block's offset in the slot area
  /* 0x14 */ be<uint32_t> sample_handle;
  /* 0x18 */ be<uint32_t> input_links_offset;
  /* 0x1C */ be<uint32_t> voice_offset;
  /* 0x20 */ be<uint32_t> stage_offset;
};
static_assert(offsetof(SingleVoiceNode, sample_handle) == 20);
static_assert(offsetof(SingleVoiceNode, stage_offset) == 32);
static_assert(sizeof(SingleVoiceNode) == 36);

// The state block, in the instance's slot area.
struct SingleVoiceState {
  /* 0x00 */ be<uint32_t> update_stamp;  // -1 after set-up
  /* 0x04 */ be<uint32_t> voice_kind;
  /* 0x08 */ be<float> pitch_cache;
  /* 0x0C */ be<float> rate_cache;
  /* 0x10 */ be<float> level_cache;
  /* 0x14 */ be<float> gain_cache;
  /* 0x18 */ be<float> position;
  /* 0x1C */ be<uint32_t> node_offset;
  /* 0x20 */ be<uint32_t> playing;
};
static_assert(offsetof(SingleVoiceState, node_offset) == 28);
static_assert(sizeof(SingleVoiceState) == 36);

template <uint32_t Channels>
struct SingleVoiceNodeClass {
  static constexpr uint32_t kChannels = Channels;
  static constexpr uint32_t kTypeCode = Channels == 2 ? '9' : '8';

  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record);
  static uint32_t StateSize(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void OnEvent(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t event);
  static void UpdateParameters(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t output);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  // A notification starts the voice: the word names the instance's slot area.
  static void Notify(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area);
  static uint32_t OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);
  static uint32_t OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);
  static uint32_t OutputCount(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base);
  static uint32_t QuerySample(vos::PPCContext& ctx, SoundModule* self);
  static void HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base);
  static void MessageEntry(vos::PPCContext& ctx, uint32_t state_offset);
};
using TypedNode9 = SingleVoiceNodeClass<2>;
using TypedNode8 = SingleVoiceNodeClass<1>;

extern vos::GuestVTable kTypedNode9VTable;
extern vos::GuestVTable kTypedNode8VTable;

}  // namespace ozu
