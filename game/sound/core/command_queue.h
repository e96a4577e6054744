// The engine's command ring: the engine's interface posts small commands from any thread, and the update drains
// them in order on the output worker thread. Producers serialise on the spin word; the single consumer needs no
// lock because only it moves the read position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The ring lives inside the engine; opcode 4 reaches the engine's object manager through it.
constexpr uint32_t kEngineObjectManagerOffset = 24;
constexpr uint32_t kEngineCommandQueueOffset = 64160;
// Dropped commands between two overflow warnings.
constexpr uint32_t kOverflowWarningPeriod = 100;

struct SoundCommandQueue {
  /* 0x00 */ be<uint32_t> buffer;    // guest address of the words; 0 until Init
  /* 0x04 */ be<uint32_t> capacity;  // in words
  /* 0x08 */ be<uint32_t> spin;      // -1 free, 0 held by a producer
  /* 0x0C */ be<uint32_t> read;      // word index of the next command to execute
  /* 0x10 */ be<uint32_t> write;     // word index where the next command goes
  /* 0x14 */ be<uint32_t> overflow_countdown;

  // Constructed empty: no buffer, spin word free, positions and countdown 0.
  static void Construct(SoundCommandQueue* self);
  // capacity = size / 4 words from the guest heap.
  static void Init(vos::PPCContext& ctx, SoundCommandQueue* self, uint32_t size_bytes);
  // 1 when queued, 0 when dropped for want of room. A command is {opcode, size, payload words}.
  static uint32_t Push(vos::PPCContext& ctx, SoundCommandQueue* self, uint32_t opcode, uint32_t payload,
                       uint32_t size);
  // 1 when it consumed one command (executed or skipped), 0 when the ring was empty.
  static uint32_t ExecuteNext(vos::PPCContext& ctx, SoundCommandQueue* self);
  static void ExecuteAll(vos::PPCContext& ctx, SoundCommandQueue* self);
};
static_assert(offsetof(SoundCommandQueue, spin) == 8);
static_assert(offsetof(SoundCommandQueue, read) == 12);
static_assert(offsetof(SoundCommandQueue, write) == 16);
static_assert(offsetof(SoundCommandQueue, overflow_countdown) == 20);
static_assert(sizeof(SoundCommandQueue) == 24);

// Words of a command: the two header words and the payload rounded up to whole words.
constexpr uint32_t SoundCommandWords(uint32_t size_bytes) { return (size_bytes + 3) / 4 + 2; }

// The longest command (in words) ever offered to Push.
extern vos::GuestGlobal<be<uint32_t>> g_sound_command_high_water;

}  // namespace ozu
