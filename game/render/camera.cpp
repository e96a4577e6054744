/*
 * Computes the vertex transform for the camera view, a second scaled view, or plain screen
 * coordinates, and uploads it to the first four vertex shader constants. Each setter replaces the
 * previous transform and switches the viewport transform to match, so it must be called before the
 * draws that rely on it. Vectors are rows here: matrices multiply in the order model, view,
 * projection, with translation in elements 12 to 14.
 */
#include "render/camera.h"

#include <cmath>

#include "render/projection.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "state/game_flow.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

VOS_GUEST_GLOBAL(ScreenRect, g_screen_rect);
VOS_GUEST_GLOBAL(be<float>, g_camera_zoom);
VOS_GUEST_GLOBAL(Matrix, g_camera_frame);
VOS_GUEST_GLOBAL(Matrix, g_free_camera_frame);

namespace {

// The image's initial data: the camera centre and a zoom of 1.
void InitCameraGlobals() {
  g_screen_rect->centre_x = kInitialCameraCentreX;
  g_screen_rect->centre_y = kInitialCameraCentreY;
  g_screen_rect->offset_x = 0.0f;
  g_screen_rect->offset_y = 0.0f;
  *g_camera_zoom = 1.0f;
}

Vector4 V4(float x, float y, float z, float w) {
  Vector4 v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
  return v;
}

// The perspective of both cameras with the tunables' scale and the screenshot tiler's offsets applied.
void EditedPerspective(Matrix* p, float fov_y) {
  BuildPerspective(p, fov_y, kCameraAspect, 1.0f, kCameraFar);
  float scale = g_projection_scale->value;
  // Only the rows for x and y are scaled. The offsets go into the z row afterwards, so they are
  // not scaled, and the perspective divide turns them into a shift that is equal at every depth.
  for (int i = 0; i < 8; ++i) p->m[i] = p->m[i] * scale;
  p->m[8] = p->m[8] - g_projection_offset_x->value;
  p->m[9] = p->m[9] + g_projection_offset_y->value;
}

}  // namespace

VOS_GUEST_FUNCTION(InitCameraGlobals);
VOS_STATIC_INITIALIZER("06.render.camera", InitCameraGlobals);

// The shader constants take the matrix by columns, so it is transposed: m[12], the x translation,
// goes to columns[3]. Copying raw keeps the stored bytes as they are.
void UploadTransform(const Matrix& m) {
  be<float> columns[16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) columns[4 * j + i].raw = m.m[4 * i + j].raw;
  GraphicsDevice::SetVertexShaderConstantF(GraphicsDeviceHandle(), 0, columns, 4);
}

void SetCameraTransform() {
  float cx = g_screen_rect->centre_x + g_screen_rect->offset_x;
  float cy = g_screen_rect->centre_y + g_screen_rect->offset_y;
  Vector4 eye = V4(cx, cy, kCameraEyeZ, 1.0f);
  float norm = float(std::sqrt(double(kCameraLookNorm)));
  Vector4 forward = V4(0.0f, 0.0f, kCameraLookZ / norm, 0.0f);
  Vector4 up = V4(0.0f, kCameraUpY, 0.0f, 0.0f);
  Matrix frame;
  Matrix::Orthonormalize(&frame, &eye, &forward, &up);
  // While the view state is 0 the free camera's frame follows the normal one, so switching to it
  // starts from the current view.
  if (g_view_state->value == 0)
    Matrix::Reset(g_free_camera_frame.get(), &frame);
  else
    Matrix::Reset(&frame, g_free_camera_frame.get());
  Matrix::Reset(g_camera_frame.get(), &frame);
  Matrix view;
  InvertMatrix(&view, &frame);
  // The angle grows with the zoom and shrinks with the magnification: zoom 2 doubles it,
  // magnification 2 halves it. Neither may be zero.
  float fov_y = kCameraFovA * (kCameraFovB / (g_camera_magnification->value / *g_camera_zoom));
  Matrix projection;
  EditedPerspective(&projection, fov_y);
  Matrix m;
  MultiplyMatrix4(&m, &view, &projection);
  UploadTransform(m);
  GraphicsDevice::SetViewportEnable(GraphicsDeviceHandle(), 1);
}

void SetCameraTransformScaled() {
  float ey = g_scaled_view_eye_y->value;
  float ez = g_scaled_view_eye_z->value;
  float ty = g_scaled_view_target_y->value;
  Vector4 eye = V4(0.0f, ey, ez, 1.0f);
  float dy = ty - ey;
  float length = float(std::sqrt(double(dy * dy + ez * ez)));
  // The view runs from (0, ey, ez) to (0, ty, 0). With ey = -30, ez = 40 and ty = 0, the length is
  // 50 and forward is (0, 0.6, -0.8). The eye must not coincide with the target.
  Vector4 forward = V4(0.0f, dy / length, -ez / length, 0.0f);
  Vector4 up = V4(0.0f, kCameraUpY, 0.0f, 0.0f);
  Matrix frame;
  Matrix::Orthonormalize(&frame, &eye, &forward, &up);
  // The free camera is only read here, never updated, and the locked variable keeps the fixed view
  // even while the free camera is on.
  if (g_view_state->value != 0 && g_scaled_view_locked->value == 0) Matrix::Reset(&frame, g_free_camera_frame.get());
  Matrix view;
  InvertMatrix(&view, &frame);
  float fov_y = kCameraFovA * (kCameraFovB / g_camera_magnification->value);
  Matrix projection;
  EditedPerspective(&projection, fov_y);
  // Model: diag(k, k, k, 1) with the translation row (-a, -b, 0, 2).
  Matrix identity;
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  Vector4 scale = V4(kOverlayScale, kOverlayScale, kOverlayScale, 1.0f);
  Matrix model;
  Matrix::ScaleByVector(&model, &identity, &scale);
  model.m[12] = model.m[12] - kOverlayShiftX;
  model.m[13] = model.m[13] - kOverlayShiftY;
  // A w of 2 halves the result in the perspective divide, so a point x ends up at (k * x - a) / 2.
  model.m[15] = model.m[15] + 1.0f;
  Matrix model_view;
  MultiplyMatrix4(&model_view, &model, &view);
  Matrix m;
  MultiplyMatrix4(&m, &model_view, &projection);
  UploadTransform(m);
  GraphicsDevice::SetViewportEnable(GraphicsDeviceHandle(), 1);
}

void SetScreenTransform() {
  // With this off and an identity matrix, vertex positions are taken directly as pixels.
  GraphicsDevice::SetViewportEnable(GraphicsDeviceHandle(), 0);
  Matrix identity;
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  UploadTransform(identity);
}

VOS_GUEST_FUNCTION(SetCameraTransform);
VOS_GUEST_FUNCTION(SetCameraTransformScaled);
VOS_GUEST_FUNCTION(SetScreenTransform);

}  // namespace ozu
