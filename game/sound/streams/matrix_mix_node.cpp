/*
 * Builds and runs a node that mixes several sources through a table of gains. LayOutDspObject sets
 * up the tables behind the fixed part, and the setters then fill in links, kernel entries and
 * target gains. For a block, Process pulls the connected sources, clears its output, adds the
 * sources in and runs the kernel chain on the result. Gains move from the start table to the
 * target table over an interval, and the last block copies the targets over the starts.
 * Engine-wide counters follow how many nodes exist and how many sound.
 */
#include "sound/streams/matrix_mix_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "sound/common/diagnostics.h"
#include "sound/common/run_context.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/block_kernels.h"
#include "sound/kernels/kernel_chain.h"
#include "sound/streams/gain_kernels.h"
#include "sound/streams/output_stage.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

namespace {

// Keeps 30 bits, the most that can be multiplied by 4 without overflowing a 32-bit address.
constexpr uint32_t kBufferIndexMask = 0x3FFFFFFF;
constexpr uint32_t kUnconnected = 0xFFFFFFFF;
// Source flags kept on the stack; a node with more sources takes them from the heap.
constexpr uint32_t kMatrixLocalSourceFlags = 512;

BlockContext* Context(uint32_t context) { return vos::GuestToHost<BlockContext>(context); }
// The sum is unsigned, so a delta of -1 wraps round and takes one off.
void Add(vos::GuestGlobal<be<uint32_t>>& counter, int32_t delta) { *counter = uint32_t(*counter) + uint32_t(delta); }

uint32_t GainCount(const MatrixMixNode* self) {
  return uint32_t(self->source_count) * self->channels_per_source * self->output_channels;
}

// The source's own channel count: a source with fewer blocks than the node takes is read only as far as it goes.
uint32_t SourceChannels(const InputLink& link, uint32_t context) {
  // The link holds an offset into the context's object arena, not an address, so it has to be
  // resolved against the context in use.
  uint32_t object = uint32_t(Context(context)->object_arena) + uint32_t(link.source_offset);
  return vos::GuestToHost<SoundDspObject>(object)->channel_count;
}

}  // namespace

uint32_t ComputeDspObjectSize(uint32_t a, uint32_t b, uint32_t c, uint32_t n) {
  a &= 0xFFFF, b &= 0xFFFF, c &= 0xFFFF, n &= 0xFFFF;
  // Two gain tables of 4abc bytes, 8a of links and 8n of entries make up the product; 71 is the
  // 56-byte fixed part plus 15 for rounding up. With a = b = c = 1 and n = 0, the 72 bytes needed
  // become 87 and then 80.
  uint32_t s = ((b * c + 1) * a + n) * 8 + 71;
  return s & ~15u;
}

// `object` must have room for the size ComputeDspObjectSize gives for the same four counts.
uint32_t LayOutDspObject(uint32_t object, uint32_t name, uint32_t a, uint32_t b, uint32_t c, uint32_t n) {
  a &= 0xFFFF, b &= 0xFFFF, c &= 0xFFFF, n &= 0xFFFF;
  auto* self = vos::GuestToHost<MatrixMixNode>(object);
  SoundDspObject::Construct(&self->base, name, c);
  self->base.kernel_count = uint16_t(n);
  self->base.table = kMatrixMixNodeVTable.guest();
  self->base.kernel_table_offset = uint16_t(kMatrixMixNodeFixedBytes);
  for (uint32_t i = 0; i < n; ++i) self->Entries()[i] = {kEmptyKernelEntry, 0u};
  self->source_count = uint16_t(a);
  self->source_link_offset = uint16_t(8 * n);
  self->channels_per_source = uint16_t(b);
  self->output_channels = uint16_t(c);
  self->base.object_code = uint32_t(DspObjectKind::kMatrixMixNode);
  self->start_table_offset = uint16_t(8 * n + 8 * a);
  // With a = 2, b = 1, c = 2 and n = 1 the starts begin at 24, the targets at 40 and the tables
  // end at 56. The offsets are 16 bits wide, so 8n + 8a + 4abc has to stay below 65536.
  self->target_table_offset = uint16_t(8 * n + 8 * a + 4 * a * b * c);
  // The table accessors read the offsets stored above, so those must be set before this and before
  // Links().
  be<float>* target = self->TargetGains();
  for (uint32_t i = 0; i < a; ++i) {
    for (uint32_t j = 0; j < b; ++j)
      for (uint32_t k = 0; k < uint32_t(self->base.channel_count); ++k) target[(i * b + j) * c + k] = 0.0f;
    self->Links()[i] = {kUnconnected, 0u};
  }
  // Equal start and target tables mean that a new node has no ramp pending.
  std::memcpy(self->StartGains(), target, 4 * size_t(a) * b * c);
  // DeletingDestructor takes this one off again.
  Add(g_matrix_node_count, 1);
  return object;
}

void IncrementMixPassCount() { Add(g_mix_pass_count, 1); }
uint32_t GetMixPassCount() { return *g_mix_pass_count; }
void ResetMixPassCount() { *g_mix_pass_count = 0u; }

namespace {

// ---- The steps of a node's block ----

// Pulls each connected source for this block, asking it to sound only where some gain from it is audible; says in
// `sounded` which did, and answers whether any did.
uint8_t PullSources(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint8_t* sounded) {
  uint32_t a = self->source_count, b = self->channels_per_source, outputs = self->output_channels;
  be<float>* target = self->TargetGains();
  uint8_t any_sounded = 0;
  for (uint32_t i = 0; i < a; ++i) {
    InputLink* link = &self->Links()[i];
    // The flag of an unconnected source is left at the 0 the caller initialised it to.
    if (uint32_t(link->kind) == kUnconnected) continue;
    float loudest = 0.0f;
    // A source owns b x outputs neighbouring gains: with b = 2 and two outputs, source 1 has
    // entries 4 to 7. The maximum starts at 0, so negative gains do not count as audible.
    for (uint32_t g = i * b * outputs; g < (i + 1) * b * outputs; ++g) loudest = std::max(loudest, float(target[g]));
    uint32_t heard = loudest >= kMatrixAudibleGain ? 1 : 0;
    // An unheard source is still pulled and merely told so; its own answer decides whether it is
    // mixed.
    sounded[i] = InputLink::PullSource(ctx, link, context, heard) ? 1 : 0;
    any_sounded |= sounded[i];
  }
  return any_sounded;
}

// Where in the interval this block stands, and the guest scratch pair the block kernels read their gains from.
struct GainRamp {
  float position, step;
  // The same two floats seen twice: `gains` is the host pointer for writing them, g0 and g1 are
  // the guest addresses handed to the kernels.
  be<float>* gains;
  uint32_t g0, g1;
};

// Adds one source channel into one output channel at its gain: ramped from the start gain to the target across
// the block where they differ, added as it is at 1, at a fixed scale otherwise, left out at 0.
void MixOneGain(const BlockContext* c, be<float>* start, be<float>* target, uint32_t idx, uint32_t out_block,
                uint32_t src_block, const GainRamp& ramp) {
  // The flags change the tables themselves, before the gains are read: a start fades in from 0,
  // and a stop fades to a target that stays 0 until a setter writes it again.
  if (c->start_flag) start[idx] = 0.0f;
  if (c->stop_flag) target[idx] = 0.0f;
  float s = start[idx], t = target[idx];
  if (s != t) {
    float diff = t - s;
    // The block covers its own slice of the glide. From 0 to 1 at position 0.25 with a step of
    // 0.25, it ramps from 0.25 to 0.5.
    ramp.gains[0] = std::fma(ramp.position, diff, s);
    ramp.gains[1] = std::fma(ramp.position + ramp.step, diff, s);
    RampScaleAddBlock256(out_block, out_block, src_block, ramp.g0, ramp.g1);
  } else if (t == 1.0f) {
    AddBlock256(out_block, out_block, src_block);
  } else if (t != 0.0f) {
    ramp.gains[0] = t;
    ScaleAddBlock256(out_block, out_block, src_block, ramp.g0);
  }
}

// The mix of every source that sounded into the node's output blocks at `out`.
void MixSources(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, const uint8_t* sounded, uint32_t out) {
  BlockContext* c = Context(context);
  uint32_t a = self->source_count, b = self->channels_per_source, outputs = self->output_channels;
  be<float>* target = self->TargetGains();
  be<float>* start = self->StartGains();
  // Eight bytes of guest stack hold the two gains, because the kernels take gains by guest
  // address.
  vos::GuestStackFrame frame(ctx, 8);
  const GainRamp ramp{c->position, c->position_step, frame.host<be<float>>(), frame.guest(), frame.guest() + 4};
  for (uint32_t i = 0; i < a; ++i) {
    InputLink* link = &self->Links()[i];
    // A source that did not sound is left out, so whatever its buffer holds does not reach the
    // mix.
    if (uint32_t(link->kind) == kUnconnected || !sounded[i]) continue;
    uint32_t src = InputLink::GetSourceBuffer(link, context);
    if (!src) continue;
    uint32_t channels = std::min(b, SourceChannels(*link, context));
    for (uint32_t j = 0; j < channels; ++j) {
      // Gains are ordered by source, then source channel, then output. With b = 2 and two outputs,
      // source 1, channel 0, output 1 is entry (2 + 0) x 2 + 1 = 5.
      for (uint32_t k = 0; k < outputs; ++k)
        MixOneGain(c, start, target, (i * b + j) * outputs + k, out + kChannelBlockBytes * k,
                   src + kChannelBlockBytes * j, ramp);
    }
  }
}

// The engine's counts of sounding nodes follow the node's change of state.
void CountSoundingChange(bool was_sounding, uint8_t now_sounding) {
  // Only a change of state moves the counts, so a node that goes on sounding is not counted again.
  if (!was_sounding && now_sounding) {
    Add(g_matrix_node_active_count, 1);
    Add(g_active_node_count, 1);
  } else if (was_sounding && !now_sounding) {
    Add(g_matrix_node_active_count, -1);
    Add(g_active_node_count, -1);
  }
}

}  // namespace

uint32_t MatrixMixNode::Process(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t audible) {
  BlockContext* c = Context(context);
  // When the stamps already match, the stored state is the answer, and the sources are neither
  // pulled nor mixed again.
  if (uint32_t(self->base.frame_stamp) == uint32_t(c->frame_stamp)) return self->base.sounding;
  IncrementMixPassCount();
  uint32_t a = self->source_count;
  uint32_t out = uint32_t(c->block_pool) + 4 * (uint32_t(self->base.buffer_index) & kBufferIndexMask);

  // Whether each source sounded this block. The flags are this call's own: a source may be another matrix mix
  // node, whose processing runs inside this loop and must not overwrite them. Any number of sources is kept.
  uint8_t few[kMatrixLocalSourceFlags] = {};
  std::unique_ptr<uint8_t[]> many;
  uint8_t* sounded = few;
  if (a > kMatrixLocalSourceFlags) {
    // make_unique zeroes the array, matching the cleared local one, which the skipped sources
    // depend on.
    many = std::make_unique<uint8_t[]>(a);
    sounded = many.get();
  }
  uint8_t any_sounded = PullSources(ctx, self, context, sounded);

  // Mixing only adds to the output, so old samples must go first. The clear also leaves silence
  // when nothing is mixed.
  ClearChannelBuffers(out, self->base.channel_count);
  if (self->base.sounding) {
    MixSources(ctx, self, context, sounded, out);
    KernelChainRun(&self->base, c, 1);
  }
  // The old state is needed for the comparison, so this has to come before the assignment below.
  CountSoundingChange(self->base.sounding, any_sounded);
  self->base.sounding = any_sounded;

  // On the last block, index 3 of 4 for example, the targets become the next interval's starts,
  // and the glide goes on without a jump. This happens for silent nodes too. The comparison is
  // signed, so a count of 0 gives -1, which matches no index.
  if (int32_t(uint16_t(c->block_index)) == int32_t(uint16_t(c->blocks_per_interval)) - 1)
    std::memmove(self->StartGains(), self->TargetGains(), 4 * size_t(GainCount(self)));
  (void)audible;  // the node's own chain always hears its mix
  return self->base.sounding;
}

uint32_t MatrixMixNode::AssignMemory(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t cursor) {
  // Sources are visited only while this node has no memory assigned. The cursor runs through them
  // in link order and then through the node itself, each call continuing from the value the last
  // one returned.
  if (!self->base.memory_assigned) {
    for (uint32_t i = 0; i < self->source_count; ++i)
      cursor = InputLink::AddRefSource(ctx, &self->Links()[i], context, cursor);
  }
  return SoundDspObject::AssignMemory(ctx, &self->base, context, cursor);
}

uint32_t MatrixMixNode::WalkInputs(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t context, uint32_t cursor) {
  // Works like AssignMemory but is guarded by its own flag, so the two passes do not block each
  // other.
  if (!self->base.scratch_reserved) {
    for (uint32_t i = 0; i < self->source_count; ++i)
      cursor = InputLink::ReleaseSource(ctx, &self->Links()[i], context, cursor);
  }
  return SoundDspObject::ReserveKernelScratch(ctx, &self->base, context, cursor);
}

void MatrixMixNode::SetSourceLink(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t index, uint32_t kind,
                                  uint32_t offset) {
  bool inside = index < self->source_count;
  SoundCheck(ctx, inside);
  // The store depends on the test itself, not on SoundCheck stopping the call.
  if (inside) self->Links()[index] = {kind, offset};
}

uint32_t MatrixMixNode::SetEntry(MatrixMixNode* self, uint32_t index, uint32_t code, uint32_t offset) {
  if (index >= self->base.kernel_count) return 0;
  self->Entries()[index] = {code, offset};
  return 1;
}

uint32_t MatrixMixNode::SetGain(MatrixMixNode* self, uint32_t source, uint32_t source_channel,
                                uint32_t output_channel, float gain) {
  uint32_t b = self->channels_per_source, c = self->output_channels;
  // Only the target is written, so a new gain is reached by a glide. The start catches up at the
  // end of the interval.
  self->TargetGains()[(source * b + source_channel) * c + output_channel] = gain;
  return 1;
}

uint32_t MatrixMixNode::SetSourceGains(MatrixMixNode* self, uint32_t source, uint32_t gains) {
  uint32_t count = uint32_t(self->channels_per_source) * self->output_channels;
  // The source's whole set of b x c gains is replaced. The floats are copied as raw bytes, so they
  // must already be big-endian.
  std::memmove(self->TargetGains() + source * count, vos::GuestToHost(gains), 4 * size_t(count));
  return 1;
}

uint32_t MatrixMixNode::Unsupported(vos::PPCContext& ctx, MatrixMixNode* self) {
  SoundTraceF(ctx, "Matrix mix node: operation not supported");
  return 0;
}

void MatrixMixNode::ClearConstructFlag(MatrixMixNode* self) { self->base.reserved_b = 0; }

MatrixMixNode* MatrixMixNode::DeletingDestructor(vos::PPCContext& ctx, MatrixMixNode* self, uint32_t flags) {
  // The sounding state is read here, ahead of the base's Destruct.
  if (self->base.sounding) Add(g_matrix_node_active_count, -1);
  Add(g_matrix_node_count, -1);
  SoundDspObject::Destruct(&self->base);
  // The pointer returned afterwards is only good as a value if bit 0 was set.
  if (flags & 1) vos::GuestDelete(vos::HostToGuest(self));
  return self;
}

VOS_GUEST_FUNCTION(ComputeDspObjectSize);
VOS_GUEST_FUNCTION(LayOutDspObject);
VOS_GUEST_FUNCTION(IncrementMixPassCount);
VOS_GUEST_FUNCTION(GetMixPassCount);
VOS_GUEST_FUNCTION(ResetMixPassCount);
VOS_GUEST_FUNCTION(MatrixMixNode::Process);
VOS_GUEST_FUNCTION(MatrixMixNode::AssignMemory);
VOS_GUEST_FUNCTION(MatrixMixNode::WalkInputs);
VOS_GUEST_FUNCTION(MatrixMixNode::SetSourceLink);
VOS_GUEST_FUNCTION(MatrixMixNode::SetEntry);
VOS_GUEST_FUNCTION(MatrixMixNode::SetGain);
VOS_GUEST_FUNCTION(MatrixMixNode::SetSourceGains);
VOS_GUEST_FUNCTION(MatrixMixNode::ClearConstructFlag);
VOS_GUEST_FUNCTION(MatrixMixNode::Unsupported);
VOS_GUEST_FUNCTION(MatrixMixNode::DeletingDestructor);

// The order must match MatrixMixNodeSlot, since a slot is a position in this table. Unsupported
// fills slot 3 to keep Process at 4.
VOS_GUEST_VTABLE(kMatrixMixNodeVTable, &GuestEntry<&MatrixMixNode::DeletingDestructor>,
                 &GuestEntry<&MatrixMixNode::AssignMemory>, &GuestEntry<&MatrixMixNode::WalkInputs>,
                 &GuestEntry<&MatrixMixNode::Unsupported>, &GuestEntry<&MatrixMixNode::Process>,
                 &GuestEntry<&MatrixMixNode::SetEntry>, &GuestEntry<&MatrixMixNode::SetSourceLink>,
                 &GuestEntry<&MatrixMixNode::SetGain>, &GuestEntry<&MatrixMixNode::SetSourceGains>,
                 &GuestEntry<&MatrixMixNode::ClearConstructFlag>);

}  // namespace ozu
