// What the five typed nodes (the sample-playing children of a sound definition, named after the type code of
// their end-of-sample messages: '4', '5', '6', '8', '9') share: the parameter sources and their value, the sample
// registry (the definition's sound system object), the players built for each sample kind, the engine words they
// read, the rate and gain formulas, and the road of an end-of-sample message from a player back to its node.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct LockedObject;
struct SoundObject;

// {child or -1, output, constant}: the constant when the child is -1, else the child's value.
using ParamSource = ControllerInput;
static_assert(sizeof(ParamSource) == 12);

// The title constants of the typed nodes. Pitch is in semitones (rate x B^pitch), level in decibels
// (gain x exp(K2 x (K1 x level)) = gain x 10^(level / 20)). The caches start at a NaN, which differs from every
// value, so the first refresh always sends rate and gain.
constexpr double kTypedNodePitchBase = 1.0594630943592953;  // 2^(1/12)
constexpr float kTypedNodeLevelScale = 0.05f;               // K1
constexpr float kTypedNodeLevelExponent = 2.30258509f;      // K2 = ln 10
float TypedNodeCacheMarker();
// The sample rate that needs no resampling.
constexpr uint32_t kTypedNodeOutputRate = 48000;

// A player's class by sample kind: bytes reserved per player; 0 for a kind no node plays.
uint32_t PlayerBytes(uint32_t kind, uint32_t channels);

// The format record the registry fills for a player (at most ten words).
constexpr uint32_t kSampleFormatBytes = 40;
struct SampleFormat {
  /* 0x00 */ uint8_t channels;
  /* 0x01 */ uint8_t byte1;
  /* 0x02 */ uint8_t pad[2];
  /* 0x04 */ be<uint32_t> data_size;
  /* 0x08 */ be<uint32_t> sample_rate;
  /* 0x0C */ be<uint32_t> words[6];
  /* 0x24 */ be<uint32_t> last;
};
static_assert(offsetof(SampleFormat, sample_rate) == 8);
static_assert(sizeof(SampleFormat) == kSampleFormatBytes);
// Where the typed nodes keep a kind 8/9 player's two sample names.
constexpr uint32_t kSampleVoiceSecondName = 288;
constexpr uint32_t kSampleVoiceFirstName = 292;

namespace typed_node {

// The definition's words the nodes read.
LockedObject* Definition(const SoundModule* self);
// The text at a name offset of the definition's name section; an offset outside the section names nothing: 0, or
// the empty text for `Text`.
uint32_t NameAt(const SoundModule* self, uint32_t offset);
uint32_t Text(const SoundModule* self, uint32_t offset);
uint32_t RecordAddress(const SoundModule* self);
// Node base: the definition's module arena; a state block keeps its node as an offset from it.
uint32_t NodeBase(const LockedObject* definition);
uint32_t NodeOffset(const SoundModule* self);
uint32_t StateBlock(const SoundModule* self, uint32_t instance);   // slot area + the node's slot offset
uint32_t ObjectMemory(uint32_t instance);                          // the instance's state area
uint32_t BlockContextOf(uint32_t instance);                        // instance + 4

float Value(vos::PPCContext& ctx, const SoundModule* self, uint32_t instance, const ParamSource& source);
// 0 only for a 48 kHz sample with a constant rate of 1.0 and a constant pitch of 0.0.
uint8_t ResampleFlag(uint32_t sample_rate, const ParamSource& rate, const ParamSource& pitch);
// rate x B^pitch (1 for a pitch of 0.0: no power taken), gain x exp(K2 x (K1 x level)) (1 for a level of 0.0).
float SentRate(float rate, float pitch);
float SentGain(float gain, float level);
// A value against its cache: stored and true when it differs (NaN always differs).
bool Refresh(be<float>& cache, float value);

// The sample registry: the definition's build argument (the sound system object). Without one every look-up
// fails and every kind is unresolved.
uint32_t Lookup(vos::PPCContext& ctx, const SoundModule* self, uint32_t first_name, uint32_t second_name,
                uint32_t handle_address, uint32_t streamed_address);
uint32_t GetKind(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle);
uint32_t GetFormat(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle, uint32_t format);
uint32_t QueryHandle(vos::PPCContext& ctx, const SoundModule* self, uint32_t handle);
// Looks a sample up by (first, second) name offsets, reports a failure (a name outside the name section is not
// looked up) and counts a streamed sample.
void LookUpSample(vos::PPCContext& ctx, SoundModule* self, uint32_t first_offset, uint32_t second_offset,
                  uint32_t handle_address);

// Builds the player of `kind` at `player` (a kind this node cannot play builds nothing and answers false):
// its class, the resample flag, then the format bytes it keeps; kinds 8 and 9 also get the two names.
bool BuildPlayer(vos::PPCContext& ctx, uint32_t kind, uint32_t channels, uint32_t player, uint8_t loop,
                 uint8_t resample, uint32_t format, uint32_t first_name, uint32_t second_name);

// The end offset of a placement computed in 64 bits: one that does not fit 32 bits comes back as the largest
// offset, which the definition's build refuses, so no count can wrap the instance's layout.
inline uint32_t PlacedEnd(uint64_t end) { return end > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(end); }

// The engine's update stamp and the instance it is updating now.
uint32_t UpdateStamp();
uint32_t CurrentInstance();

// Delivers a node's end notification to its message link: with bit 0x80 the child's Notify (state memory base),
// else a warning (`strict` = false) or a failed assertion and a delivery all the same (`strict` = true).
void Notify(vos::PPCContext& ctx, SoundModule* self, int32_t link, uint32_t state_base, bool strict);
// The message entries' common step: the node of the current instance whose state block at `state_offset` keeps
// its node offset at `node_word`; 0 (after a report) outside an instance's update.
uint32_t MessageTarget(vos::PPCContext& ctx, uint32_t state_offset, uint32_t node_word, uint32_t* state_base);
// The instance whose slot area is `slot_area` (a typed node's Notify names it so); 0 after a report otherwise.
uint32_t InstanceOfSlotArea(vos::PPCContext& ctx, const SoundModule* self, uint32_t slot_area);

}  // namespace typed_node

// Delivers an end-of-sample message: codes '4', '5', '6', '8' and '9' reach their class's message entry with the
// payload (the state offset the node gave its player); '7' and every other code do nothing.
void DispatchByTypeCode(vos::PPCContext& ctx, uint32_t code, uint32_t payload);

}  // namespace ozu
