// A sound instance: the 112-byte header of one playing (or idle) sound made from a definition, followed in the
// same block by its module slot area. From byte 4 on the header is the instance's BlockContext.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The state word's bits.
enum SoundObjectState : uint32_t {
  kStateIdle = 1,
  kStateStartRequested = 2,
  kStatePlaying = 4,
  kStateStopRequested = 8,
  kStateStopped = 16,
  kStatePauseRequested = 32,
  kStatePaused = 64,
  kStateResumeRequested = 128,
};

struct SoundObject {
  /* 0x00 */ uint8_t reserved_a;
  /* 0x01 */ uint8_t pad_a[3];
  /* 0x04 */ uint8_t hold_released;
  /* 0x05 */ uint8_t hold_set;
  /* 0x06 */ uint8_t resumed_edge;
  /* 0x07 */ uint8_t paused_edge;
  /* 0x08 */ be<uint32_t> tick;
  /* 0x0C */ be<uint16_t> period;
  /* 0x0E */ be<uint16_t> tick_counter;
  /* 0x10 */ be<float> phase;
  /* 0x14 */ be<float> inverse_period;
  /* 0x18 */ be<uint32_t> render_kernel_memory;
  /* 0x1C */ be<uint32_t> render_sample_memory;
  /* 0x20 */ be<uint32_t> render_kernel_scratch;
  /* 0x24 */ be<uint32_t> owner;  // the LockedObject
  /* 0x28 */ uint8_t paused;
  /* 0x29 */ uint8_t was_paused;
  /* 0x2A */ uint8_t hold;
  /* 0x2B */ uint8_t was_held;
  /* 0x2C */ be<uint32_t> slot_area;
  /* 0x30 */ be<uint32_t> state_area;
  /* 0x34 */ be<uint32_t> kernel_scratch;
  /* 0x38 */ be<uint32_t> state;
  /* 0x3C */ be<uint32_t> slot_area_size;
  /* 0x40 */ be<uint32_t> state_area_size;
  /* 0x44 */ be<uint32_t> kernel_scratch_size;
  /* 0x48 */ be<uint32_t> reserved_b;
  /* 0x4C */ be<uint32_t> playing_prev;
  /* 0x50 */ be<uint32_t> playing_next;
  /* 0x54 */ be<uint32_t> tick_prev;
  /* 0x58 */ be<uint32_t> tick_next;
  /* 0x5C */ uint8_t in_tick_list;
  /* 0x5D */ uint8_t pad_b[3];
  /* 0x60 */ be<uint32_t> reserved_c;
  /* 0x64 */ uint8_t pad_c[12];

  // Under the owning manager's state lock.
  static void SetStateFlags(vos::PPCContext& ctx, SoundObject* self, uint32_t bits);
  static void ClearStateFlags(vos::PPCContext& ctx, SoundObject* self, uint32_t bits);
  // Clears the flag bytes and the memory words of a fresh header; state, owner and links are the creator's.
  static void ResetHeader(SoundObject* self);
};
static_assert(offsetof(SoundObject, hold_released) == 4);
static_assert(offsetof(SoundObject, tick) == 8);
static_assert(offsetof(SoundObject, period) == 12);
static_assert(offsetof(SoundObject, tick_counter) == 14);
static_assert(offsetof(SoundObject, phase) == 16);
static_assert(offsetof(SoundObject, inverse_period) == 20);
static_assert(offsetof(SoundObject, render_kernel_memory) == 24);
static_assert(offsetof(SoundObject, render_kernel_scratch) == 32);
static_assert(offsetof(SoundObject, owner) == 36);
static_assert(offsetof(SoundObject, paused) == 40);
static_assert(offsetof(SoundObject, hold) == 42);
static_assert(offsetof(SoundObject, slot_area) == 44);
static_assert(offsetof(SoundObject, state_area) == 48);
static_assert(offsetof(SoundObject, kernel_scratch) == 52);
static_assert(offsetof(SoundObject, state) == 56);
static_assert(offsetof(SoundObject, slot_area_size) == 60);
static_assert(offsetof(SoundObject, kernel_scratch_size) == 68);
static_assert(offsetof(SoundObject, playing_prev) == 76);
static_assert(offsetof(SoundObject, tick_next) == 88);
static_assert(offsetof(SoundObject, in_tick_list) == 92);
static_assert(offsetof(SoundObject, reserved_c) == 96);
static_assert(sizeof(SoundObject) == 112);

}  // namespace ozu
