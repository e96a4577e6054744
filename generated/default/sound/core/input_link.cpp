/*
 * Lets a sound node reach the node that feeds it, and routes messages to typed nodes. A link
 * stores an offset rather than an address; the source is found by adding it to the node area of
 * the context passed in, so the same link works with different contexts. Calls on an unconnected
 * link do nothing, return 0 or hand back the value they were given.
 */
#include "sound/core/input_link.h"

#include "core/placeholders.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/sound_engine.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kContextNodeArea = 20;
constexpr uint32_t kContextSlotTable = 24;
constexpr uint32_t kNodeSlotIndex = 8;
constexpr uint32_t kNodeNoSlot = 0xFFFFFFFF;
// Virtual slots of a source node that links reach.
constexpr uint32_t kSlotAddRef = 1;
constexpr uint32_t kSlotRelease = 2;
constexpr uint32_t kSlotProcess = 4;
// The processed object's fields the dispatch reads.
constexpr uint32_t kEngineCurrentObject = 4680;
constexpr uint32_t kObjectDescriptor = 36;
constexpr uint32_t kObjectDataOffset = 44;
constexpr uint32_t kDescriptorNodeBase = 56;

// Reads a big-endian word at a guest address; the address is not tested, so callers must pass a
// valid one.
uint32_t Word(uint32_t address) { return *vos::GuestToHost<vos::be<uint32_t>>(address); }

// A node area at 0x1000 and an offset of 0x40 give the source node 0x1040.
uint32_t SourceNode(const InputLink* link, uint32_t context) {
  return Word(context + kContextNodeArea) + uint32_t(link->source_offset);
}

}  // namespace

void InputLink::PullSource(vos::PPCContext& ctx, InputLink* self, uint32_t context) {
  if (!InputLinkConnected(self->kind)) return;
  CallVirtual(ctx, SourceNode(self, context), kSlotProcess, context);
}

// Returns the address of the source's entry in the context's slot table, not the entry's content:
// index 3 gives the table plus 12. The result is 0 when the source has no slot.
uint32_t InputLink::GetSourceBuffer(InputLink* self, uint32_t context) {
  if (!InputLinkConnected(self->kind)) return 0;
  uint32_t index = Word(SourceNode(self, context) + kNodeSlotIndex);
  if (index == kNodeNoSlot) return 0;
  return Word(context + kContextSlotTable) + 4 * index;
}

// An unconnected link returns value unchanged, so the caller can use the result without testing
// the link first.
uint32_t InputLink::AddRefSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value) {
  if (!InputLinkConnected(self->kind)) return value;
  return CallVirtual<uint32_t>(ctx, SourceNode(self, context), kSlotAddRef, context, value);
}

uint32_t InputLink::ReleaseSource(vos::PPCContext& ctx, InputLink* self, uint32_t context, uint32_t value) {
  if (!InputLinkConnected(self->kind)) return value;
  return CallVirtual<uint32_t>(ctx, SourceNode(self, context), kSlotRelease, context, value);
}

void DispatchByTypeCode(vos::PPCContext& ctx, uint8_t code, uint32_t message) {
  // The codes are characters, not numbers; '7' and anything outside '4' to '9' are ignored.
  if (code < '4' || code > '9' || code == '7') return;
  uint32_t object = Word(*g_sound_engine + kEngineCurrentObject);
  uint32_t offset = Word(object + kObjectDataOffset);
  uint32_t base = Word(Word(object + kObjectDescriptor) + kDescriptorNodeBase);
  // Picks where in the message data the node's offset is kept: 32 for '4' and '5', 36 for '6', 28
  // for '8' and '9'. Adding the descriptor's base turns that offset into an address.
  uint32_t k = (code == '4' || code == '5') ? 32 : code == '6' ? 36 : 28;
  uint32_t node = Word(message + offset + k) + base;
  switch (code) {
    case '4': TypedNode4::HandleMessage(ctx, node, offset); break;
    case '5': TypedNode5::HandleMessage(ctx, node, offset); break;
    case '6': TypedNode6::HandleMessage(ctx, node, offset); break;
    case '8': TypedNode78::HandleMessage(ctx, node, offset); break;
    // Only '9' arrives here, because the test at the top has removed the other codes.
    default: TypedNode9::HandleMessage(ctx, node, offset); break;
  }
}

VOS_GUEST_FUNCTION(InputLink::PullSource);
VOS_GUEST_FUNCTION(InputLink::GetSourceBuffer);
VOS_GUEST_FUNCTION(InputLink::AddRefSource);
VOS_GUEST_FUNCTION(InputLink::ReleaseSource);
VOS_GUEST_FUNCTION(DispatchByTypeCode);

}  // namespace ozu
