// The multi-voice sample nodes: one sample on N voices started in round robin, each voice a player and an output
// stage, summed by the node's matrix mix node when N is above 1. `TypedNode5` plays stereo samples (type code
// '5'), `TypedNode4` mono ones ('4').
#pragma once

#include "sound/nodes/typed_node_common.h"

namespace ozu {

// The record: 72 + 4L bytes.
struct MultiVoiceRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<uint32_t> sample_name_a;
  /* 0x08 */ be<uint32_t> sample_name_b;
  /* 0x0C */ be<uint32_t> voice_count;  // N
  /* 0x10 */ ParamSource pitch;
  /* 0x1C */ ParamSource rate;
  /* 0x28 */ ParamSource level;
  /* 0x34 */ ParamSource gain;
  /* 0x40 */ be<int32_t> end_target;
  /* 0x44 */ be<uint32_t> link_count;  // L, at most 8
  /* 0x48 */ be<int32_t> links[1];
};
static_assert(offsetof(MultiVoiceRecord, pitch) == 16);
static_assert(offsetof(MultiVoiceRecord, end_target) == 64);
static_assert(offsetof(MultiVoiceRecord, links) == 72);

// The definition object.
struct MultiVoiceNode {
  /* 0x00 */ SoundModule base;
  /* 0x14 */ be<uint32_t> sample_handle;
  /* 0x18 */ be<uint32_t> link_offset;
  /* 0x1C */ be<uint32_t> voice_offset;
  /* 0x20 */ be<uint32_t> voice_stride;
  /* 0x24 */ be<uint32_t> mixer_offset;  // -1: no matrix mix node
  /* 0x28 */ be<uint32_t> stage_offset;
  /* 0x2C */ be<uint32_t> stage_size;
};
static_assert(offsetof(MultiVoiceNode, mixer_offset) == 36);
static_assert(sizeof(MultiVoiceNode) == 48);

struct MultiVoiceState {
  /* 0x00 */ be<uint32_t> update_stamp;
  /* 0x04 */ be<uint32_t> voice_kind;  // the kind the players were built for
  /* 0x08 */ be<int32_t> current_voice;  // -1 until the first start
  /* 0x0C */ be<float> pitch_cache;
  /* 0x10 */ be<float> rate_cache;
  /* 0x14 */ be<float> level_cache;
  /* 0x18 */ be<float> gain_cache;
  /* 0x1C */ be<float> position;
  /* 0x20 */ be<uint32_t> node_offset;
  /* 0x24 */ be<int32_t> sounding;
};
static_assert(offsetof(MultiVoiceState, node_offset) == 32);
static_assert(sizeof(MultiVoiceState) == 40);

constexpr uint32_t kMultiVoiceMaxLinks = 8;

// The output object: the matrix mix node when N is above 1 (kind -1, unconnected, when it could not be built),
// else stage 0.
template <uint32_t Channels>
struct MultiVoiceNodeClass : VoiceNodeBase<MultiVoiceNodeClass<Channels>, MultiVoiceNode, MultiVoiceState> {
  static constexpr uint32_t kChannels = Channels;
  static constexpr uint32_t kTypeCode = Channels == 2 ? '5' : '4';
  OZU_VOICE_NODE_OPERATIONS
};
using TypedNode5 = MultiVoiceNodeClass<2>;
using TypedNode4 = MultiVoiceNodeClass<1>;

extern vos::GuestVTable kTypedNode5VTable;
extern vos::GuestVTable kTypedNode4VTable;

}  // namespace ozu
