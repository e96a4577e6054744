#include "sound/nodes/multi_sample_node.h"

#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/common/sound_numeric.h"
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

constexpr uint32_t kNoMixer = 0xFFFFFFFF;
constexpr uint32_t kTypeCode = '6';

uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }
MultiSampleNode* Node(SoundModule* self) { return reinterpret_cast<MultiSampleNode*>(self); }
const MultiSampleRecord* Record(SoundModule* self) {
  return vos::GuestToHost<MultiSampleRecord>(tn::RecordAddress(self));
}
uint32_t SampleName(SoundModule* self, uint32_t i) {
  const MultiSampleRecord* r = Record(self);
  return *vos::GuestToHost<be<uint32_t>>(tn::RecordAddress(self) + 84 + 4 * uint32_t(r->input_count) + 4 * i);
}
MultiSampleState* State(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MultiSampleState>(tn::StateBlock(self, instance));
}
ObjectTableEntry* Players(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<ObjectTableEntry>(tn::ObjectMemory(instance) + Node(self)->players_table_offset);
}
ObjectTableEntry* Stages(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<ObjectTableEntry>(tn::ObjectMemory(instance) + Node(self)->stages_table_offset);
}
uint32_t Player(SoundModule* self, uint32_t instance, uint32_t i, uint32_t j) {
  const ObjectTableEntry& e = Players(self, instance)[i];
  return tn::ObjectMemory(instance) + e.offset + j * e.stride;
}
TypedNode* Stage(SoundModule* self, uint32_t instance, uint32_t i, uint32_t j) {
  const ObjectTableEntry& e = Stages(self, instance)[i];
  return vos::GuestToHost<TypedNode>(tn::ObjectMemory(instance) + e.offset + j * e.stride);
}
bool HasMixer(SoundModule* self) { return uint32_t(Node(self)->mixer_offset) != kNoMixer; }
MatrixMixNode* Mixer(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MatrixMixNode>(tn::ObjectMemory(instance) + Node(self)->mixer_offset);
}
bool PlayersBuilt(SoundModule* self, uint32_t instance, uint32_t i) { return Players(self, instance)[i].stride != 0; }
// Where the players end: the mixer when there is one, else the stage table.
uint32_t PlayersEnd(SoundModule* self) {
  return HasMixer(self) ? uint32_t(Node(self)->mixer_offset) : uint32_t(Node(self)->stages_table_offset);
}

VOS_GUEST_TEXT(kTypedNode6Name, "TypedNode6");

}  // namespace

const vos::GuestVTable& TypedNode6::Table() { return kTypedNode6VTable; }

uint32_t TypedNode6::LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record) {
  SoundModule::ParseName(self, record);
  MultiSampleNode* node = Node(self);
  const auto* r = vos::GuestToHost<MultiSampleRecord>(record);
  uint32_t m = r->input_count, k = r->sample_count;
  node->input_links_offset = uint32_t(self->record_offset) + 84;
  node->sample_names_offset = node->input_links_offset + 4 * m;
  for (uint32_t i = 0; i < k; ++i) {
    tn::LookUpSample(ctx, self, r->bank_name, SampleName(self, i),
                     vos::HostToGuest(self) + uint32_t(offsetof(MultiSampleNode, sample_handles)) + 4 * i);
  }
  return record + 84 + 4 * m + 4 * k;
}

uint32_t TypedNode6::PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  MultiSampleNode* node = Node(self);
  const MultiSampleRecord* r = Record(self);
  uint32_t k = r->sample_count, n = r->players_per_sample, m = r->input_count;
  offset = Align16(offset);
  node->players_table_offset = offset;
  uint64_t p = Align16(offset + 8 * k);
  for (uint32_t i = 0; i < k; ++i) {
    uint32_t kind = tn::GetKind(ctx, self, node->sample_handles[i]);
    uint32_t stride = PlayerBytes(kind, 1);
    if (!stride) tn::ReportUnplayedKind(ctx, kTypeCode, kind);
    p += uint64_t(n) * stride;
  }
  node->mixer_offset = kNoMixer;
  if (m < 9) {
    node->mixer_offset = tn::PlacedEnd(p);
    p += ComputeDspObjectSize((k * n) & 0xFFFF, 1, 1, m);
  } else {
    SoundTraceF(ctx, "Sound node %u: %u inputs, at most %u", kTypeCode, m, kMultiSampleMaxInputs);
  }
  node->stages_table_offset = tn::PlacedEnd(p);
  p = (p + 8 * uint64_t(k) + 15) & ~uint64_t(15);
  return tn::PlacedEnd(p + uint64_t(k) * n * TypedNode::GetSize(1, m));
}

void TypedNode6::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiSampleNode* node = Node(self);
  const MultiSampleRecord* r = Record(self);
  MultiSampleState* state = State(self, instance);
  uint32_t k = r->sample_count, n = r->players_per_sample, m = r->input_count;
  uint32_t base = tn::ObjectMemory(instance);
  state->update_stamp = 0xFFFFFFFFu;
  state->next_player = 0u;
  ObjectTableEntry* players = Players(self, instance);
  for (uint32_t i = 0; i < k; ++i) players[i] = {0u, 0u};
  uint32_t o = Align16(node->players_table_offset + 8 * k);
  for (uint32_t i = 0; i < k; ++i) {
    uint32_t kind = tn::GetKind(ctx, self, node->sample_handles[i]);
    uint32_t stride = PlayerBytes(kind, 1);
    if (!stride || o + n * stride > PlayersEnd(self)) {  // unplayable, or more than placement made room for
      tn::ReportUnplayedKind(ctx, kTypeCode, kind);
      continue;
    }
    players[i] = {o, stride};
    vos::GuestStackFrame frame(ctx, kSampleFormatBytes);
    SampleFormat* format =
        tn::ReadFormat(ctx, self, node->sample_handles[i], frame.guest(), 1, r->bank_name, SampleName(self, i));
    uint8_t resample = tn::ResampleFlag(format->sample_rate, r->rate, r->pitch);
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t player = base + o;
      tn::BuildPlayer(ctx, kind, 1, player, 0, resample, frame.guest(), tn::Text(self, r->bank_name),
                      tn::Text(self, SampleName(self, i)));
      player_call::Rewind(ctx, player, 0);
      player_call::SetEndNotify(ctx, player, self->slot_offset, kTypeCode);
      o += stride;
    }
  }
  MatrixMixNode* mixer = nullptr;
  if (HasMixer(self)) {
    mixer = vos::GuestToHost<MatrixMixNode>(
        LayOutDspObject(base + node->mixer_offset, self->name, (k * n) & 0xFFFF, 1, 1, m));
  }
  uint32_t s = Align16(node->stages_table_offset + 8 * k);
  uint32_t size = TypedNode::GetSize(1, m);
  ObjectTableEntry* stages = Stages(self, instance);
  for (uint32_t i = 0; i < k; ++i) {
    stages[i] = {s, size};
    for (uint32_t j = 0; j < n; ++j) {
      TypedNode* stage = vos::GuestToHost<TypedNode>(base + s);
      TypedNode::InitObject(stage, self->name, 1, m, 1);
      if (mixer) {
        MatrixMixNode::SetSourceLink(ctx, mixer, i * n + j, uint32_t(DspObjectKind::kOutputStage), s);
        MatrixMixNode::SetGain(mixer, i * n + j, 0, 0, 1.0f);
      }
      if (PlayersBuilt(self, instance, i)) TypedNode::SetSource(stage, 0, players[i].offset + j * players[i].stride);
      s += size;
    }
  }
  state->selector_cache = TypedNodeCacheMarker();
  tn::ResetParameterCaches(state);
  state->start_pending = 0;
  state->playing_count = 0;
  state->current_sample = -1;
  state->node_offset = tn::NodeOffset(self);
}

void TypedNode6::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const MultiSampleRecord* r = Record(self);
  uint32_t k = r->sample_count, n = r->players_per_sample;
  for (uint32_t i = 0; i < k; ++i) {
    bool built = PlayersBuilt(self, instance, i);
    for (uint32_t j = 0; j < n; ++j) {
      if (built) {
        player_call::Stop(ctx, Player(self, instance, i, j));
        player_call::Destroy(ctx, Player(self, instance, i, j), 0);
      }
      TypedNode::DeletingDestructor(ctx, Stage(self, instance, i, j), 0);
    }
  }
  if (HasMixer(self)) MatrixMixNode::DeletingDestructor(ctx, Mixer(self, instance), 0);
}

void TypedNode6::Update(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiSampleState* state = State(self, instance);
  uint32_t stamp = tn::UpdateStamp();
  if (uint32_t(state->update_stamp) == stamp) return;
  const MultiSampleRecord* r = Record(self);
  uint32_t k = r->sample_count, n = r->players_per_sample;
  // Without samples there is nothing to select or start; a single sample plays as any other.
  if (k == 0) return;
  float v = tn::Value(ctx, self, instance, r->selector);
  uint32_t sel = uint32_t(SaturatingFloatToInt32(v)) % k;
  if (FloatChanged(state->selector_cache, float(sel))) {
    state->selector_cache = float(sel);
    state->current_sample = int32_t(sel);
  }
  auto every_stage = [&](auto send) {
    for (uint32_t i = 0; i < k; ++i)
      for (uint32_t j = 0; j < n; ++j) send(Stage(self, instance, i, j));
  };
  tn::RefreshRateAndGain(
      ctx, self, instance, state, r->rate, r->pitch, r->gain, r->level,
      [&](float sent) { every_stage([&](TypedNode* stage) { TypedNode::SetRate(stage, sent); }); },
      [&](float sent) { every_stage([&](TypedNode* stage) { TypedNode::SetGain(ctx, stage, sent); }); });
  if (state->start_pending) {
    state->start_pending = 0;
    Trigger(ctx, self, instance);
  }
  state->update_stamp = stamp;
}

void TypedNode6::Trigger(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  MultiSampleState* state = State(self, instance);
  const MultiSampleRecord* r = Record(self);
  uint32_t n = r->players_per_sample;
  uint32_t i = uint32_t(int32_t(state->current_sample));
  uint32_t j = state->next_player;
  if (n == 0 || i >= r->sample_count || j >= n) return;
  if (PlayersBuilt(self, instance, i)) {
    TypedNode* stage = Stage(self, instance, i, j);
    if (!TypedNode::IsSounding(stage)) state->playing_count = state->playing_count + 1;
    uint32_t context = tn::BlockContextOf(instance);
    TypedNode::Start(ctx, stage, context, 0);
    TypedNode::Play(ctx, stage, context);
  }
  j += 1;
  state->next_player = j >= n ? 0u : j;
}

void TypedNode6::Stop(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const MultiSampleRecord* r = Record(self);
  uint32_t k = r->sample_count, n = r->players_per_sample;
  for (uint32_t i = 0; i < k; ++i) {
    if (!PlayersBuilt(self, instance, i)) continue;
    for (uint32_t j = 0; j < n; ++j) {
      TypedNode::Stop(ctx, Stage(self, instance, i, j), tn::BlockContextOf(instance));
      player_call::Stop(ctx, Player(self, instance, i, j));
    }
  }
  State(self, instance)->playing_count = 0;
}

void TypedNode6::OnEvent(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t event) {
  if (event == 0) State(self, instance)->start_pending = 1;
  else if (event == 1) Stop(ctx, self, instance);
  else SoundCheck(ctx, false);
}

void TypedNode6::ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  if (!HasMixer(self)) return;
  const MultiSampleRecord* r = Record(self);
  tn::LinkChildOutputs(ctx, self, instance, r->input_links, r->input_count,
                       [&](uint32_t i, uint32_t kind, uint32_t offset) {
                         MatrixMixNode::SetEntry(Mixer(self, instance), i, kind, offset);
                       });
}

float TypedNode6::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t which) {
  if (which == 0) return float(uint32_t(Record(self)->sample_count));
  if (which == 1) return float(uint32_t(int32_t(State(self, instance)->playing_count)));
  SoundCheck(ctx, false);
  return 0.0f;
}

uint32_t TypedNode6::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesEvent | TypeListPreActive;
}

uint32_t TypedNode6::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kTypedNode6Name.guest(); }

uint32_t TypedNode6::OutputOffset(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  return HasMixer(self) ? uint32_t(Node(self)->mixer_offset) : 0u;
}

uint32_t TypedNode6::OutputKind(vos::PPCContext& ctx, SoundModule* self, uint32_t, uint32_t) {
  return HasMixer(self) ? uint32_t(DspObjectKind::kMatrixMixNode) : 0xFFFFFFFFu;
}

void TypedNode6::QuerySample(vos::PPCContext& ctx, SoundModule* self) {
  for (uint32_t i = 0; i < Record(self)->sample_count; ++i) tn::QueryHandle(ctx, self, Node(self)->sample_handles[i]);
}

void TypedNode6::HandleMessage(vos::PPCContext& ctx, SoundModule* self, uint32_t state_base) {
  tn::Notify(ctx, self, Record(self)->message_link, state_base, false);
  auto* state = vos::GuestToHost<MultiSampleState>(state_base + self->slot_offset);
  state->playing_count = state->playing_count - 1;
}

VOS_GUEST_FUNCTION(TypedNode6::DeletingDestructor);
VOS_GUEST_FUNCTION(TypedNode6::LoadDefinition);
VOS_GUEST_FUNCTION(TypedNode6::StateSize);
VOS_GUEST_FUNCTION(TypedNode6::PlaceInstance);
VOS_GUEST_FUNCTION(TypedNode6::InitInstance);
VOS_GUEST_FUNCTION(TypedNode6::ReleaseInstance);
VOS_GUEST_FUNCTION(TypedNode6::ConnectInputs);
VOS_GUEST_FUNCTION(TypedNode6::OnEvent);
VOS_GUEST_FUNCTION(TypedNode6::Update);
VOS_GUEST_FUNCTION(TypedNode6::Trigger);
VOS_GUEST_FUNCTION(TypedNode6::Stop);
VOS_GUEST_FUNCTION(TypedNode6::GetValue);
VOS_GUEST_FUNCTION(TypedNode6::TypeFlags);
VOS_GUEST_FUNCTION(TypedNode6::ClassName);
VOS_GUEST_FUNCTION(TypedNode6::Notify);
VOS_GUEST_FUNCTION(TypedNode6::OutputOffset);
VOS_GUEST_FUNCTION(TypedNode6::OutputKind);
VOS_GUEST_FUNCTION(TypedNode6::OutputCount);
VOS_GUEST_FUNCTION(TypedNode6::QuerySample);
VOS_GUEST_FUNCTION(TypedNode6::HandleMessage);
VOS_GUEST_FUNCTION(TypedNode6::MessageEntry);

namespace {
using S = SoundModuleSlot;
}  // namespace

vos::GuestVTable kTypedNode6VTable("kTypedNode6VTable",
                                   ModuleTable({{S::DeletingDestructor, &GuestEntry<&TypedNode6::DeletingDestructor>},
                                                {S::Parse, &GuestEntry<&TypedNode6::LoadDefinition>},
                                                {S::SlotSize, &GuestEntry<&TypedNode6::StateSize>},
                                                {S::SetUpInstance, &GuestEntry<&TypedNode6::InitInstance>},
                                                {S::Message, &GuestEntry<&TypedNode6::OnEvent>},
                                                {S::Connect, &GuestEntry<&TypedNode6::ConnectInputs>},
                                                {S::PreActive, &GuestEntry<&TypedNode6::Update>},
                                                {S::ReleaseInstance, &GuestEntry<&TypedNode6::ReleaseInstance>},
                                                {S::GetValue, &GuestEntry<&TypedNode6::GetValue>},
                                                {S::ClassName, &GuestEntry<&TypedNode6::ClassName>},
                                                {S::TypeFlags, &GuestEntry<&TypedNode6::TypeFlags>},
                                                {S::SourceKind, &GuestEntry<&TypedNode6::OutputKind>},
                                                {S::SourceOffset, &GuestEntry<&TypedNode6::OutputOffset>},
                                                {S::Notify, &GuestEntry<&TypedNode6::Notify>},
                                                {S::OutputOffset, &GuestEntry<&TypedNode6::OutputOffset>},
                                                {S::OutputKind, &GuestEntry<&TypedNode6::OutputKind>},
                                                {S::OutputCount, &GuestEntry<&TypedNode6::OutputCount>},
                                                {S::PlaceState, &GuestEntry<&TypedNode6::PlaceInstance>}}));

namespace {
const bool kMultiSampleNodeRegistered = [] {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kTypedNode6), &kTypedNode6VTable);
  return true;
}();
}  // namespace

}  // namespace ozu
