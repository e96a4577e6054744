/*
 * Plays one sample through a set of voices that are started in turn, so that successive starts can
 * overlap. PlaceInstance reserves room for players, an optional mixer and output stages;
 * InitInstance builds them at those offsets, ConnectInputs links sibling outputs to them, and
 * ReleaseInstance takes them down. A start event refreshes the parameters and triggers the next
 * voice, and a player's end message comes back through MessageEntry to HandleMessage. The offsets
 * live in the definition object, while the caches, the current voice and the sounding count live
 * in the state block of the instance.
 */
#include "sound/nodes/multi_voice_node.h"

#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "sound/players/sample_player.h"
#include "sound/streams/matrix_mix_node.h"
#include "sound/streams/output_stage.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace tn = typed_node;

namespace {

// Stands in mixer_offset when no mixer was placed, either because a single voice needs none or
// because the record has too many links.
constexpr uint32_t kNoMixer = 0xFFFFFFFF;

MultiVoiceNode* Node(SoundModule* self) { return reinterpret_cast<MultiVoiceNode*>(self); }
const MultiVoiceRecord* Record(SoundModule* self) {
  return vos::GuestToHost<MultiVoiceRecord>(tn::RecordAddress(self));
}
MultiVoiceState* State(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MultiVoiceState>(tn::StateBlock(self, instance));
}
// Guest address of player i. With a stride of 0 all players would share one address, so callers
// make sure that VoicesBuilt holds first.
uint32_t Player(SoundModule* self, uint32_t instance, uint32_t i) {
  return tn::ObjectMemory(instance) + Node(self)->voice_offset + i * Node(self)->voice_stride;
}
TypedNode* Stage(SoundModule* self, uint32_t instance, uint32_t i) {
  return vos::GuestToHost<TypedNode>(tn::ObjectMemory(instance) + Node(self)->stage_offset +
                                     i * Node(self)->stage_size);
}
MatrixMixNode* Mixer(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MatrixMixNode>(tn::ObjectMemory(instance) + Node(self)->mixer_offset);
}
bool HasMixer(SoundModule* self) { return uint32_t(Node(self)->mixer_offset) != kNoMixer; }
// Players exist only for a kind the node plays whose player is the stride placed for it.
bool VoicesBuilt(SoundModule* self, const MultiVoiceState* state, uint32_t channels) {
  // The kind is looked up once when room is placed and again at set-up. Comparing sizes catches a
  // kind that changed in between to one whose player would not fit the stride.
  uint32_t bytes = PlayerBytes(state->voice_kind, channels);
  return bytes != 0 && bytes == Node(self)->voice_stride;
}

VOS_GUEST_TEXT(kTypedNode5Name, "TypedNode5");
VOS_GUEST_TEXT(kTypedNode4Name, "TypedNode4");
template <uint32_t C>
const vos::GuestVTable& Table() {
  if constexpr (C == 2) return kTypedNode5VTable;
  else return kTypedNode4VTable;
}

}  // namespace

template <uint32_t C>
SoundModule* MultiVoiceNodeClass<C>::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  // Puts this class's table back before the base destructor runs, so that virtual calls made from
  // there still resolve to this class.
  self->table = Table<C>().guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}

// Returns the address just past the record, which is 72 fixed bytes and one word per link: with 3
// links that is record + 84.
template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record) {
  SoundModule::ParseName(self, record);
  Node(self)->link_offset = uint32_t(self->record_offset) + 72;
  const auto* r = vos::GuestToHost<MultiVoiceRecord>(record);
  // The last argument is the guest address of the node's sample_handle field, which PlaceInstance
  // and InitInstance later read to learn the sample's kind.
  tn::LookUpSample(ctx, self, r->sample_name_a, r->sample_name_b,
                   vos::HostToGuest(self) + uint32_t(offsetof(MultiVoiceNode, sample_handle)));
  return record + 72 + 4 * uint32_t(r->link_count);
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::StateSize(vos::PPCContext& ctx, SoundModule* self) {
  return sizeof(MultiVoiceState);
}

// Lays out one instance from `offset` on, in the order players, mixer, stages, and returns the end
// of the last stage. The offsets are kept in the node, so InitInstance and the accessors above
// depend on this having run.
template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  MultiVoiceNode* node = Node(self);
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count, links = r->link_count;
  // Rounds up to a multiple of 16: 100 becomes 112, and 96 stays 96.
  offset = (offset + 15) & ~15u;
  node->voice_offset = offset;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  // A kind that isn't played gives a stride of 0. The players then take no room, but the stages
  // and the mixer are still placed, so the node keeps an output that others can link to.
  uint32_t stride = PlayerBytes(kind, C);
  if (!stride) SoundTraceF(ctx, "Sound node %u: sample kind %u is not played", uint32_t(kTypeCode), kind);
  node->voice_stride = stride;
  // Carried in 64 bits so that voice count times stride can't wrap before PlacedEnd turns the
  // result into an offset.
  uint64_t end = uint64_t(offset) + uint64_t(n) * stride;
  node->mixer_offset = kNoMixer;
  if (links > kMultiVoiceMaxLinks) {
    SoundTraceF(ctx, "Sound node %u: %u links, at most %u", uint32_t(kTypeCode), links, kMultiVoiceMaxLinks);
  } else if (n != 1) {
    // A single voice needs no mixer because its stage is the node's output. The room reserved here
    // must be computed from the same counts that InitInstance passes to LayOutDspObject.
    node->mixer_offset = tn::PlacedEnd(end);
    end += ComputeDspObjectSize(n, C, C, links);
  }
  node->stage_offset = tn::PlacedEnd(end);
  node->stage_size = TypedNode::GetSize(C, links);
  return tn::PlacedEnd(end + uint64_t(n) * node->stage_size);
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiVoiceNode* node = Node(self);
  const MultiVoiceRecord* r = Record(self);
  MultiVoiceState* state = State(self, instance);
  uint32_t n = r->voice_count, links = r->link_count;
  // Differs from any ordinary stamp, so the first UpdateParameters isn't skipped as already done.
  state->update_stamp = 0xFFFFFFFFu;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  // Kept in the state so that later calls can repeat the VoicesBuilt test without looking the
  // sample up again.
  state->voice_kind = kind;
  bool built = VoicesBuilt(self, state, C);
  if (built) {
    vos::GuestStackFrame frame(ctx, kSampleFormatBytes);
    // Fields that GetFormat doesn't fill then read as 0 instead of old stack contents.
    std::memset(frame.host(), 0, kSampleFormatBytes);
    auto* format = frame.host<SampleFormat>();
    if (tn::GetFormat(ctx, self, node->sample_handle, frame.guest()) != 0)
      SoundTraceF(ctx, "Sound node: no format for sample %s of bank %s", tn::Text(self, r->sample_name_b),
                  tn::Text(self, r->sample_name_a));
    // The player size was computed for C channels, so the sample itself must have that many.
    SoundCheck(ctx, format->channels == C);
    if (kind >= 8) SoundCheck(ctx, frame.host<uint8_t>()[32] == 0);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t resample = tn::ResampleFlag(format->sample_rate, r->rate, r->pitch);
      uint32_t player = Player(self, instance, i);
      tn::BuildPlayer(ctx, kind, C, player, 0, resample, frame.guest(), tn::Text(self, r->sample_name_a),
                      tn::Text(self, r->sample_name_b));
      player_call::Rewind(ctx, player, 0);
      // Registers the state block's offset in the slot area and the type code with the player,
      // which is what an end message needs to find its way back to this node.
      player_call::SetEndNotify(ctx, player, self->slot_offset, kTypeCode);
    }
  } else {
    SoundTraceF(ctx, "Sound node %u: sample kind %u is not played", uint32_t(kTypeCode), kind);
  }
  MatrixMixNode* mixer = nullptr;
  if (n > 1 && HasMixer(self)) {
    // Has to be laid out before the stage loop, which fills in its source links and gains.
    mixer = vos::GuestToHost<MatrixMixNode>(
        LayOutDspObject(vos::HostToGuest(Mixer(self, instance)), self->name, n, C, C, links));
  }
  for (uint32_t i = 0; i < n; ++i) {
    TypedNode* stage = Stage(self, instance, i);
    // Stages are set up even when no player could be built, since ReleaseInstance destroys all of
    // them regardless.
    TypedNode::InitObject(stage, self->name, C, links, 1);
    if (mixer) {
      MatrixMixNode::SetSourceLink(ctx, mixer, i, uint32_t(DspObjectKind::kOutputStage),
                                   node->stage_offset + i * node->stage_size);
      // Identity matrix for each voice: with two channels, 0 to 0 and 1 to 1 get gain 1 and the
      // crossed pairs get 0, so the voices are summed without mixing their channels.
      for (uint32_t j = 0; j < C; ++j)
        for (uint32_t k = 0; k < C; ++k) MatrixMixNode::SetGain(mixer, i, j, k, j == k ? 1.0f : 0.0f);
    }
    if (built) TypedNode::SetSource(stage, 0, node->voice_offset + i * node->voice_stride);
  }
  float marker = TypedNodeCacheMarker();
  state->pitch_cache = marker;
  state->rate_cache = marker;
  state->level_cache = marker;
  state->gain_cache = marker;
  // Makes the first Trigger choose voice 0, and keeps UpdateParameters from asking for a position
  // before anything was started.
  state->current_voice = -1;
  state->position = 0.0f;
  state->node_offset = tn::NodeOffset(self);
  state->sounding = 0;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  uint32_t n = Record(self)->voice_count;
  bool built = VoicesBuilt(self, State(self, instance), C);
  // Players exist only if InitInstance built them, so the same test guards their stop and
  // destruction. Each player goes before the stage that reads from it, and the mixer goes last
  // because its sources are the stages.
  for (uint32_t i = 0; i < n; ++i) {
    if (built) {
      player_call::Stop(ctx, Player(self, instance, i));
      player_call::Destroy(ctx, Player(self, instance, i), 0);
    }
    TypedNode::DeletingDestructor(ctx, Stage(self, instance, i), 0);
  }
  if (n > 1 && HasMixer(self)) MatrixMixNode::DeletingDestructor(ctx, Mixer(self, instance), 0);
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::UpdateParameters(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiVoiceState* state = State(self, instance);
  uint32_t stamp = tn::UpdateStamp();
  // Runs at most once per stamp, so several events under the same stamp cost one refresh.
  if (uint32_t(state->update_stamp) == stamp) return;
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count;
  float rate = tn::Value(ctx, self, instance, r->rate);
  float pitch = tn::Value(ctx, self, instance, r->pitch);
  bool changed = tn::Refresh(state->rate_cache, rate);
  // Refresh stands before the `||` on purpose: with `changed` first, a new rate would
  // short-circuit the call and leave the pitch cache stale.
  changed = tn::Refresh(state->pitch_cache, pitch) || changed;
  if (changed) {
    float sent = tn::SentRate(state->rate_cache, state->pitch_cache);
    // Goes to all stages, not just the current one, because earlier voices may still sound and
    // idle ones must have the right rate when their turn comes.
    for (uint32_t i = 0; i < n; ++i) TypedNode::SetRate(Stage(self, instance, i), sent);
  }
  float gain = tn::Value(ctx, self, instance, r->gain);
  float level = tn::Value(ctx, self, instance, r->level);
  changed = tn::Refresh(state->gain_cache, gain);
  changed = tn::Refresh(state->level_cache, level) || changed;
  if (changed) {
    float sent = tn::SentGain(state->gain_cache, state->level_cache);
    for (uint32_t i = 0; i < n; ++i) TypedNode::SetGain(ctx, Stage(self, instance, i), sent);
  }
  int32_t current = state->current_voice;
  if (current != -1 && VoicesBuilt(self, state, C) && uint32_t(current) < n) {
    float p = player_call::GetPosition(ctx, Player(self, instance, uint32_t(current)));
    // A position at or past the end is stored as 0: 0.75 stays 0.75, while 1.0 becomes 0. Without
    // a current voice the stored value is left alone.
    state->position = p >= 1.0f ? 0.0f : p;
  }
  state->update_stamp = stamp;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiVoiceState* state = State(self, instance);
  uint32_t n = Record(self)->voice_count;
  // No voices, or none that can sound (and a set of several without its mixer would not be heard).
  if (n == 0 || !VoicesBuilt(self, state, C)) return;
  // Round robin, starting from -1: with three voices the sequence is 0, 1, 2, 0. When all of them
  // are busy, the next in turn is reused.
  uint32_t current = uint32_t(int32_t(state->current_voice)) + 1;
  if (current >= n) current = 0;
  state->current_voice = int32_t(current);
  TypedNode* stage = Stage(self, instance, current);
  // Tested before Start, so restarting a voice that is still sounding doesn't count it twice.
  if (!TypedNode::IsSounding(stage)) state->sounding = state->sounding + 1;
  uint32_t context = tn::BlockContextOf(instance);
  TypedNode::Start(ctx, stage, context, 0);
  TypedNode::Play(ctx, stage, context);
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiVoiceState* state = State(self, instance);
  if (VoicesBuilt(self, state, C)) {
    uint32_t n = Record(self)->voice_count;
    // Stops the whole set, since voices from earlier triggers may still be running beside the
    // current one.
    for (uint32_t i = 0; i < n; ++i) TypedNode::Stop(ctx, Stage(self, instance, i), tn::BlockContextOf(instance));
  }
  state->sounding = 0;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::OnEvent(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t event) {
  if (event == 0) {
    // Comes before the trigger so that the voice starts with current rate and gain.
    UpdateParameters(ctx, self, instance);
    Trigger(ctx, self, instance);
  } else if (event == 1) {
    Stop(ctx, self, instance);
  } else {
    SoundCheck(ctx, false);
  }
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count, links = r->link_count;
  if (n == 0 || (n > 1 && !HasMixer(self))) return;  // no output object to fill
  uint32_t definition = self->owner;
  uint32_t state_base = vos::GuestToHost<SoundObject>(instance)->slot_area;
  for (uint32_t i = 0; i < links; ++i) {
    int32_t link = r->links[i];
    // -1 marks an unused link. Skipped links keep their index, so link 2 fills input 2 even if
    // link 1 is empty.
    if (link == -1) continue;
    uint32_t child = DspModule::GetChild(ctx, definition, uint32_t(link));
    uint32_t again = DspModule::GetChild(ctx, definition, uint32_t(link));
    if (!child || !again) continue;
    // The child reports where its output lies and what kind of object it is; both are needed to
    // store the link.
    uint32_t offset = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::OutputOffset, state_base, 0u);
    uint32_t kind = CallVirtual<uint32_t>(ctx, again, SoundModuleSlot::OutputKind, state_base, 0u);
    // With several voices the inputs are attached once, at the mixer, rather than to every stage.
    if (n > 1) MatrixMixNode::SetEntry(Mixer(self, instance), i, kind, offset);
    else TypedNode::LinkInput(Stage(self, instance, 0), i, int32_t(kind), offset);
  }
}

template <uint32_t C>
float MultiVoiceNodeClass<C>::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance,
                                       uint32_t which) {
  MultiVoiceState* state = State(self, instance);
  // The value stored by the last UpdateParameters, not a fresh reading from the player.
  if (which == 0) return state->position;
  if (which == 1) return float(uint32_t(int32_t(state->sounding)));
  SoundCheck(ctx, false);
  return 0.0f;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesEvent;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return C == 2 ? kTypedNode5Name.guest() : kTypedNode4Name.guest();
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::Notify(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area) {
  // Acts like a start event, refresh included; an unresolved slot area is ignored.
  if (uint32_t instance = tn::InstanceOfSlotArea(ctx, self, slot_area)) OnEvent(ctx, self, instance, 0);
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  // Must choose the same object as OutputKind, since a linking node stores the two answers as a
  // pair. Several voices answer with the mixer, or with offset 0 and kind 0xFFFFFFFF when there is
  // none.
  if (Record(self)->voice_count > 1) return HasMixer(self) ? uint32_t(Node(self)->mixer_offset) : 0u;
  return Node(self)->stage_offset;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  if (Record(self)->voice_count > 1)
    return HasMixer(self) ? uint32_t(DspObjectKind::kMatrixMixNode) : 0xFFFFFFFFu;
  return uint32_t(DspObjectKind::kOutputStage);
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::OutputCount(vos::PPCContext& ctx, SoundModule* self, uint32_t) {
  return 1;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::QuerySample(vos::PPCContext& ctx, SoundModule* self) {
  return tn::QueryHandle(ctx, self, Node(self)->sample_handle);
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base) {
  // The notification goes out before the count drops, so a reader it calls still sees the ended
  // voice counted.
  tn::Notify(ctx, self, Record(self)->end_target, state_base, C == 1);
  auto* state = vos::GuestToHost<MultiVoiceState>(state_base + self->slot_offset);
  state->sounding = state->sounding - 1;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::MessageEntry(vos::PPCContext& ctx, uint32_t state_offset) {
  uint32_t state_base = 0;
  // Uses the node_offset that InitInstance left in the state block to get from the state to its
  // node, and also yields the slot area's base. A message without a target is dropped.
  uint32_t node = tn::MessageTarget(ctx, state_offset, offsetof(MultiVoiceState, node_offset), &state_base);
  if (node) HandleMessage(ctx, vos::GuestToHost<SoundModule>(node), state_base);
}

// Instantiates the class for one channel count and registers its methods as guest functions.
// Trigger, Stop, UpdateParameters, QuerySample and the two message methods appear only here, as
// they have no slot in the table below.
#define OZU_MULTI_VOICE_FUNCTIONS(C)                              \
  template struct MultiVoiceNodeClass<C>;                         \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::DeletingDestructor); \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::LoadDefinition);     \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::StateSize);          \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::PlaceInstance);      \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::InitInstance);       \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::ReleaseInstance);    \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::ConnectInputs);      \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::OnEvent);            \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::UpdateParameters);   \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::Trigger);            \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::Stop);               \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::GetValue);           \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::TypeFlags);          \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::ClassName);          \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::Notify);             \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::OutputOffset);       \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::OutputKind);         \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::OutputCount);        \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::QuerySample);        \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::HandleMessage);      \
  VOS_GUEST_FUNCTION(MultiVoiceNodeClass<C>::MessageEntry);
OZU_MULTI_VOICE_FUNCTIONS(1)
OZU_MULTI_VOICE_FUNCTIONS(2)
#undef OZU_MULTI_VOICE_FUNCTIONS

namespace {
using S = SoundModuleSlot;
template <uint32_t C>
std::vector<vos::PPCFunc*> MultiVoiceTable() {
  using M = MultiVoiceNodeClass<C>;
  // The Source and Output slots for kind and offset share the same methods, so both ways of asking
  // give the same answer.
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
}  // namespace

// Two channels belong to TypedNode5 and one to TypedNode4; Table and ClassName make the same
// choice and have to agree with it.
vos::GuestVTable kTypedNode5VTable("kTypedNode5VTable", MultiVoiceTable<2>());
vos::GuestVTable kTypedNode4VTable("kTypedNode4VTable", MultiVoiceTable<1>());

namespace {
// Registers both classes during static initialization. The tables are defined above it in the same
// source, so they are constructed first.
const bool kMultiVoiceNodesRegistered = [] {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode5), &kTypedNode5VTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode4), &kTypedNode4VTable);
  return true;
}();
}  // namespace

}  // namespace ozu
