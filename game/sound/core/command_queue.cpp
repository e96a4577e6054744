#include "sound/core/command_queue.h"

#include <cstring>
#include <string>

#include "sound/api/object_manager.h"
#include "sound/api/parameter_modules.h"
#include "sound/common/diagnostics.h"
#include "sound/common/sound_kinds.h"
#include "sound/core/sound_thread.h"
#include "sound/streams/mix_node.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_command_high_water);

namespace {

constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// What a dropped command would have done, for a person reading the log. Host texts: the guest layout (and with it
// every replay's state hash) stays as it is.
const char* DroppedKind(uint32_t opcode) {
  switch (SoundOpcode(opcode)) {
    case SoundOpcode::kSetFloat:
    case SoundOpcode::kSetVector:
      return "a sound setting's new value";
    case SoundOpcode::kModuleMessage:
      return "a sound that was to play";
    case SoundOpcode::kObjectCommand:
      return "a sound's start, stop or change";
    case SoundOpcode::kConnectOutput:
      return "a sound's link to the output";
    default:
      return "a sound command";
  }
}

be<uint32_t>* Words(SoundCommandQueue* self) { return vos::GuestToHost<be<uint32_t>>(self->buffer); }

// A statistic written by every producer outside the spin word; a compare-exchange keeps it a true maximum.
void RaiseHighWater(uint32_t needed) {
  uint32_t* raw = &g_sound_command_high_water->raw;
  uint32_t seen = __atomic_load_n(raw, __ATOMIC_RELAXED);
  while (vos::ByteSwap(seen) < needed &&
         !__atomic_compare_exchange_n(raw, &seen, vos::ByteSwap(needed), true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
}

// Where a command of `needed` words goes, leaving at least one free word before the read position so that a
// full ring never looks empty; kNoPosition when it does not fit. May leave the continue-at-0 mark.
uint32_t ChoosePosition(SoundCommandQueue* self, uint32_t needed) {
  uint32_t r = AtomicLoad(self->read);
  uint32_t w = AtomicLoad(self->write);
  uint32_t capacity = self->capacity;
  if (r > w) return needed < r - w ? w : kNoPosition;
  if (needed <= capacity - w) return w;
  if (w < capacity) Words(self)[w] = 0u;
  return needed < r ? 0 : kNoPosition;
}

void Execute(vos::PPCContext& ctx, SoundCommandQueue* self, uint32_t opcode, uint32_t payload, uint32_t size) {
  uint32_t first = size >= 4 ? uint32_t(*vos::GuestToHost<be<uint32_t>>(payload)) : 0;
  switch (SoundOpcode(opcode)) {
    case SoundOpcode::kSetFloat:
      ExecuteSetFloatCommand(ctx, first, payload, size);
      return;
    case SoundOpcode::kSetVector:
      ExecuteSetVectorCommand(ctx, first, payload, size);
      return;
    case SoundOpcode::kModuleMessage:
      ExecuteModuleCommand(ctx, first, payload, size);
      return;
    case SoundOpcode::kConnectOutput:
      if (size >= 12) {
        const auto* words = vos::GuestToHost<be<uint32_t>>(payload);
        MixNode::PrepareState(ctx, words[0], words[1], words[2]);
      }
      return;
    case SoundOpcode::kObjectCommand: {
      uint32_t engine = vos::HostToGuest(self) - kEngineCommandQueueOffset;
      SoundObjectManager::ExecuteObjectCommand(
          ctx, vos::GuestToHost<SoundObjectManager>(engine + kEngineObjectManagerOffset), payload, size);
      return;
    }
    default:
      SoundTraceF(ctx, "Sound command ring: unknown command %u (%u bytes) skipped", opcode, size);
      return;
  }
}

}  // namespace

void SoundCommandQueue::Construct(SoundCommandQueue* self) {
  self->buffer = 0u;
  self->capacity = 0u;
  self->spin = kSpinFree;
  self->read = 0u;
  self->write = 0u;
  self->overflow_countdown = 0u;
}

void SoundCommandQueue::Init(vos::PPCContext& ctx, SoundCommandQueue* self, uint32_t size_bytes) {
  uint32_t capacity = size_bytes / 4;
  self->capacity = capacity;
  uint32_t buffer = vos::GuestNew(capacity * 4);
  // Written whole now: the producers fill the ring a page at a time through play, and each first write to a page
  // would stop the posting thread on a page fault (tens of microseconds under a hypervisor).
  if (buffer) std::memset(vos::GuestToHost(buffer), 0, capacity * 4);
  self->buffer = buffer;
}

uint32_t SoundCommandQueue::Push(vos::PPCContext& ctx, SoundCommandQueue* self, uint32_t opcode, uint32_t payload,
                                 uint32_t size) {
  SoundCheck(ctx, self->buffer && self->capacity);
  uint32_t needed = SoundCommandWords(size);
  RaiseHighWater(needed);
  uint32_t queue = vos::HostToGuest(self);
  SpinLockAcquire(ctx, queue);
  uint32_t result = 0;
  uint32_t p = self->buffer ? ChoosePosition(self, needed) : kNoPosition;
  if (p != kNoPosition) {
    be<uint32_t>* words = Words(self);
    words[p] = opcode;
    words[p + 1] = size;
    if (size) std::memcpy(&words[p + 2], vos::GuestToHost(payload), size);
    AtomicStore(self->write, p + needed);
    result = 1;
  } else {
    if (self->overflow_countdown == 0u) {
      // The output worker drains the ring at each of its passes: a full one means it has fallen far behind.
      const std::string format = std::string("Sound falls behind: ") + DroppedKind(opcode) +
                                 " is dropped (command %u, %u bytes; one drop in 100 is said), for the sound "
                                 "engine's command queue is full; only the sound may be off for a moment, and nothing "
                                 "else is lost";
      SoundLossF(ctx, format.c_str(), opcode, size);
      self->overflow_countdown = kOverflowWarningPeriod;
    }
    self->overflow_countdown -= 1u;
  }
  SpinLockRelease(queue);
  return result;
}

uint32_t SoundCommandQueue::ExecuteNext(vos::PPCContext& ctx, SoundCommandQueue* self) {
  SoundCheck(ctx, self->buffer && self->capacity);
  uint32_t r = AtomicLoad(self->read);
  uint32_t w = AtomicLoad(self->write);
  if (r == w) return 0;
  be<uint32_t>* words = Words(self);
  uint32_t p = (r == self->capacity || words[r] == 0u) ? 0 : r;
  uint32_t opcode = words[p];
  uint32_t size = words[p + 1];
  uint32_t payload = self->buffer + 4 * (p + 2);
  uint32_t next = p + SoundCommandWords(size);
  Execute(ctx, self, opcode, payload, size);
  AtomicAdd(ctx, vos::HostToGuest(&self->read), next - r);
  return 1;
}

void SoundCommandQueue::ExecuteAll(vos::PPCContext& ctx, SoundCommandQueue* self) {
  SoundCheck(ctx, self->buffer && self->capacity);
  while (ExecuteNext(ctx, self)) {
  }
}

VOS_GUEST_FUNCTION(SoundCommandQueue::Construct);
VOS_GUEST_FUNCTION(SoundCommandQueue::Init);
VOS_GUEST_FUNCTION(SoundCommandQueue::Push);
VOS_GUEST_FUNCTION(SoundCommandQueue::ExecuteNext);
VOS_GUEST_FUNCTION(SoundCommandQueue::ExecuteAll);

}  // namespace ozu
