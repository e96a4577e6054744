/*
 * Plays one sample through a single player and output stage per instance, starting at a chosen
 * fraction of its length. PlaceInstance puts the stage right behind the player, and the gap
 * between their offsets later tells VoiceBuilt whether a player of the saved kind fits.
 * InitInstance builds both objects, ConnectInputs joins the stage to the outputs of linked
 * modules, and UpdateParameters sends rate and gain to the stage only when they changed. The
 * `playing` flag is set by Trigger and cleared by Stop or by the player's end message.
 */
#include "sound/nodes/single_voice_node.h"

#include <cmath>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "sound/players/sample_player.h"
#include "sound/streams/output_stage.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace tn = typed_node;

namespace {

// SingleVoiceNode has its SoundModule base at offset 0, so the same address serves for both types.
SingleVoiceNode* Node(SoundModule* self) { return reinterpret_cast<SingleVoiceNode*>(self); }
const SingleVoiceRecord* Record(SoundModule* self) {
  return vos::GuestToHost<SingleVoiceRecord>(tn::RecordAddress(self));
}
SingleVoiceState* State(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<SingleVoiceState>(tn::StateBlock(self, instance));
}
// A guest address for player_call; Stage gives a host pointer for direct use.
uint32_t Voice(SoundModule* self, uint32_t instance) { return tn::ObjectMemory(instance) + Node(self)->voice_offset; }
TypedNode* Stage(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<TypedNode>(tn::ObjectMemory(instance) + Node(self)->stage_offset);
}
// A voice exists only for a kind the node plays whose player fits the room placed for it.
bool VoiceBuilt(SoundModule* self, const SingleVoiceState* state, uint32_t channels) {
  uint32_t bytes = PlayerBytes(state->voice_kind, channels);
  // The definition has no size field for the player, so its room is taken from the two offsets. A
  // smaller player than the one placed is accepted. If placement found no playable kind the room
  // is 0 and no player can pass, whatever the handle's kind becomes later.
  return bytes != 0 && bytes <= Node(self)->stage_offset - Node(self)->voice_offset;
}

// frames x start in double, truncated toward zero into 64 bits (saturating; NaN the smallest), low 32 bits.
int32_t StartFrame(uint32_t frames, float start) {
  // The product is formed in double, which holds any 32-bit frame count exactly. 48000 frames with
  // a start of 0.5 give frame 24000.
  double x = double(frames) * double(start);
  int64_t v;
  // Range and NaN are tested first because converting such a double to int64_t is undefined in
  // C++. The bounds are plus and minus 2 to the power 63.
  if (std::isnan(x) || x <= -9223372036854775808.0) v = INT64_MIN;
  else if (x >= 9223372036854775808.0) v = INT64_MAX;
  else v = int64_t(x);
  // Only the low 32 bits survive, so extremes do not stay extreme: NaN gives INT64_MIN and hence
  // 0, while a huge positive product gives INT64_MAX and hence -1.
  return int32_t(uint32_t(uint64_t(v)));
}

VOS_GUEST_TEXT(kTypedNode9Name, "TypedNode9");
VOS_GUEST_TEXT(kTypedNode8Name, "TypedNode8");

}  // namespace

template <uint32_t C>
const vos::GuestVTable& SingleVoiceNodeClass<C>::Table() {
  if constexpr (C == 2) return kTypedNode9VTable;
  else return kTypedNode8VTable;
}

template <uint32_t C>
uint32_t SingleVoiceNodeClass<C>::LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record) {
  const auto* r = vos::GuestToHost<SingleVoiceRecord>(record);
  // 80 is the offset of `input_links`, the end of the fixed part. With 2 inputs the returned
  // address is record + 88.
  return tn::LoadSampleRecord(ctx, self, record, 80, r->input_count, r->sample_name_a, r->sample_name_b,
                              &Node(self)->input_links_offset,
                              vos::HostToGuest(self) + uint32_t(offsetof(SingleVoiceNode, sample_handle)));
}

template <uint32_t C>
uint32_t SingleVoiceNodeClass<C>::PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  SingleVoiceNode* node = Node(self);
  // Aligns the voice to 16 bytes: 33 becomes 48, and 48 stays 48.
  offset = (offset + 15) & ~15u;
  node->voice_offset = offset;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  uint32_t bytes = PlayerBytes(kind, C);
  if (!bytes) tn::ReportUnplayedKind(ctx, uint32_t(kTypeCode), kind);
  // The stage always has its place, right after the voice (which may take none).
  node->stage_offset = offset + bytes;
  // Works in 64 bits so that a large input count cannot wrap to a small size. For 3 inputs, 24 +
  // 87 = 111 is rounded down to 96 bytes.
  uint64_t stage = (8 * uint64_t(Record(self)->input_count) + 87) & ~uint64_t(15);  // TypedNode::GetSize, unwrapped
  return tn::PlacedEnd(uint64_t(offset) + bytes + stage);
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  SingleVoiceNode* node = Node(self);
  const SingleVoiceRecord* r = Record(self);
  SingleVoiceState* state = State(self, instance);
  // With no tick normally equal to all ones, the first UpdateParameters is not skipped.
  state->update_stamp = 0xFFFFFFFFu;
  uint32_t kind = tn::GetKind(ctx, self, node->sample_handle);
  // VoiceBuilt reads this field, so it must be set before the call below.
  state->voice_kind = kind;
  uint32_t voice = Voice(self, instance);
  bool built = VoiceBuilt(self, state, C);
  if (built) {
    vos::GuestStackFrame frame(ctx, kSampleFormatBytes);
    SampleFormat* format =
        tn::ReadFormat(ctx, self, node->sample_handle, frame.guest(), C, r->sample_name_a, r->sample_name_b);
    if (C == 1 && kind >= 8) SoundCheck(ctx, frame.host<uint8_t>()[32] == 1);
    // Chosen once, when the player is built. It is 0 only if the sample's rate matches the output
    // and both rate and pitch are constants that change nothing.
    uint8_t resample = tn::ResampleFlag(format->sample_rate, r->rate, r->pitch);
    tn::BuildPlayer(ctx, kind, C, voice, 1, resample, frame.guest(), tn::Text(self, r->sample_name_a),
                    tn::Text(self, r->sample_name_b));
    player_call::Rewind(ctx, voice, 0);
    // Every kind reports its end, so the sibling and `playing` always learn of it.
    player_call::SetEndNotify(ctx, voice, self->slot_offset, kTypeCode);
  } else if (PlayerBytes(kind, C)) {
    SoundTraceF(ctx, "Sound node %u: sample kind %u changed since placement", uint32_t(kTypeCode), kind);
  } else {
    tn::ReportUnplayedKind(ctx, uint32_t(kTypeCode), kind);
  }
  // The stage is built even when there is no player, so OutputOffset points at a real object and
  // ReleaseInstance can destroy it without a test.
  TypedNode* stage = Stage(self, instance);
  TypedNode::InitObject(stage, self->name, C, r->input_count, 0);
  if (built) TypedNode::SetSource(stage, 0, node->voice_offset);
  tn::ResetParameterCaches(state);
  state->position = 0.0f;
  state->playing = 0u;
  // Kept so that an end message, which knows only the state block, can be led back to this node.
  state->node_offset = tn::NodeOffset(self);
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // Applies the same test as InitInstance to the saved kind, so a player that was never
  // constructed is neither stopped nor destroyed.
  if (VoiceBuilt(self, State(self, instance), C)) {
    uint32_t voice = Voice(self, instance);
    player_call::Stop(ctx, voice);
    player_call::Destroy(ctx, voice, 0);
  }
  TypedNode::DeletingDestructor(ctx, Stage(self, instance), 0);
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::UpdateParameters(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  SingleVoiceState* state = State(self, instance);
  uint32_t stamp = tn::UpdateStamp();
  // All callers within one engine tick share a single refresh.
  if (uint32_t(state->update_stamp) == stamp) return;
  const SingleVoiceRecord* r = Record(self);
  float rate = tn::Value(ctx, self, instance, r->rate);
  float pitch = tn::Value(ctx, self, instance, r->pitch);
  float gain = tn::Value(ctx, self, instance, r->gain);
  float level = tn::Value(ctx, self, instance, r->level);
  // The mono node cuts negative gain to 0 before it is cached, so a change from -0.5 to -0.2
  // counts as no change and sends nothing.
  if (C == 1 && gain < 0.0f) gain = 0.0f;
  bool rate_changed = tn::Refresh(state->rate_cache, rate);
  // Refresh stands left of || on purpose: it also stores the new value, and with the operands
  // swapped a changed rate would short-circuit it and leave pitch_cache stale. The gain pair below
  // works the same way.
  rate_changed = tn::Refresh(state->pitch_cache, pitch) || rate_changed;
  bool gain_changed = tn::Refresh(state->gain_cache, gain);
  gain_changed = tn::Refresh(state->level_cache, level) || gain_changed;
  TypedNode* stage = Stage(self, instance);
  // Rate and pitch travel to the stage as one combined number, so a change in either one sends
  // both.
  if (rate_changed) TypedNode::SetRate(stage, tn::SentRate(state->rate_cache, state->pitch_cache));
  if (gain_changed) TypedNode::SetGain(ctx, stage, tn::SentGain(state->gain_cache, state->level_cache));
  if (VoiceBuilt(self, state, C)) state->position = player_call::GetPosition(ctx, Voice(self, instance));
  state->update_stamp = stamp;
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  SingleVoiceState* state = State(self, instance);
  if (!VoiceBuilt(self, state, C)) return;  // nothing to start
  // The start point is evaluated at each trigger, so a linked source can move it from one start to
  // the next.
  float start = tn::Value(ctx, self, instance, Record(self)->start);
  TypedNode* stage = Stage(self, instance);
  // Has to be asked before Start, while the stage still shows its earlier condition.
  if (!TypedNode::IsActive(stage)) state->playing = 1u;
  uint32_t frames = player_call::GetFrameCount(ctx, Voice(self, instance));
  uint32_t context = tn::BlockContextOf(instance);
  TypedNode::Start(ctx, stage, context, StartFrame(frames, start));
  TypedNode::Play(ctx, stage, context);
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  SingleVoiceState* state = State(self, instance);
  // Without a player nothing was ever started, so only the flag is cleared.
  if (VoiceBuilt(self, state, C)) TypedNode::Stop(ctx, Stage(self, instance), tn::BlockContextOf(instance));
  state->playing = 0u;
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const SingleVoiceRecord* r = Record(self);
  uint32_t definition = self->owner;
  // Children are asked about their outputs through the slot area, from which each finds its own
  // state.
  uint32_t state_base = vos::GuestToHost<SoundObject>(instance)->slot_area;
  TypedNode* stage = Stage(self, instance);
  uint32_t m = r->input_count;
  uint32_t next = 0;  // the mono node hands its stage inputs out across every output of every linked child
  for (uint32_t i = 0; i < m; ++i) {
    int32_t link = r->input_links[i];
    // An unused link (-1) or a missing child is skipped. With links 5, -1, 7 and one output each,
    // the mono node fills inputs 0 and 1, while the stereo node keeps link positions and fills 0
    // and 2.
    if (link == -1) continue;
    uint32_t child = DspModule::GetChild(ctx, definition, uint32_t(link));
    if (!child) continue;
    // The stereo node takes just output 0 of each child; the mono node asks how many there are and
    // takes them all.
    uint32_t outputs = C == 1 ? CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::OutputCount, state_base) : 1;
    for (uint32_t j = 0; j < outputs; ++j) {
      uint32_t again = DspModule::GetChild(ctx, definition, uint32_t(link));
      uint32_t offset = CallVirtual<uint32_t>(ctx, again, SoundModuleSlot::OutputOffset, state_base, j);
      uint32_t kind = CallVirtual<uint32_t>(ctx, again, SoundModuleSlot::OutputKind, state_base, j);
      TypedNode::LinkInput(stage, C == 1 ? next + j : i, int32_t(kind), offset);
    }
    // Moves past the inputs this child used; only the mono node reads `next`.
    next += outputs;
  }
}

template <uint32_t C>
float SingleVoiceNodeClass<C>::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance,
                                        uint32_t output) {
  SingleVoiceState* state = State(self, instance);
  if (output == 0) return state->position;
  if (output == 1) return float(uint32_t(state->playing));
  // Index 0 is the position and 1 the playing flag; another index fails the check and returns 0.
  SoundCheck(ctx, false);
  return 0.0f;
}

template <uint32_t C>
uint32_t SingleVoiceNodeClass<C>::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return C == 2 ? kTypedNode9Name.guest() : kTypedNode8Name.guest();
}

template <uint32_t C>
uint32_t SingleVoiceNodeClass<C>::OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  // The stage is the output object whichever output is asked for, which is why both index
  // arguments go unused here and in OutputKind.
  return Node(self)->stage_offset;
}

template <uint32_t C>
uint32_t SingleVoiceNodeClass<C>::OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  return uint32_t(DspObjectKind::kOutputStage);
}

template <uint32_t C>
void SingleVoiceNodeClass<C>::HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base) {
  // The sibling is notified before `playing` is cleared, so during that call this node still reads
  // as playing.
  tn::Notify(ctx, self, Record(self)->message_link, state_base, C == 1);
  vos::GuestToHost<SingleVoiceState>(state_base + self->slot_offset)->playing = 0u;
}

OZU_VOICE_NODE_FUNCTIONS(SingleVoiceNodeClass<1>)
OZU_VOICE_NODE_FUNCTIONS(SingleVoiceNodeClass<2>)

vos::GuestVTable kTypedNode9VTable("kTypedNode9VTable", VoiceNodeTable<TypedNode9>());
vos::GuestVTable kTypedNode8VTable("kTypedNode8VTable", VoiceNodeTable<TypedNode8>());

namespace {
// Must stay below the table definitions: within one source file, initialization follows the order
// of definition, and the registry is handed their addresses.
const bool kSingleVoiceNodesRegistered = [] {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode9), &kTypedNode9VTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode8), &kTypedNode8VTable);
  return true;
}();
}  // namespace

}  // namespace ozu
