// The camera transforms: the arena camera, the fixed tilted view of the overlays and the pixel-space screen
// transform. Each loads vertex constant registers 0 to 3 with its matrix (transposed) and sets the viewport
// transform to match.
#pragma once

#include "foundation/matrix.h"
#include "vos/memory/guest_global.h"

namespace ozu {

// Camera centre x, y (never written: the initial values stand) and the camera offset x, y (the world update's
// shake, rewritten every frame).
struct ScreenRect {
  /* 0x00 */ be<float> centre_x;
  /* 0x04 */ be<float> centre_y;
  /* 0x08 */ be<float> offset_x;
  /* 0x0C */ be<float> offset_y;
};
static_assert(offsetof(ScreenRect, centre_y) == 4);
static_assert(offsetof(ScreenRect, offset_x) == 8);
static_assert(offsetof(ScreenRect, offset_y) == 12);
static_assert(sizeof(ScreenRect) == 16);

extern vos::GuestGlobal<ScreenRect> g_screen_rect;
extern vos::GuestGlobal<be<float>> g_camera_zoom;  // eased toward its target by the world update
extern vos::GuestGlobal<Matrix> g_camera_frame;  // right, up, forward, eye of the last arena camera
extern vos::GuestGlobal<Matrix> g_free_camera_frame;  // the pad-driven frame of the free view

// The camera's title constants.
constexpr float kCameraEyeZ = -800.0f;        // Ez
constexpr float kCameraLookZ = 1.0f;          // Dz (only its sign matters)
constexpr float kCameraLookNorm = 1.0f;       // Q
constexpr float kCameraUpY = 1.0f;            // Uy
constexpr float kCameraFovA = 1.0f;           // Ka
constexpr float kCameraFovB = 0.8f;           // Kb
constexpr float kCameraAspect = 16.0f / 9.0f;
constexpr float kCameraFar = 5000.0f;
// The overlay model matrix of the scaled view: k, and the shifts a and b. With k negative the overlay's
// coordinates run right and down from the top-left of a 640 x 360 space.
constexpr float kOverlayScale = -1.0f;
constexpr float kOverlayShiftX = -320.0f;
constexpr float kOverlayShiftY = -180.0f;
constexpr float kInitialCameraCentreX = 0.0f;
constexpr float kInitialCameraCentreY = 0.0f;

void SetCameraTransform();
void SetCameraTransformScaled();
void SetScreenTransform();

// Loads m transposed into vertex constant registers 0 to 3 (register j = column j).
void UploadTransform(const Matrix& m);

}  // namespace ozu
