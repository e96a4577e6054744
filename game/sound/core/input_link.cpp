/*
 * Follows a node's input link to its source node and forwards processing or reference calls
 * through the source's virtual table. A link stores only an offset, so the source's address is
 * worked out from the context on each call. Sources may follow links of their own in turn, so the
 * three forwarding calls share a per-thread depth count that cuts circular chains.
 */
#include "sound/core/input_link.h"

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kContextNodeArea = 20;
constexpr uint32_t kContextSlotTable = 24;
constexpr uint32_t kNodeSlotIndex = 8;
constexpr uint32_t kNodeNoSlot = 0xFFFFFFFF;
constexpr uint32_t kNodeMemoryAssigned = 16;
// Virtual slots of a source node that links reach.
constexpr uint32_t kSlotAddRef = 1;
constexpr uint32_t kSlotRelease = 2;
constexpr uint32_t kSlotProcess = 4;

// Links deeper than this are a circle (a damaged definition whose nodes feed each other): the walk stops there
// rather than running off the host stack.
constexpr uint32_t kMaxLinkDepth = 64;
thread_local uint32_t t_link_depth = 0;
struct LinkDepth {
  // Counts on entry even when the limit is passed, and the destructor takes it back on every
  // return path. 64 nested calls go through; the 65th is refused.
  LinkDepth() { ++t_link_depth; }
  ~LinkDepth() { --t_link_depth; }
  bool too_deep() const { return t_link_depth > kMaxLinkDepth; }
};

uint32_t Word(uint32_t address) { return *vos::GuestToHost<vos::be<uint32_t>>(address); }

uint32_t SourceNode(const InputLink* link, uint32_t context) {
  return Word(context + kContextNodeArea) + uint32_t(link->source_offset);
}

}  // namespace

// An input cut at the depth limit answers 0, just like an unconnected one.
uint8_t InputLink::PullSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t audible) {
  if (!InputLinkConnected(self->kind)) return 0;
  LinkDepth depth;
  if (depth.too_deep()) return 0;
  return CallVirtual<uint8_t>(ctx, SourceNode(self, context), kSlotProcess, context, audible);
}

// Makes no virtual call and so needs no depth guard. The source must have both its memory flag set
// and a slot index assigned.
uint32_t InputLink::GetSourceBuffer(InputLink* self, uint32_t context) {
  if (!InputLinkConnected(self->kind)) return 0;
  uint32_t node = SourceNode(self, context);
  uint32_t index = Word(node + kNodeSlotIndex);
  if (!*vos::GuestToHost<uint8_t>(node + kNodeMemoryAssigned) || index == kNodeNoSlot) return 0;
  // This is the address of the table entry, not its content: index 3 gives the table's address
  // plus 12.
  return Word(context + kContextSlotTable) + 4 * index;
}

// An unconnected or cut link hands `value` back, so the caller can use the result without knowing
// whether a source was reached.
uint32_t InputLink::AddRefSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value) {
  if (!InputLinkConnected(self->kind)) return value;
  LinkDepth depth;
  if (depth.too_deep()) {
    if (t_link_depth == kMaxLinkDepth + 1)
      SoundWarningF(ctx, "Sound graph: inputs linked more than %u deep, in a circle; the chain is cut there",
                    kMaxLinkDepth);
    return value;
  }
  return CallVirtual<uint32_t>(ctx, SourceNode(self, context), kSlotAddRef, context, value);
}

// Stops at the same depth as AddRefSource, but without a warning.
uint32_t InputLink::ReleaseSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value) {
  if (!InputLinkConnected(self->kind)) return value;
  LinkDepth depth;
  if (depth.too_deep()) return value;
  return CallVirtual<uint32_t>(ctx, SourceNode(self, context), kSlotRelease, context, value);
}

VOS_GUEST_FUNCTION(InputLink::PullSource);
VOS_GUEST_FUNCTION(InputLink::GetSourceBuffer);
VOS_GUEST_FUNCTION(InputLink::AddRefSource);
VOS_GUEST_FUNCTION(InputLink::ReleaseSource);

}  // namespace ozu
