// Projection, inverse and the camera transforms, by tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/video_mode.h"
#include "render/camera.h"
#include "render/layers.h"
#include "render/projection.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_tunables.h"
#include "state/game_flow.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

Matrix Make(std::initializer_list<float> values) {
  Matrix m;
  int i = 0;
  for (float v : values) m.m[i++] = v;
  return m;
}

float At(const Matrix& m, int r, int c) { return m.m[4 * r + c]; }

TEST(ProjectionTest, PerspectiveTable) {
  struct Case {
    float fov, aspect, zn, zf;
    float xs, ys, q, row3;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {pi / 2, 1.0f, 1.0f, 101.0f, 1.0f, 1.0f, 1.01f, -1.01f},
      {pi / 2, 2.0f, 1.0f, 101.0f, 0.5f, 1.0f, 1.01f, -1.01f},
      {pi / 3, 1.0f, 2.0f, 10.0f, 1.7320508f, 1.7320508f, 1.25f, -2.5f},
  };
  for (const Case& c : cases) {
    Matrix p;
    BuildPerspective(&p, c.fov, c.aspect, c.zn, c.zf);
    EXPECT_NEAR(At(p, 0, 0), c.xs, 1e-6f);
    EXPECT_NEAR(At(p, 1, 1), c.ys, 1e-6f);
    EXPECT_NEAR(At(p, 2, 2), c.q, 1e-6f);
    EXPECT_EQ(At(p, 2, 3), 1.0f);
    EXPECT_NEAR(At(p, 3, 2), c.row3, 1e-5f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(float(p.m[i]), 0.0f) << i;
    // Depth after the divide: 0 at the near plane, 1 at the far one.
    for (auto [z, depth] : {std::pair{c.zn, 0.0f}, std::pair{c.zf, 1.0f}})
      EXPECT_NEAR((z * At(p, 2, 2) + At(p, 3, 2)) / z, depth, 1e-6f);
  }
  // Nothing is guarded: equal planes give an infinite q, a zero field of view infinite scales.
  Matrix p;
  BuildPerspective(&p, 1.0f, 1.0f, 5.0f, 5.0f);
  EXPECT_TRUE(std::isinf(At(p, 2, 2)));
  BuildPerspective(&p, 0.0f, 1.0f, 1.0f, 5.0f);
  EXPECT_TRUE(std::isinf(At(p, 1, 1)));
}

TEST(ProjectionTest, InverseOfRigidFramesIsTransposeAndNegatedTranslation) {
  const float s = std::sin(0.7f), c = std::cos(0.7f);
  const Matrix frames[] = {
      Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
      Make({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1}),
      Make({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 10, 20, -800, 1}),
  };
  for (const Matrix& f : frames) {
    Matrix inv;
    InvertMatrix(&inv, &f);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(At(inv, r, k), At(f, k, r), 1e-6f);
    for (int k = 0; k < 3; ++k) {
      float t = 0.0f;
      for (int r = 0; r < 3; ++r) t += At(f, 3, r) * At(f, k, r);
      EXPECT_NEAR(At(inv, 3, k), -t, 1e-4f);
    }
    Matrix product;
    MultiplyMatrix4(&product, &f, &inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(float(product.m[i]), (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
  }
}

TEST(ProjectionTest, IdentityDeterminantAndSingularMatrix) {
  Matrix identity = Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  Matrix result;
  Vector4 det;
  MatrixInverse(&result, &det, &identity);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(result.m[i]), float(identity.m[i]));
  for (float d : {float(det.x), float(det.y), float(det.z), float(det.w)}) EXPECT_EQ(d, 1.0f);
  Matrix scaled = Make({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1});
  MatrixInverse(&result, &det, &scaled);
  EXPECT_EQ(float(det.x), 4.0f);
  EXPECT_EQ(float(result.m[5]), 0.25f);

  Matrix singular = Make({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
  InvertMatrix(&result, &singular);
  bool non_finite = false;
  for (int i = 0; i < 16; ++i) non_finite |= !std::isfinite(float(result.m[i]));
  EXPECT_TRUE(non_finite);
}

class CameraTest : public RenderTest {
 protected:
  void SetUp() override { MakeRenderer(false, 64, 36, false, false); }

  // The matrix in vertex constants 0 to 3 (stored transposed), read back through one recorded draw.
  Matrix Uploaded() {
    SelectShaderProgram(BuiltinProgram(19));
    uint32_t at = GraphicsDevice::BeginVertices(device, kPrimitiveLineList, 2, 32);
    EXPECT_NE(at, 0u);
    GraphicsDevice::EndVertices(device);
    const RenderState& s = recorder->last_draw_state();
    Matrix m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m.m[4 * r + c] = s.vertex_constants[c][r];
    viewport_on = s.viewport_enable;
    return m;
  }

  // Normalised device position of a point under the uploaded transform.
  std::pair<float, float> Project(const Matrix& m, float x, float y, float z, float w = 1.0f) {
    float p[4];
    for (int c = 0; c < 4; ++c) p[c] = x * At(m, 0, c) + y * At(m, 1, c) + z * At(m, 2, c) + w * At(m, 3, c);
    return {p[0] / p[3], p[1] / p[3]};
  }

  bool viewport_on = false;
};

TEST_F(CameraTest, ArenaCameraFramesTheCentreAndFollowsTheTunables) {
  struct Case {
    const char* name;
    float offset_x, offset_y, zoom, magnification, scale, shift_x, shift_y;
    float px, py;          // world point
    float ndc_x, ndc_y;    // where it lands
  };
  const Case cases[] = {
      {"centre", 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
      {"shake moves eye and target together", 30, -20, 1, 1, 1, 0, 0, 30, -20, 0, 0},
      {"projection offset x shifts left", 0, 0, 1, 1, 1, 0.5f, 0, 0, 0, -0.5f, 0},
      {"projection offset y shifts up", 0, 0, 1, 1, 1, 0, 0.25f, 0, 0, 0, 0.25f},
  };
  for (const Case& c : cases) {
    g_screen_rect->offset_x = c.offset_x;
    g_screen_rect->offset_y = c.offset_y;
    *g_camera_zoom = c.zoom;
    g_camera_magnification->value = c.magnification;
    g_projection_scale->value = c.scale;
    g_projection_offset_x->value = c.shift_x;
    g_projection_offset_y->value = c.shift_y;
    SetCameraTransform();
    auto [x, y] = Project(Uploaded(), c.px, c.py, 0.0f);
    EXPECT_NEAR(x, c.ndc_x, 1e-5f) << c.name;
    EXPECT_NEAR(y, c.ndc_y, 1e-5f) << c.name;
    EXPECT_TRUE(viewport_on) << c.name;
  }
  // A point 100 units right: scale 2 doubles its distance from the centre, zoom 2 too; magnification 2 halves
  // the zoomed field of view again.
  auto offset = [&](float zoom, float magnification, float scale) {
    g_screen_rect->offset_x = 0.0f;
    g_screen_rect->offset_y = 0.0f;
    g_projection_offset_x->value = 0.0f;
    g_projection_offset_y->value = 0.0f;
    *g_camera_zoom = zoom;
    g_camera_magnification->value = magnification;
    g_projection_scale->value = scale;
    SetCameraTransform();
    return Project(Uploaded(), 100.0f, 0.0f, 0.0f).first;
  };
  float base = offset(1, 1, 1);
  EXPECT_GT(base, 0.0f);  // right is right
  EXPECT_NEAR(offset(1, 1, 2), 2.0f * base, 1e-5f);
  float half = std::tan(kCameraFovA * kCameraFovB * 0.5f);
  EXPECT_NEAR(offset(2, 1, 1), base * half / std::tan(kCameraFovA * kCameraFovB), 1e-4f);  // zoom widens the view
  EXPECT_NEAR(offset(2, 2, 1), base, 1e-5f);  // magnification divides the zoom back out
  EXPECT_GT(Project(Uploaded(), 0.0f, 100.0f, 0.0f).second, 0.0f);  // up is up
}

TEST_F(CameraTest, FreeViewReplacesTheComputedFrame) {
  g_view_state->value = 0;
  g_screen_rect->offset_x = 12.0f;
  SetCameraTransform();
  Matrix computed = *g_camera_frame;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(g_free_camera_frame->m[i]), float(computed.m[i])) << i;
  EXPECT_EQ(float(computed.m[12]), kInitialCameraCentreX + 12.0f);
  EXPECT_EQ(float(computed.m[14]), kCameraEyeZ);

  // Free view: a moved free frame is used and copied to the camera frame; the centre no longer matters.
  g_view_state->value = 1;
  g_free_camera_frame->m[12] = 500.0f;
  g_screen_rect->offset_x = -77.0f;
  SetCameraTransform();
  EXPECT_EQ(float(g_free_camera_frame->m[12]), 500.0f);
  EXPECT_EQ(float(g_camera_frame->m[12]), 500.0f);
  EXPECT_NEAR(Project(Uploaded(), 500.0f, 0.0f, 0.0f).first, 0.0f, 1e-5f);

  // The scaled view keeps its own frame while locked, and follows the free frame once unlocked.
  SetCameraTransformScaled();
  Matrix locked = Uploaded();
  g_view_state->value = 0;
  SetCameraTransformScaled();
  Matrix own = Uploaded();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(locked.m[i]), float(own.m[i])) << i;
  g_view_state->value = 1;
  g_scaled_view_locked->value = 0;
  SetCameraTransformScaled();
  Matrix unlocked = Uploaded();
  EXPECT_NE(float(unlocked.m[12]), float(own.m[12]));
}

TEST_F(CameraTest, ScaledViewMapsTheOverlaySpaceOntoTheScreen) {
  struct Case {
    float x, y, ndc_x, ndc_y;
  };
  // Overlay points (a 640 x 360 space, y down) through the flat line program; z = 0.
  const Case cases[] = {{320, 180, 0, 0}, {480, 180, 0.0f, 0.0f}, {320, 90, 0.0f, 0.0f}};
  SetCameraTransformScaled();
  Matrix m = Uploaded();
  EXPECT_TRUE(viewport_on);
  auto centre = Project(m, cases[0].x, cases[0].y, 0.0f);
  EXPECT_NEAR(centre.first, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.second, 0.0f, 1e-5f);
  EXPECT_GT(Project(m, cases[1].x, cases[1].y, 0.0f).first, 0.0f);   // x runs right
  EXPECT_GT(Project(m, cases[2].x, cases[2].y, 0.0f).second, 0.0f);  // y runs down
  // The zoom does not reach it; the eye tunables do.
  *g_camera_zoom = 3.0f;
  SetCameraTransformScaled();
  Matrix zoomed = Uploaded();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(zoomed.m[i]), float(m.m[i])) << i;
  g_scaled_view_eye_z->value = 2.0f * kTunableT11;
  SetCameraTransformScaled();
  EXPECT_LT(Project(Uploaded(), 480, 180, 0.0f).first, Project(m, 480, 180, 0.0f).first);
}

// The menu camera: from z = -500 along +z, near plane 1, far plane 5000, viewport on again after the flat
// screen transforms turned it off.
TEST_F(CameraTest, MenuCameraSpansItsDepthRangeAndTurnsTheViewportOn) {
  SetScaledScreenTransformB();
  Uploaded();
  ASSERT_FALSE(viewport_on);
  SetCameraTransformAlt();
  Matrix m = Uploaded();
  EXPECT_TRUE(viewport_on);
  auto depth = [&](float z) {
    float p[4];
    for (int c = 0; c < 4; ++c) p[c] = z * At(m, 2, c) + At(m, 3, c);
    return p[2] / p[3];
  };
  EXPECT_NEAR(depth(kMenuEyeZ + 1.0f), 0.0f, 1e-4f);       // the near plane
  EXPECT_NEAR(depth(kMenuEyeZ + kMenuFar), 1.0f, 1e-5f);   // the far plane
  EXPECT_NEAR(depth(kMenuEyeZ + 100.0f), 0.99 * kMenuFar / (kMenuFar - 1.0f), 1e-5f);
  // The field of view is vertical; the aspect narrows x.
  float edge = 1000.0f * std::tan(kMenuFov * 0.5f);
  EXPECT_NEAR(Project(m, 0.0f, edge, kMenuEyeZ + 1000.0f).second, 1.0f, 1e-5f);
  EXPECT_NEAR(Project(m, edge * kMenuAspect, 0.0f, kMenuEyeZ + 1000.0f).first, 1.0f, 1e-5f);
}

// The flat transform of the screen items: overlay units scaled by the screen's width over 640 in x and its
// height over 360 in y, depth flattened, viewport off.
TEST_F(CameraTest, ScaledScreenTransformScalesEachAxisByItsOwnSide) {
  SetCameraTransform();
  SetScaledScreenTransformB();
  Matrix m = Uploaded();
  EXPECT_FALSE(viewport_on);
  const ScreenConstants& screen = g_frame_rate_and_screen->screen;
  ASSERT_NE(float(screen.width), float(screen.height)) << "the case no longer tells the sides apart";
  const float expected[16] = {float(screen.width) * kScreenItemScaleX, 0, 0, 0,
                              0, float(screen.height) * kScreenItemScaleY, 0, 0,
                              0, 0, 0, 0,
                              0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(m.m[i]), expected[i]) << i;
}

TEST_F(CameraTest, ScreenTransformIsTheIdentityInPixels) {
  SetCameraTransform();
  SetScreenTransform();
  Matrix m = Uploaded();
  EXPECT_FALSE(viewport_on);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(m.m[i]), (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

}  // namespace
