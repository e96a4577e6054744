// The pad layer: four console controllers read once per frame; every reader asks for one of 18 controls as a
// float (sticks and triggers scaled, buttons 0 or 1, the d-pad also as two signed axes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/input/input_system.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;

enum PadControl : uint32_t {
  kPadLeftStickX = 0,
  kPadLeftStickY = 1,
  kPadRightStickX = 2,
  kPadRightStickY = 3,
  kPadDpadX = 4,
  kPadDpadY = 5,
  kPadLeftStickClick = 6,
  kPadRightStickClick = 7,
  kPadLeftTrigger = 8,
  kPadRightTrigger = 9,
  kPadLeftShoulder = 10,
  kPadRightShoulder = 11,
  kPadA = 12,
  kPadB = 13,
  kPadX = 14,
  kPadY = 15,
  kPadStart = 16,
  kPadBack = 17,
  kPadControlCount = 18,
};

struct PadState {
  /* 0x00 */ be<int32_t> user;  // controller index; -1 when freshly constructed
  /* 0x04 */ uint8_t connected;
  /* 0x05 */ uint8_t pad[3];
  /* 0x08 */ vos::input::XInputState state;

  static void Construct(PadState* self);  // PadState::PadState
  static uint8_t IsConnected(PadState* self);
  static float GetControl(PadState* self, uint32_t control);
  static void Poll(PadState* self);
  static void SetVibration(PadState* self, float left, float right);
};
static_assert(offsetof(PadState, connected) == 4);
static_assert(offsetof(PadState, state) == 8);
static_assert(sizeof(PadState) == 24);

struct PadInput {
  /* 0x0 */ be<int32_t> count;
  /* 0x4 */ vos::gptr<PadState> pads;

  static void Init(PadInput* self);
  static void Poll(PadInput* self);
  static PadState* GetPad(PadInput* self, int32_t index);
};
static_assert(offsetof(PadInput, pads) == 4);
static_assert(sizeof(PadInput) == 8);

// An empty {address, count} pair.
void ClearWordPair(be<uint32_t>* pair);

extern vos::GuestGlobal<PadInput> g_pad_input;

// Scales of the controls: a full stick deflection and a full trigger read about one unit; a stick pushed up reads
// negative, like the d-pad's up. Motor speeds go up to the console's maximum.
constexpr float kStickBias = 0.5f;
constexpr float kStickScaleX = 1.0f / 32767.5f;
constexpr float kStickScaleY = -1.0f / 32767.5f;
constexpr float kTriggerScale = 1.0f / 255.0f;
constexpr float kMotorScale = 65535.0f;
constexpr float kMotorMin = 0.0f;
constexpr float kMotorMax = 65535.0f;

}  // namespace ozu
