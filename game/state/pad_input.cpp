/*
 * Reads the four controllers and turns their raw state into floats. PadInput::Init comes first: it
 * allocates the pad array and gives each pad its user index. A poll then refreshes the stored
 * state and connected flag, and GetControl works from that stored copy, so its answers do not
 * change between polls. SetVibration goes the other way, straight to the device.
 */
#include "state/pad_input.h"

#include <cstring>

#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(PadInput, g_pad_input);

namespace {
constexpr uint32_t kGamepadFlag = 1;

float Button(const PadState* pad, uint16_t bit) { return (pad->state.buttons & bit) ? 1.0f : 0.0f; }
// The half-unit bias centres the range -32768..32767 on zero. A raw 0 therefore reads about
// -0.000015 on X and +0.000015 on Y, not exactly 0, so do not compare a resting stick with zero.
float Stick(int16_t raw, float scale) { return (float(raw) - kStickBias) * scale; }
}  // namespace

void PadState::Construct(PadState* self) {
  self->user = -1;
  self->connected = 0;
  std::memset(&self->state, 0, sizeof(self->state));
}

uint8_t PadState::IsConnected(PadState* self) { return self->connected; }

float PadState::GetControl(PadState* self, uint32_t control) {
  using namespace vos::input;
  const XInputState& s = self->state;
  switch (control) {
    case kPadLeftStickX: return Stick(s.thumb_lx, kStickScaleX);
    case kPadLeftStickY: return Stick(s.thumb_ly, kStickScaleY);
    case kPadRightStickX: return Stick(s.thumb_rx, kStickScaleX);
    case kPadRightStickY: return Stick(s.thumb_ry, kStickScaleY);
    // Opposite directions cancel: right alone gives 1, left alone -1, both or neither 0.
    case kPadDpadX: return Button(self, kDpadRight) - Button(self, kDpadLeft);
    case kPadDpadY: return Button(self, kDpadDown) - Button(self, kDpadUp);
    case kPadLeftStickClick: return Button(self, kLeftThumb);
    case kPadRightStickClick: return Button(self, kRightThumb);
    case kPadLeftTrigger: return float(s.left_trigger) * kTriggerScale;
    case kPadRightTrigger: return float(s.right_trigger) * kTriggerScale;
    case kPadLeftShoulder: return Button(self, kLeftShoulder);
    case kPadRightShoulder: return Button(self, kRightShoulder);
    case kPadA: return Button(self, kA);
    case kPadB: return Button(self, kB);
    case kPadX: return Button(self, kX);
    case kPadY: return Button(self, kY);
    case kPadStart: return Button(self, kStart);
    case kPadBack: return Button(self, kBack);
    default: return 0.0f;
  }
}

void PadState::Poll(PadState* self) {
  uint32_t status = vos::input::XamInputGetState(uint32_t(int32_t(self->user)), kGamepadFlag, &self->state);
  // Status 0 is success; any other status counts as not connected.
  self->connected = status == 0 ? 1 : 0;
  // A missing controller reads as all released.
  if (status != 0) std::memset(&self->state, 0, sizeof(self->state));
}

namespace {
uint16_t MotorSpeed(float level) {
  float scaled = level * kMotorScale;
  // Both ends are clamped before the conversion, so the 16-bit mask cannot wrap a level above 1 to
  // a weak speed. A level of 0.5 scales to 32767.5 and is truncated to 32767.
  float speed = scaled <= 0.0f ? kMotorMin : level >= 1.0f ? kMotorMax : scaled;
  return uint16_t(vos::GuestFctiwz(double(speed)) & 0xFFFF);
}
}  // namespace

void PadState::SetVibration(PadState* self, float left, float right) {
  vos::input::XInputVibration vibration;
  vibration.left_motor_speed = MotorSpeed(left);
  vibration.right_motor_speed = MotorSpeed(right);
  vos::input::XamInputSetState(uint32_t(int32_t(self->user)), 0, &vibration);
}

void PadInput::Init(PadInput* self) {
  self->count = 4;
  auto* pads = vos::GuestToHost<PadState>(vos::GuestNew(4 * sizeof(PadState)));
  for (int i = 0; i < 4; ++i) PadState::Construct(&pads[i]);
  self->pads = pads;
  // Construct leaves user at -1, so the indices have to be assigned after it has run.
  for (int i = 0; i < 4; ++i) pads[i].user = i;
}

void PadInput::Poll(PadInput* self) {
  for (int32_t i = 0; i < self->count; ++i) PadState::Poll(&self->pads.get()[i]);
}

PadState* PadInput::GetPad(PadInput* self, int32_t index) {
  // An index outside 0..count-1 gives null, which callers must check for.
  if (index < 0 || index >= self->count) return nullptr;
  return &self->pads.get()[index];
}

void ClearWordPair(be<uint32_t>* pair) {
  pair[0] = 0u;
  pair[1] = 0u;
}

VOS_GUEST_FUNCTION(PadState::Construct);
VOS_GUEST_FUNCTION(PadState::IsConnected);
VOS_GUEST_FUNCTION(PadState::GetControl);
VOS_GUEST_FUNCTION(PadState::Poll);
VOS_GUEST_FUNCTION(PadState::SetVibration);
VOS_GUEST_FUNCTION(PadInput::Init);
VOS_GUEST_FUNCTION(PadInput::Poll);
VOS_GUEST_FUNCTION(PadInput::GetPad);
VOS_GUEST_FUNCTION(ClearWordPair);

}  // namespace ozu
