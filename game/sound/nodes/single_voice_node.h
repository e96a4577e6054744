// The single-voice sample nodes: one player of the sample the record names and one output stage per instance. A
// start event refreshes rate and gain and starts the voice at a fraction of the sample; a stop event stops it;
// the voice's end message reaches the node through the type-code dispatch, which notifies a linked sibling.
// `TypedNode9` plays stereo samples (type code '9'), `TypedNode8` mono ones ('8').
#pragma once

#include "sound/nodes/typed_node_common.h"

namespace ozu {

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
struct SingleVoiceNodeClass
    : VoiceNodeBase<SingleVoiceNodeClass<Channels>, SingleVoiceNode, SingleVoiceState> {
  static constexpr uint32_t kChannels = Channels;
  static constexpr uint32_t kTypeCode = Channels == 2 ? '9' : '8';
  OZU_VOICE_NODE_OPERATIONS
};
using TypedNode9 = SingleVoiceNodeClass<2>;
using TypedNode8 = SingleVoiceNodeClass<1>;

extern vos::GuestVTable kTypedNode9VTable;
extern vos::GuestVTable kTypedNode8VTable;

}  // namespace ozu
