// What the five typed nodes (the sample-playing children of a sound definition, named after the type code of
// their end-of-sample messages: '4', '5', '6', '8', '9') share: the parameter sources and their value, the sample
// registry (the definition's sound system object), the players built for each sample kind, the engine words they
// read, the rate and gain formulas, and the road of an end-of-sample message from a player back to its node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/sound_module.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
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
// The trace for a sample kind no player plays; a node without a sample (a null handle) says nothing more.
void ReportUnplayedKind(vos::PPCContext& ctx, uint32_t type_code, uint32_t kind);
// A lookup status saying the bank loaded but holds no such sample (a failed bank load says nothing here).
bool SampleMissingFromLoadedBank(uint32_t status);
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

// The definition's side of a node with one sample: its name, `links_offset` (the record's links, from the
// definition's records) and the sample looked up into `handle_address`; answers the address past the record.
uint32_t LoadSampleRecord(vos::PPCContext& ctx, SoundModule* self, uint32_t record, uint32_t header_bytes,
                          uint32_t link_count, uint32_t first_name, uint32_t second_name, be<uint32_t>* links_offset,
                          uint32_t handle_address);
// The registry's format record of a sample into `frame` (a trace with both names when it has none; the record
// then keeps the zeros it starts with), its channel count checked against `channels`.
SampleFormat* ReadFormat(vos::PPCContext& ctx, SoundModule* self, uint32_t handle, uint32_t frame, uint32_t channels,
                         uint32_t first_name, uint32_t second_name);
// Every first refresh after set-up sends rate and gain: the four parameter caches start at the marker.
template <typename State>
void ResetParameterCaches(State* state) {
  float marker = TypedNodeCacheMarker();
  state->pitch_cache = marker;
  state->rate_cache = marker;
  state->level_cache = marker;
  state->gain_cache = marker;
}
// Rate and pitch, then gain and level, read in that order; a pair that changed is sent on (rate x B^pitch,
// gain x 10^(level / 20)).
template <typename State, typename SendRate, typename SendGain>
void RefreshRateAndGain(vos::PPCContext& ctx, const SoundModule* self, uint32_t instance, State* state,
                        const ParamSource& rate, const ParamSource& pitch, const ParamSource& gain,
                        const ParamSource& level, SendRate send_rate, SendGain send_gain) {
  float r = Value(ctx, self, instance, rate);
  float p = Value(ctx, self, instance, pitch);
  bool changed = Refresh(state->rate_cache, r);
  changed = Refresh(state->pitch_cache, p) || changed;
  if (changed) send_rate(SentRate(state->rate_cache, state->pitch_cache));
  float g = Value(ctx, self, instance, gain);
  float l = Value(ctx, self, instance, level);
  changed = Refresh(state->gain_cache, g);
  changed = Refresh(state->level_cache, l) || changed;
  if (changed) send_gain(SentGain(state->gain_cache, state->level_cache));
}
// Output 0 of every linked child in `links` (-1: none) handed to `link` (input, kind, offset); the child is fetched
// for each of its two questions, each fetch checking the index.
template <typename Link>
void LinkChildOutputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, const be<int32_t>* links,
                      uint32_t count, Link link);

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

uint32_t SlotAreaOf(uint32_t instance);

template <typename Link>
void LinkChildOutputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, const be<int32_t>* links,
                      uint32_t count, Link link) {
  uint32_t definition = self->owner;
  uint32_t state_base = SlotAreaOf(instance);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t index = links[i];
    if (index == -1) continue;
    uint32_t child = DspModule::GetChild(ctx, definition, uint32_t(index));
    uint32_t again = DspModule::GetChild(ctx, definition, uint32_t(index));
    if (!child || !again) continue;
    uint32_t offset = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::OutputOffset, state_base, 0u);
    uint32_t kind = CallVirtual<uint32_t>(ctx, again, SoundModuleSlot::OutputKind, state_base, 0u);
    link(i, kind, offset);
  }
}

}  // namespace typed_node

// What every typed node class answers alike. `Class` gives `Table()`, `OnEvent` and `HandleMessage`; `State` is its
// state block, which keeps the node's offset in `node_offset`.
template <typename Class, typename State>
struct TypedNodeBase {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
    self->table = Class::Table().guest();
    return SoundModule::DeletingDestructor(ctx, self, flags);
  }
  static uint32_t StateSize(vos::PPCContext&, SoundModule*) { return sizeof(State); }
  // A notification starts the node: the word names the instance's slot area.
  static void Notify(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area) {
    if (uint32_t instance = typed_node::InstanceOfSlotArea(ctx, self, slot_area)) Class::OnEvent(ctx, self, instance, 0);
  }
  static uint32_t OutputCount(vos::PPCContext&, SoundModule*, uint32_t) { return 1; }
  static void MessageEntry(vos::PPCContext& ctx, uint32_t state_offset) {
    uint32_t state_base = 0;
    uint32_t node = typed_node::MessageTarget(ctx, state_offset, offsetof(State, node_offset), &state_base);
    if (node) Class::HandleMessage(ctx, vos::GuestToHost<SoundModule>(node), state_base);
  }
};

// The nodes of one sample on voices (single- and multi-voice): a start refreshes the parameters and then starts a
// voice, at once. `Node` keeps the sample's handle in `sample_handle`.
template <typename Class, typename Node, typename State>
struct VoiceNodeBase : TypedNodeBase<Class, State> {
  static void OnEvent(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t event) {
    if (event == 0) {
      Class::UpdateParameters(ctx, self, instance);
      Class::Trigger(ctx, self, instance);
    } else if (event == 1) {
      Class::Stop(ctx, self, instance);
    } else {
      SoundCheck(ctx, false);
    }
  }
  static uint32_t TypeFlags(vos::PPCContext&, SoundModule*) { return TypeCarriesEvent; }
  static uint32_t QuerySample(vos::PPCContext& ctx, SoundModule* self) {
    return typed_node::QueryHandle(ctx, self, reinterpret_cast<Node*>(self)->sample_handle);
  }
};

// The class table of a voice node.
template <typename M>
std::vector<vos::PPCFunc*> VoiceNodeTable() {
  using S = SoundModuleSlot;
  using vos::GuestEntry;
  return ModuleTable({{S::DeletingDestructor, &GuestEntry<&M::DeletingDestructor>},
                      {S::Parse, &GuestEntry<&M::LoadDefinition>},
                      {S::SlotSize, &GuestEntry<&M::StateSize>},
                      {S::SetUpInstance, &GuestEntry<&M::InitInstance>},
                      {S::Message, &GuestEntry<&M::OnEvent>},
                      {S::Connect, &GuestEntry<&M::ConnectInputs>},
                      {S::ReleaseInstance, &GuestEntry<&M::ReleaseInstance>},
                      {S::GetValue, &GuestEntry<&M::GetValue>},
                      {S::ClassName, &GuestEntry<&M::ClassName>},
                      {S::TypeFlags, &GuestEntry<&M::TypeFlags>},
                      {S::SourceKind, &GuestEntry<&M::OutputKind>},
                      {S::SourceOffset, &GuestEntry<&M::OutputOffset>},
                      {S::Notify, &GuestEntry<&M::Notify>},
                      {S::OutputOffset, &GuestEntry<&M::OutputOffset>},
                      {S::OutputKind, &GuestEntry<&M::OutputKind>},
                      {S::OutputCount, &GuestEntry<&M::OutputCount>},
                      {S::PlaceState, &GuestEntry<&M::PlaceInstance>}});
}

// The operations each voice node class defines for itself (the rest come from `VoiceNodeBase`).
#define OZU_VOICE_NODE_OPERATIONS                                                                                 \
  static const vos::GuestVTable& Table();                                                                         \
  static uint32_t LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record);                       \
  static uint32_t PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);                        \
  static void InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                           \
  static void ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                        \
  static void ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                          \
  static void UpdateParameters(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                       \
  static void Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                                \
  static void Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);                                   \
  /* output 0 the position, 1 the playing count */                                                                \
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t output);             \
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);                                             \
  static uint32_t OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);    \
  static uint32_t OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base, uint32_t output);      \
  static void HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base);

// A voice node class made and its guest functions registered (the names are the class's own, whichever base
// defines them).
#define OZU_VOICE_NODE_FUNCTIONS(Class)             \
  template struct Class;                           \
  VOS_GUEST_FUNCTION(Class::DeletingDestructor);   \
  VOS_GUEST_FUNCTION(Class::LoadDefinition);       \
  VOS_GUEST_FUNCTION(Class::StateSize);            \
  VOS_GUEST_FUNCTION(Class::PlaceInstance);        \
  VOS_GUEST_FUNCTION(Class::InitInstance);         \
  VOS_GUEST_FUNCTION(Class::ReleaseInstance);      \
  VOS_GUEST_FUNCTION(Class::ConnectInputs);        \
  VOS_GUEST_FUNCTION(Class::OnEvent);              \
  VOS_GUEST_FUNCTION(Class::UpdateParameters);     \
  VOS_GUEST_FUNCTION(Class::Trigger);              \
  VOS_GUEST_FUNCTION(Class::Stop);                 \
  VOS_GUEST_FUNCTION(Class::GetValue);             \
  VOS_GUEST_FUNCTION(Class::TypeFlags);            \
  VOS_GUEST_FUNCTION(Class::ClassName);            \
  VOS_GUEST_FUNCTION(Class::Notify);               \
  VOS_GUEST_FUNCTION(Class::OutputOffset);         \
  VOS_GUEST_FUNCTION(Class::OutputKind);           \
  VOS_GUEST_FUNCTION(Class::OutputCount);          \
  VOS_GUEST_FUNCTION(Class::QuerySample);          \
  VOS_GUEST_FUNCTION(Class::HandleMessage);        \
  VOS_GUEST_FUNCTION(Class::MessageEntry);

// Delivers an end-of-sample message: codes '4', '5', '6', '8' and '9' reach their class's message entry with the
// payload (the state offset the node gave its player); '7' and every other code do nothing.
void DispatchByTypeCode(vos::PPCContext& ctx, uint32_t code, uint32_t payload);

}  // namespace ozu
