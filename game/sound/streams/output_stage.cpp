/*
 * Renders one sample player into the node's blocks, applies a moving gain and runs the kernel
 * chain. SetSource has to come before Start, Play or Stop, because these compute the player's
 * address from the stored offset. The small setters only store values, which the next Process call
 * picks up. Process carries last_gain from block to block and start_gain from interval to
 * interval, so that gain changes join up. It also keeps the global counts of sounding nodes in
 * step with the node's own flag.
 */
#include "sound/streams/output_stage.h"

#include <cmath>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/sound_kinds.h"
#include "sound/kernels/kernel_chain.h"
#include "sound/players/sample_player.h"
#include "sound/streams/gain_kernels.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(be<uint32_t>, g_typed_node_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_typed_node_active_count);
VOS_GUEST_GLOBAL(be<uint32_t>, g_active_node_count);

namespace {

// Keeps the low 30 bits of a buffer index, so that the index times 4 still fits in 32 bits.
constexpr uint32_t kBufferIndexMask = 0x3FFFFFFF;

BlockContext* Context(uint32_t context) { return vos::GuestToHost<BlockContext>(context); }

// A delta of -1 becomes 0xFFFFFFFF, and unsigned wraparound makes the sum one less: 5 + 0xFFFFFFFF
// = 4.
void Add(vos::GuestGlobal<be<uint32_t>>& counter, int32_t delta) { *counter = uint32_t(*counter) + uint32_t(delta); }

// The stage's channel blocks to +0.0 (the output path's block kernels clear whole sets the same way).
void ClearChannelBlocks(uint32_t first, uint32_t count) {
  if (count) std::memset(vos::GuestToHost(first), 0, size_t(count) * kChannelBlockBytes);
}

// The stage's player, or 0.
uint32_t Player(const TypedNode* self, uint32_t context) {
  return uint32_t(Context(context)->object_arena) + uint32_t(self->source_offset);
}

}  // namespace

// The 72-byte object plus 8 bytes per entry, rounded up to 16. Two entries take 88 bytes, and (16
// + 87) & ~15 = 96.
uint32_t TypedNode::GetSize(uint32_t, uint32_t entry_count) { return (8 * entry_count + 87) & ~15u; }

TypedNode* TypedNode::InitObject(TypedNode* self, uint32_t name, uint32_t channels, uint32_t entry_count,
                                 uint32_t immediate) {
  SoundDspObject::Construct(&self->base, name, channels);
  // LinkInput uses this count as its bound, so it must be the entry_count that GetSize was given.
  self->base.kernel_count = uint16_t(entry_count);
  self->immediate_gain = uint8_t(immediate);
  self->source_active = 0;
  self->reserved_2a = 0;
  self->last_gain = 0.0f;
  self->start_gain = 0.0f;
  self->target_gain = 0.0f;
  self->rate = 1.0f;
  // Until SetSource replaces this, Process takes the silent path even if source_active is set.
  self->source_kind = kNoSource;
  self->source_offset = 0xFFFFFFFFu;
  self->reserved_44 = 0;
  self->base.table = kTypedNodeVTable.guest();
  self->base.kernel_table_offset = kTypedNodeEntryTableOffset;
  self->base.object_code = uint32_t(DspObjectKind::kOutputStage);
  Add(g_typed_node_count, 1);
  return self;
}

uint8_t TypedNode::Process(vos::PPCContext& ctx, TypedNode* self, uint32_t context, uint32_t audible) {
  BlockContext* c = Context(context);
  // The flags overwrite the stored gains, not just this block's copies: a start fades in from 0,
  // and a stop leaves the target at 0 until SetGain is called again.
  if (c->start_flag) self->start_gain = 0.0f;
  if (c->stop_flag) self->target_gain = 0.0f;
  float start = self->start_gain;
  float target = self->target_gain;
  float begin, end;
  if (!self->immediate_gain) {
    // With start 0, target 1 and position 0.25 the block ends at 0.25. It begins at last_gain, so
    // a target changed in mid-interval causes no jump.
    end = std::fma(target - start, float(c->position), start);
    begin = self->last_gain;
  } else {
    end = target;
    // The whole move happens in block 0; later blocks begin and end at the target and get a flat
    // scale.
    begin = c->block_index == 0 ? start : target;
  }
  // With equal stamps the blocks already belong to this frame: nothing is rendered or scaled
  // again, and just the gain bookkeeping below runs.
  if (uint32_t(self->base.frame_stamp) != uint32_t(c->frame_stamp)) {
    // The index counts 4-byte words from the pool's start, so index 0x40 lies 0x100 bytes in.
    uint32_t first = uint32_t(c->block_pool) + 4 * (uint32_t(self->base.buffer_index) & kBufferIndexMask);
    uint32_t channels = self->base.channel_count;
    uint8_t produced = 0;
    if (self->source_active && int32_t(self->source_kind) != kNoSource) {
      uint32_t player = Player(self, context);
      player_call::SetRate(ctx, player, self->rate);
      // The player is about to write the blocks, so they no longer count as silent.
      self->base.block_cleared = 0;
      produced = player_call::Process(ctx, player, first, context);
      // Unity gain over the whole block would change nothing, so the scaling is skipped.
      if (produced && !(begin == 1.0f && end == 1.0f)) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
          uint32_t block = first + kChannelBlockBytes * ch;
          if (begin != end) RampScaleBlock256(block, block, begin, end);
          else ScaleBlock256(block, block, end);
        }
      }
      // Asked after rendering, so the block in which the player ends is still scaled and counted
      // as sounding. The next block takes the silent path.
      if (!player_call::IsActive(ctx, player)) self->source_active = 0;
    } else if (!self->base.block_cleared) {
      // Done once per silent stretch; block_cleared spares the later blocks the work.
      ClearChannelBlocks(first, channels);
      self->base.block_cleared = 1;
    }
    uint8_t was = self->base.sounding;
    // The counters move only when the flag changes, so a node that sounds for many blocks is
    // counted once.
    if (!was && produced) {
      Add(g_typed_node_active_count, 1);
      Add(g_active_node_count, 1);
    } else if (was && !produced) {
      Add(g_typed_node_active_count, -1);
      Add(g_active_node_count, -1);
    }
    self->base.sounding = produced;
    // Runs for silent blocks as well.
    KernelChainRun(&self->base, c, audible);
  }
  self->last_gain = end;
  // In the interval's last block, index 3 of 4, the target becomes the next interval's start. With
  // blocks_per_interval 0 the right side is -1 and never matches.
  if (int32_t(uint16_t(c->block_index)) == int32_t(uint16_t(c->blocks_per_interval)) - 1)
    self->start_gain = float(self->target_gain);
  return self->base.sounding;
}

void TypedNode::SetSource(TypedNode* self, int32_t kind, uint32_t offset) {
  self->source_kind = kind;
  self->source_offset = offset;
}

// An index past the entry table is ignored: nothing outside the table is written.
void TypedNode::LinkInput(TypedNode* self, uint32_t index, int32_t kind, uint32_t offset) {
  if (index >= self->base.kernel_count) return;
  self->entries[index] = {uint32_t(kind), offset};
}

// Rewinds the player but leaves source_active alone; it is Play that lets Process render.
void TypedNode::Start(vos::PPCContext& ctx, TypedNode* self, uint32_t context, int32_t frame) {
  self->start_gain = 0.0f;
  uint32_t player = Player(self, context);
  if (player) player_call::Rewind(ctx, player, frame);
}

void TypedNode::Play(vos::PPCContext& ctx, TypedNode* self, uint32_t context) {
  // Makes the first ramped block rise from silence instead of from the gain of an earlier sound.
  self->last_gain = 0.0f;
  uint32_t player = Player(self, context);
  if (!player) return;
  player_call::Start(ctx, player);
  self->source_active = 1;
}

void TypedNode::SetGain(vos::PPCContext& ctx, TypedNode* self, float gain) {
  SoundCheck(ctx, std::isfinite(gain) && gain < kTypedNodeGainLimit);
  // Only the target changes here; Process moves the gain towards it.
  self->target_gain = gain;
}

void TypedNode::SetRate(TypedNode* self, float rate) { self->rate = rate; }

// Clears source_active at once, so the next rendered block is silence with no fade.
void TypedNode::Stop(vos::PPCContext& ctx, TypedNode* self, uint32_t context) {
  uint32_t player = Player(self, context);
  if (player) player_call::Stop(ctx, player);
  self->source_active = 0;
}

uint8_t TypedNode::IsActive(TypedNode* self) { return self->source_active; }
uint8_t TypedNode::IsSounding(TypedNode* self) { return self->base.sounding; }
void TypedNode::ClearSpareFlag(TypedNode* self) { self->spare_flag = 0; }

// Deals with the kernel chain's scratch only; the player is not visited.
uint32_t TypedNode::WalkInputs(vos::PPCContext& ctx, TypedNode* self, uint32_t context, uint32_t cursor) {
  return SoundDspObject::ReserveKernelScratch(ctx, &self->base, context, cursor);
}

// The description line goes to a print that prints nothing; only the counting shows.
void TypedNode::Describe(TypedNode* self, uint32_t, uint32_t, uint32_t statistics) {
  if (!statistics) return;
  auto* words = vos::GuestToHost<be<uint32_t>>(statistics);
  // The words are running totals: each node described adds to them, and the caller sets their
  // starting values.
  words[0] = words[0] + 1u;
  words[2] = words[2] + 1u;
  if (self->base.sounding) {
    words[3] = words[3] + 1u;
    words[5] = words[5] + 1u;
  }
}

TypedNode* TypedNode::DeletingDestructor(vos::PPCContext& ctx, TypedNode* self, uint32_t flags) {
  self->base.table = kTypedNodeVTable.guest();
  if (self->base.sounding) Add(g_typed_node_active_count, -1);
  // Balances the increment in InitObject.
  Add(g_typed_node_count, -1);
  SoundDspObject::Destruct(&self->base);
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

VOS_GUEST_FUNCTION(TypedNode::GetSize);
VOS_GUEST_FUNCTION(TypedNode::InitObject);
VOS_GUEST_FUNCTION(TypedNode::Process);
VOS_GUEST_FUNCTION(TypedNode::SetSource);
VOS_GUEST_FUNCTION(TypedNode::LinkInput);
VOS_GUEST_FUNCTION(TypedNode::Start);
VOS_GUEST_FUNCTION(TypedNode::Play);
VOS_GUEST_FUNCTION(TypedNode::SetGain);
VOS_GUEST_FUNCTION(TypedNode::SetRate);
VOS_GUEST_FUNCTION(TypedNode::Stop);
VOS_GUEST_FUNCTION(TypedNode::IsActive);
VOS_GUEST_FUNCTION(TypedNode::IsSounding);
VOS_GUEST_FUNCTION(TypedNode::ClearSpareFlag);
VOS_GUEST_FUNCTION(TypedNode::WalkInputs);
VOS_GUEST_FUNCTION(TypedNode::Describe);
VOS_GUEST_FUNCTION(TypedNode::DeletingDestructor);

// Positional: the order must match TypedNodeSlot, from DeletingDestructor at 0 to Describe at 14.
VOS_GUEST_VTABLE(kTypedNodeVTable, &GuestEntry<&TypedNode::DeletingDestructor>,
                 &GuestEntry<&SoundDspObject::AssignMemory>, &GuestEntry<&TypedNode::WalkInputs>,
                 &GuestEntry<&TypedNode::LinkInput>, &GuestEntry<&TypedNode::Process>,
                 &GuestEntry<&TypedNode::Start>, &GuestEntry<&TypedNode::IsSounding>,
                 &GuestEntry<&TypedNode::IsActive>, &GuestEntry<&TypedNode::Play>, &GuestEntry<&TypedNode::Stop>,
                 &GuestEntry<&TypedNode::ClearSpareFlag>, &GuestEntry<&TypedNode::SetGain>,
                 &GuestEntry<&TypedNode::SetRate>, &GuestEntry<&TypedNode::SetSource>,
                 &GuestEntry<&TypedNode::Describe>);

}  // namespace ozu
