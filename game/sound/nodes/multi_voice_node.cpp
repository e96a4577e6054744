/*
 * Plays one sample through N interchangeable voices, so that starts can overlap when N is above 1.
 * PlaceInstance works out where players, mixer and stages go and keeps the offsets in the
 * definition node; InitInstance builds those objects in an instance's memory, and later operations
 * find them through the same offsets. Trigger moves on to the next voice and raises the sounding
 * count, which HandleMessage lowers when a player reports its end. The sample kind saved in the
 * state at set-up, compared with the placed stride, decides whether the players may be touched.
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

// Zero could not serve as this mark, since offsets count bytes from the start of object memory and
// 0 is a possible place.
constexpr uint32_t kNoMixer = 0xFFFFFFFF;

// The SoundModule base sits at offset 0 of MultiVoiceNode, so the cast needs no adjustment.
MultiVoiceNode* Node(SoundModule* self) { return reinterpret_cast<MultiVoiceNode*>(self); }
const MultiVoiceRecord* Record(SoundModule* self) {
  return vos::GuestToHost<MultiVoiceRecord>(tn::RecordAddress(self));
}
MultiVoiceState* State(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MultiVoiceState>(tn::StateBlock(self, instance));
}
// Returns a guest address, the form player_call takes, whereas Stage and Mixer return host
// pointers. With voice_offset 112 and a stride of 64, voice 2 lies at object memory + 240.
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
  // Uses the kind InitInstance saved, not the handle's present kind, so stopping and releasing
  // reach the same decision as set-up did. Another kind than the one placed passes only if its
  // player has the same size; otherwise the voices would no longer match the placed strides.
  uint32_t bytes = PlayerBytes(state->voice_kind, channels);
  return bytes != 0 && bytes == Node(self)->voice_stride;
}

VOS_GUEST_TEXT(kTypedNode5Name, "TypedNode5");
VOS_GUEST_TEXT(kTypedNode4Name, "TypedNode4");

}  // namespace

template <uint32_t C>
const vos::GuestVTable& MultiVoiceNodeClass<C>::Table() {
  if constexpr (C == 2) return kTypedNode5VTable;
  else return kTypedNode4VTable;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record) {
  const auto* r = vos::GuestToHost<MultiVoiceRecord>(record);
  // 72 is the size of the record's fixed part, the offset of `links`. With 3 links the returned
  // address is record + 84.
  return tn::LoadSampleRecord(ctx, self, record, 72, r->link_count, r->sample_name_a, r->sample_name_b,
                              &Node(self)->link_offset,
                              vos::HostToGuest(self) + uint32_t(offsetof(MultiVoiceNode, sample_handle)));
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  MultiVoiceNode* node = Node(self);
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count, links = r->link_count;
  // Rounds up to a multiple of 16: 100 becomes 112, and 112 stays 112.
  offset = (offset + 15) & ~15u;
  node->voice_offset = offset;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  // A kind that is not played gives a stride of 0. The players then take no room and VoicesBuilt
  // stays false, but the stages are placed all the same, so set-up and release can treat them
  // alike in both cases.
  uint32_t stride = PlayerBytes(kind, C);
  if (!stride) tn::ReportUnplayedKind(ctx, uint32_t(kTypeCode), kind);
  node->voice_stride = stride;
  // The sums run in 64 bits because n comes from the record and n * stride could wrap in 32.
  // PlacedEnd turns each total into the 32-bit offset that is stored.
  uint64_t end = uint64_t(offset) + uint64_t(n) * stride;
  node->mixer_offset = kNoMixer;
  // Too many links leave the node without a mixer, and OutputKind then answers -1 for several
  // voices. A single voice gets no mixer either, because its stage is itself the output object.
  if (links > kMultiVoiceMaxLinks) {
    SoundTraceF(ctx, "Sound node %u: %u links, at most %u", uint32_t(kTypeCode), links, kMultiVoiceMaxLinks);
  } else if (n != 1) {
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
  // All ones makes the first UpdateParameters do its work, unless the engine's tick has that very
  // value.
  state->update_stamp = 0xFFFFFFFFu;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  // Has to be stored before VoicesBuilt runs, which reads the kind back from the state.
  state->voice_kind = kind;
  bool built = VoicesBuilt(self, state, C);
  if (built) {
    // The format block lives in this guest stack frame, so `format` and frame.guest() are valid
    // only inside this branch.
    vos::GuestStackFrame frame(ctx, kSampleFormatBytes);
    SampleFormat* format =
        tn::ReadFormat(ctx, self, node->sample_handle, frame.guest(), C, r->sample_name_a, r->sample_name_b);
    if (kind >= 8) SoundCheck(ctx, frame.host<uint8_t>()[32] == 0);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t resample = tn::ResampleFlag(format->sample_rate, r->rate, r->pitch);
      uint32_t player = Player(self, instance, i);
      tn::BuildPlayer(ctx, kind, C, player, 0, resample, frame.guest(), tn::Text(self, r->sample_name_a),
                      tn::Text(self, r->sample_name_b));
      player_call::Rewind(ctx, player, 0);
      // The slot offset and type code let the end report find its way back: DispatchByTypeCode
      // picks the class by the code, and the state block at that offset leads to the node.
      player_call::SetEndNotify(ctx, player, self->slot_offset, kTypeCode);
    }
  } else {
    tn::ReportUnplayedKind(ctx, uint32_t(kTypeCode), kind);
  }
  MatrixMixNode* mixer = nullptr;
  // The mixer is laid out before the stage loop because the loop links each stage into it as
  // source i.
  if (n > 1 && HasMixer(self)) {
    mixer = vos::GuestToHost<MatrixMixNode>(
        LayOutDspObject(vos::HostToGuest(Mixer(self, instance)), self->name, n, C, C, links));
  }
  for (uint32_t i = 0; i < n; ++i) {
    TypedNode* stage = Stage(self, instance, i);
    TypedNode::InitObject(stage, self->name, C, links, 1);
    if (mixer) {
      MatrixMixNode::SetSourceLink(ctx, mixer, i, uint32_t(DspObjectKind::kOutputStage),
                                   node->stage_offset + i * node->stage_size);
      // Sets an identity matrix for the voice. With C = 2 the pairs (0,0) and (1,1) get 1 and the
      // crossed pairs 0, so channels pass at unit gain and stay apart.
      for (uint32_t j = 0; j < C; ++j)
        for (uint32_t k = 0; k < C; ++k) MatrixMixNode::SetGain(mixer, i, j, k, j == k ? 1.0f : 0.0f);
    }
    // The source is given as an offset from object memory, not as an address. Without players the
    // stage is left with no source, yet it still exists for ReleaseInstance to destroy.
    if (built) TypedNode::SetSource(stage, 0, node->voice_offset + i * node->voice_stride);
  }
  tn::ResetParameterCaches(state);
  // -1 makes the first Trigger choose voice 0.
  state->current_voice = -1;
  state->position = 0.0f;
  state->node_offset = tn::NodeOffset(self);
  state->sounding = 0;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  uint32_t n = Record(self)->voice_count;
  bool built = VoicesBuilt(self, State(self, instance), C);
  for (uint32_t i = 0; i < n; ++i) {
    // Players are stopped and destroyed only if set-up built them, since otherwise their room
    // holds no objects. The stages were built in either case, so they are destroyed in either
    // case.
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
  // Does the work once per engine tick; a further call with the same stamp returns at once.
  if (uint32_t(state->update_stamp) == stamp) return;
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count;
  // Both callbacks reach all n stages, not only the current one, so a voice started later already
  // has the present rate and gain.
  tn::RefreshRateAndGain(
      ctx, self, instance, state, r->rate, r->pitch, r->gain, r->level,
      [&](float sent) { for (uint32_t i = 0; i < n; ++i) TypedNode::SetRate(Stage(self, instance, i), sent); },
      [&](float sent) { for (uint32_t i = 0; i < n; ++i) TypedNode::SetGain(ctx, Stage(self, instance, i), sent); });
  int32_t current = state->current_voice;
  if (current != -1 && VoicesBuilt(self, state, C) && uint32_t(current) < n) {
    float p = player_call::GetPosition(ctx, Player(self, instance, uint32_t(current)));
    // A position of 1 or more is reported as 0, so a voice at its end reads like one at its start;
    // 0.75 stays 0.75.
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
  // Adding 1 after the cast turns -1 into 0. With n = 3 the starts then use voices 0, 1, 2, 0 and
  // so on.
  uint32_t current = uint32_t(int32_t(state->current_voice)) + 1;
  if (current >= n) current = 0;
  state->current_voice = int32_t(current);
  TypedNode* stage = Stage(self, instance, current);
  // Asked before Start, so that a voice restarted while it still sounds is not counted a second
  // time.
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
    // Stops all stages, since voices started before the current one may still be sounding.
    for (uint32_t i = 0; i < n; ++i) TypedNode::Stop(ctx, Stage(self, instance, i), tn::BlockContextOf(instance));
  }
  state->sounding = 0;
}

template <uint32_t C>
void MultiVoiceNodeClass<C>::ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const MultiVoiceRecord* r = Record(self);
  uint32_t n = r->voice_count;
  if (n == 0 || (n > 1 && !HasMixer(self))) return;  // no output object to fill
  tn::LinkChildOutputs(ctx, self, instance, r->links, r->link_count, [&](uint32_t i, uint32_t kind, uint32_t offset) {
    // With several voices, link i fills entry i of the shared mixer; with one voice it goes
    // straight to input i of stage 0.
    if (n > 1) MatrixMixNode::SetEntry(Mixer(self, instance), i, kind, offset);
    else TypedNode::LinkInput(Stage(self, instance, 0), i, int32_t(kind), offset);
  });
}

template <uint32_t C>
float MultiVoiceNodeClass<C>::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance,
                                       uint32_t which) {
  MultiVoiceState* state = State(self, instance);
  if (which == 0) return state->position;
  if (which == 1) return float(uint32_t(int32_t(state->sounding)));
  // Only values 0 (position) and 1 (voices sounding) exist; another index fails the check and
  // yields 0.
  SoundCheck(ctx, false);
  return 0.0f;
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return C == 2 ? kTypedNode5Name.guest() : kTypedNode4Name.guest();
}

template <uint32_t C>
uint32_t MultiVoiceNodeClass<C>::OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  // Must choose by the same tests as OutputKind, because the offset is meaningful only together
  // with the kind of object found there.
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
void MultiVoiceNodeClass<C>::HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base) {
  // state_base is the slot area, not the instance, which is why the state is found by adding
  // slot_offset here instead of through State. Mono nodes notify strictly, stereo ones only warn
  // when the target takes no events.
  tn::Notify(ctx, self, Record(self)->end_target, state_base, C == 1);
  auto* state = vos::GuestToHost<MultiVoiceState>(state_base + self->slot_offset);
  state->sounding = state->sounding - 1;
}

OZU_VOICE_NODE_FUNCTIONS(MultiVoiceNodeClass<1>)
OZU_VOICE_NODE_FUNCTIONS(MultiVoiceNodeClass<2>)

vos::GuestVTable kTypedNode5VTable("kTypedNode5VTable", VoiceNodeTable<TypedNode5>());
vos::GuestVTable kTypedNode4VTable("kTypedNode4VTable", VoiceNodeTable<TypedNode4>());

namespace {
// Runs during static initialization. It stands below the two tables because objects in one source
// file are initialized in order, so both tables exist when their addresses are registered.
const bool kMultiVoiceNodesRegistered = [] {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode5), &kTypedNode5VTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode4), &kTypedNode4VTable);
  return true;
}();
}  // namespace

}  // namespace ozu
