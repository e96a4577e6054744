/*
 * Adds the sound of one child module onto a buffer owned by someone else, block by block. A
 * definition object, shared by the instances, knows the child's index and the node's offset. For
 * an instance, PlaceInstance must fix that offset first, InitInstance then builds the MixNode
 * there, and ConnectInputs links it to the child's DSP object. PrepareState picks the destination,
 * and from then on PullInstance runs PullInput, which pulls the child and mixes its blocks. Until
 * both a source and a destination are set, nothing is added.
 */
#include "sound/streams/mix_node.h"

#include <algorithm>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/run_context.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/block_kernels.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

namespace {

// Source kind that Init stores in a fresh link. PullInput tests for it before it touches the link,
// so a node whose child was not found stays silent.
constexpr uint32_t kUnconnected = 0xFFFFFFFF;
// A bus object's (or another node's) buffer address.
constexpr uint32_t kDestinationBufferWord = 40;

// Any count other than 1, 2 or 5 falls through to the six-channel flag, so a new layout needs its
// own case here.
constexpr uint32_t LayoutFlag(uint32_t channels) {
  return channels == 1 ? TypeLayout1 : channels == 2 ? TypeLayout2 : channels == 5 ? TypeLayout5 : TypeLayout6;
}

// Reads the offset that PlaceInstance stored, so it means nothing before placement.
uint32_t NodeOffset(SoundModule* self) { return reinterpret_cast<StateModule*>(self)->state_offset; }
// Converts without testing the pointer. InitInstance checks StatePointer for 0 itself before it
// calls this.
MixNode* NodeOf(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<MixNode>(SoundModule::StatePointer(self, instance));
}
// Second word of the record, after the name. It is signed so that LoadDefinition can compare it
// with -1.
int32_t SourceIndex(SoundModule* self) {
  return int32_t(*vos::GuestToHost<be<uint32_t>>(SoundModule::RecordPointer(self) + 4));
}

VOS_GUEST_TEXT(kMixNodeDefinition1Name, "MixNodeDefinition1");
VOS_GUEST_TEXT(kMixNodeDefinition2Name, "MixNodeDefinition2");
VOS_GUEST_TEXT(kMixNodeDefinition5Name, "MixNodeDefinition5");
VOS_GUEST_TEXT(kMixNodeDefinition6Name, "MixNodeDefinition6");

// Chosen at compile time. An N outside 1, 2 and 5 gets the six-channel table, as in LayoutFlag and
// Name.
template <uint32_t N>
const vos::GuestVTable& Table() {
  if constexpr (N == 1) return kMixNodeDefinition1VTable;
  else if constexpr (N == 2) return kMixNodeDefinition2VTable;
  else if constexpr (N == 5) return kMixNodeDefinition5VTable;
  else return kMixNodeDefinition6VTable;
}
template <uint32_t N>
const vos::GuestText& Name() {
  if constexpr (N == 1) return kMixNodeDefinition1Name;
  else if constexpr (N == 2) return kMixNodeDefinition2Name;
  else if constexpr (N == 5) return kMixNodeDefinition5Name;
  else return kMixNodeDefinition6Name;
}

// Tells the class from the table address in the module's first word, so a module of another class
// is recognised without calling into it. A fifth definition class would have to be added to this
// test.
bool IsMixNodeDefinition(uint32_t module) {
  uint32_t table = *vos::GuestToHost<be<uint32_t>>(module);
  return table == kMixNodeDefinition1VTable.guest() || table == kMixNodeDefinition2VTable.guest() ||
         table == kMixNodeDefinition5VTable.guest() || table == kMixNodeDefinition6VTable.guest();
}

}  // namespace

// ---- The DSP object ----

uint32_t MixNode::GetSize(uint32_t, uint32_t entry_count) { return (8 * entry_count + 71) & ~15u; }

// The memory must hold GetSize(channels, entry_count) bytes, since the entry table is written
// directly behind the fixed part.
void MixNode::Init(MixNode* self, uint32_t name, uint32_t channels, uint32_t entry_count) {
  SoundDspObject::Construct(&self->base, name, channels);
  uint16_t n = uint16_t(entry_count);
  self->base.kernel_count = n;
  // Set after Construct, so that the object ends up with the mix node's table whatever the base
  // constructor stored.
  self->base.table = kMixNodeVTable.guest();
  self->base.kernel_table_offset = uint16_t(kMixNodeEntryTableOffset);
  auto* entries = vos::GuestToHost<KernelChainEntry>(vos::HostToGuest(self) + kMixNodeEntryTableOffset);
  // Loops over the 16-bit count that was stored in kernel_count, so the entries filled and the
  // entries announced agree. The definition classes pass 0, and then nothing is written here.
  for (uint32_t i = 0; i < n; ++i) entries[i] = {kEmptyKernelEntry, 0u};
  self->source = {kUnconnected, 0u};
  self->destination = 0u;
  self->base.object_code = uint32_t(DspObjectKind::kMixNode);
}

// The node claims nothing for itself here: the cursor goes to the link, and what the link returns
// is handed on.
uint32_t MixNode::AssignMemory(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t cursor) {
  return InputLink::AddRefSource(ctx, &self->source, context, cursor);
}

// Counterpart of AssignMemory for the same link, again passing the cursor straight through.
uint32_t MixNode::WalkInputs(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t cursor) {
  return InputLink::ReleaseSource(ctx, &self->source, context, cursor);
}

// The result is 0 on every path because the sound leaves through the destination buffer, not
// through blocks of this node.
uint8_t MixNode::PullInput(vos::PPCContext& ctx, MixNode* self, uint32_t context, uint32_t audible) {
  if (uint32_t(self->source.kind) == kUnconnected) return 0;
  // Pulled before the destination is looked at, so a detached node still runs its source. The
  // buffer address is asked for only after the pull has succeeded.
  if (!InputLink::PullSource(ctx, &self->source, context, audible)) return 0;
  uint32_t src = InputLink::GetSourceBuffer(&self->source, context);
  uint32_t dst = self->destination;
  // A source that sounded without blocks of its own has nothing to give.
  if (!dst || !src) return 0;
  auto* c = vos::GuestToHost<BlockContext>(context);
  // The source offset counts from the arena base, and the object found there is read through the
  // common DSP header for its channel count.
  auto* source = vos::GuestToHost<SoundDspObject>(uint32_t(c->object_arena) + uint32_t(self->source.source_offset));
  // Only the blocks the source has: past them lie other objects' blocks.
  uint32_t channels = std::min<uint32_t>(self->base.channel_count, source->channel_count);
  // With a six-channel node and a two-channel source, min(6, 2) = 2 blocks are added and
  // destination blocks 2 to 5 keep their content.
  for (uint32_t k = 0; k < channels; ++k) {
    // Adds instead of copying, so several nodes can share one bus. The destination is not cleared
    // here and must already hold valid samples.
    AddBlock256(dst, dst, src);
    dst += kChannelBlockBytes;
    src += kChannelBlockBytes;
  }
  return 0;
}

void MixNode::SetDestination(MixNode* self, uint32_t address) { self->destination = address; }
void MixNode::SetSource(MixNode* self, uint32_t kind, uint32_t offset) { self->source = {kind, offset}; }

// Fills table slot 3, which has no operation for this node. A call is traced and answered with 0,
// and the node is left unchanged.
uint32_t MixNode::Unsupported(vos::PPCContext& ctx, MixNode* self) {
  SoundTraceF(ctx, "Mix node: operation not supported");
  return 0;
}

// Bit 0 of flags decides whether the memory is freed too. ReleaseInstance passes 0, because its
// node lies within the instance's state area and is no allocation of its own.
MixNode* MixNode::DeletingDestructor(vos::PPCContext& ctx, MixNode* self, uint32_t flags) {
  SoundDspObject::Destruct(&self->base);
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

uint32_t MixNode::PrepareState(vos::PPCContext& ctx, uint32_t module, uint32_t instance, uint32_t destination) {
  // The node's offset is the mix node's own word: any other module would have us write through a foreign one.
  if (!module || !instance || !IsMixNodeDefinition(module)) {
    SoundTraceF(ctx, "Mix node: %08X is not a mix node", module);
    return 0;
  }
  auto* self = vos::GuestToHost<SoundModule>(module);
  // The state offset is valid just for instances of the definition that owns the module. With
  // another instance it would point into unrelated state.
  if (uint32_t(vos::GuestToHost<SoundObject>(instance)->owner) != uint32_t(self->owner)) {
    SoundTraceF(ctx, "Mix node: %08X is not a module of the instance's definition", module);
    return 0;
  }
  MixNode* node = NodeOf(self, instance);
  // The buffer address is read once, now. If the destination object later gets another buffer,
  // PrepareState has to be called again. A destination of 0 detaches the node.
  node->destination = destination ? uint32_t(*vos::GuestToHost<be<uint32_t>>(destination + kDestinationBufferWord)) : 0u;
  return vos::HostToGuest(node);
}

// ---- The definition classes ----

template <uint32_t N>
SoundModule* MixNodeDefinition<N>::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  // Puts this class's table back before the base destructor runs.
  self->table = Table<N>().guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::LoadDefinition(vos::PPCContext& ctx, SoundModule* self, uint32_t record) {
  SoundModule::ParseName(self, record);
  // Runs after ParseName, because SourceIndex reads through the module's record pointer.
  SoundCheck(ctx, SourceIndex(self) != -1);
  // The payload is two 32-bit words, name and source child, so the next record starts 8 bytes on.
  return record + 8;
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::SlotSize(vos::PPCContext& ctx, SoundModule* self) {
  return 0;
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::PlaceInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) {
  reinterpret_cast<StateModule*>(self)->state_offset = offset;
  // Reserves the node without kernel entries: (8 * 0 + 71) & ~15 = 64 bytes, which is the 56-byte
  // object rounded up to 16. An offset of 128 gives 192. InitInstance must pass the same entry
  // count of 0, or Init would write past this space.
  return offset + MixNode::GetSize(N, 0);
}

template <uint32_t N>
void MixNodeDefinition<N>::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // An instance without state for this module is skipped.
  if (SoundModule::StatePointer(self, instance)) MixNode::Init(NodeOf(self, instance), self->name, N, 0);
}

template <uint32_t N>
void MixNodeDefinition<N>::ConnectInputs(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  uint32_t definition = self->owner;
  uint32_t s = uint32_t(SourceIndex(self));
  uint32_t child = DspModule::GetChild(ctx, definition, s);
  // With no child the link stays as Init left it, unconnected, and PullInput returns at once.
  if (!child) return;
  // Offset and kind both come from the child through its table, so any module class that answers
  // these two slots can be the source.
  uint32_t offset = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::SourceOffset, instance);
  uint32_t kind = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::SourceKind, instance);
  MixNode::SetSource(NodeOf(self, instance), kind, offset);
}

template <uint32_t N>
void MixNodeDefinition<N>::PullInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // The block context is passed as the address 4 bytes into the instance. Audible is fixed at 1.
  MixNode::PullInput(ctx, NodeOf(self, instance), instance + 4, 1);
}

template <uint32_t N>
void MixNodeDefinition<N>::ReleaseInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  // Goes through the node's own table, so Init must have run on this state first.
  CallVirtual<uint32_t>(ctx, SoundModule::StatePointer(self, instance), MixNodeSlot::DeletingDestructor, 0u);
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return Name<N>().guest();
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  // The layout bit follows the channel count, while the other three flags are the same for all
  // four classes.
  return LayoutFlag(N) | TypeOutput | TypeAudioPort | TypeListActive;
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::SourceKind(vos::PPCContext& ctx, SoundModule* self) {
  return kModuleOwnsDspObject;
}

template <uint32_t N>
uint32_t MixNodeDefinition<N>::SourceOffset(vos::PPCContext& ctx, SoundModule* self) {
  // Pairs with SourceKind: together they let another module link to this node the way
  // ConnectInputs links to its child.
  return NodeOffset(self);
}

VOS_GUEST_FUNCTION(MixNode::GetSize);
VOS_GUEST_FUNCTION(MixNode::Init);
VOS_GUEST_FUNCTION(MixNode::AssignMemory);
VOS_GUEST_FUNCTION(MixNode::WalkInputs);
VOS_GUEST_FUNCTION(MixNode::PullInput);
VOS_GUEST_FUNCTION(MixNode::SetDestination);
VOS_GUEST_FUNCTION(MixNode::SetSource);
VOS_GUEST_FUNCTION(MixNode::Unsupported);
VOS_GUEST_FUNCTION(MixNode::DeletingDestructor);
VOS_GUEST_FUNCTION(MixNode::PrepareState);

// The explicit instantiation has to follow the member definitions above, since the header only
// declares them. A new channel count needs a line below, a table, a name and a record code.
#define OZU_MIX_NODE_FUNCTIONS(N)                                  \
  template struct MixNodeDefinition<N>;                            \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::DeletingDestructor);    \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::LoadDefinition);        \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::SlotSize);              \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::PlaceInstance);         \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::InitInstance);          \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::ConnectInputs);         \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::PullInstance);          \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::ReleaseInstance);       \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::ClassName);             \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::TypeFlags);             \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::SourceKind);            \
  VOS_GUEST_FUNCTION(MixNodeDefinition<N>::SourceOffset);
OZU_MIX_NODE_FUNCTIONS(1)
OZU_MIX_NODE_FUNCTIONS(2)
OZU_MIX_NODE_FUNCTIONS(5)
OZU_MIX_NODE_FUNCTIONS(6)
#undef OZU_MIX_NODE_FUNCTIONS

VOS_GUEST_VTABLE(kMixNodeVTable, &GuestEntry<&MixNode::DeletingDestructor>, &GuestEntry<&MixNode::AssignMemory>,
                 &GuestEntry<&MixNode::WalkInputs>, &GuestEntry<&MixNode::Unsupported>,
                 &GuestEntry<&MixNode::PullInput>);

namespace {
using S = SoundModuleSlot;
template <uint32_t N>
std::vector<vos::PPCFunc*> MixNodeDefinitionTable() {
  using M = MixNodeDefinition<N>;
  // Entries are keyed by slot, so their order here is free, unlike the positional table of the
  // node above.
  return ModuleTable({{S::DeletingDestructor, &GuestEntry<&M::DeletingDestructor>},
                      {S::Parse, &GuestEntry<&M::LoadDefinition>},
                      {S::SlotSize, &GuestEntry<&M::SlotSize>},
                      {S::SetUpInstance, &GuestEntry<&M::InitInstance>},
                      {S::Connect, &GuestEntry<&M::ConnectInputs>},
                      {S::Active, &GuestEntry<&M::PullInstance>},
                      {S::ReleaseInstance, &GuestEntry<&M::ReleaseInstance>},
                      {S::ClassName, &GuestEntry<&M::ClassName>},
                      {S::TypeFlags, &GuestEntry<&M::TypeFlags>},
                      {S::SourceKind, &GuestEntry<&M::SourceKind>},
                      {S::SourceOffset, &GuestEntry<&M::SourceOffset>},
                      {S::PlaceState, &GuestEntry<&M::PlaceInstance>}});
}
}  // namespace

vos::GuestVTable kMixNodeDefinition1VTable("kMixNodeDefinition1VTable", MixNodeDefinitionTable<1>());
vos::GuestVTable kMixNodeDefinition2VTable("kMixNodeDefinition2VTable", MixNodeDefinitionTable<2>());
vos::GuestVTable kMixNodeDefinition5VTable("kMixNodeDefinition5VTable", MixNodeDefinitionTable<5>());
vos::GuestVTable kMixNodeDefinition6VTable("kMixNodeDefinition6VTable", MixNodeDefinitionTable<6>());

namespace {
const bool kMixNodesRegistered = [] {
  const vos::GuestVTable* tables[] = {&kMixNodeDefinition1VTable, &kMixNodeDefinition2VTable,
                                      &kMixNodeDefinition5VTable, &kMixNodeDefinition6VTable};
  // Pairs codes and tables by position: 13 is one channel, 15 two, 17 five and 185 six. Reordering
  // either array alone would load records with the wrong layout.
  for (uint32_t i = 0; i < 4; ++i) RegisterModuleClass(kMixNodeCodes[i], tables[i]);
  return true;
}();
}  // namespace

}  // namespace ozu
