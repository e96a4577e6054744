// The free view: Back with the right shoulder on the first pad switches it on and off; while it is on, that
// pad's sticks, triggers and shoulders fly the view matrix through the world (the renderer then builds its
// camera from it, and play pauses unless the game flow lets it run on), keeping the horizon level.
//
// `g_view_state` is the game flow's switch (state/game_flow.h), `g_view_matrix` the renderer's
// `g_free_camera_frame` (render/camera.h): rows X, Y, Z axes and the position.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// Title constants.
constexpr float kViewButtonThreshold = 0.5f;
constexpr float kStickDeadZone = 0.24f;
constexpr float kStickDeadZoneScale = 1.0f / (1.0f - kStickDeadZone);
constexpr float kViewMoveSpeed = 4.0f;  // the base step, and the factor of the fast mode
constexpr float kViewSlowMove = 0.25f;
constexpr float kViewSlowTurn = 0.25f;
constexpr float kViewPlaneRate = 2.0f;
constexpr float kViewTurnRate = 0.04f;  // radians per frame at full deflection
constexpr float kViewLevelThreshold = 0.01f;
constexpr float kViewRollMin = -0.04f;
constexpr float kViewRollMinValue = -0.02f;
constexpr float kViewRollMaxValue = 0.02f;

// 1 while the toggle combination is held, so one press toggles once.
extern vos::GuestGlobal<uint8_t> g_view_toggle_latch;

// A radial dead zone, rescaling what lies beyond it; out is two floats.
void ApplyRadialDeadZone(float x, float y, be<float>* out);
// Once a frame, right after the pad poll.
void UpdateViewFromPad();

}  // namespace ozu
