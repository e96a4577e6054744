// The camera step: framing in play (single- and multi-player), the drift back out of play, and the blast shake.
#include <gtest/gtest.h>

#include <cmath>

#include "render/camera.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using namespace ozu::camera;
using ozu::test::kTestFrameDelta;
using ozu::test::PlayTest;

class CameraTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    GameObject::Reset(&game(), 1);  // trail updates on, no records
    flow().state = kFlowPlaying;
    Base(100.0f, 50.0f);
    *g_camera_zoom = 2.0f;
  }
  static void Base(float x, float y) {
    g_screen_rect->centre_x = x;
    g_screen_rect->centre_y = y;
  }
  static float BaseX() { return g_screen_rect->centre_x; }
  static float BaseY() { return g_screen_rect->centre_y; }
  // A player record with its spawn point, and a ship at (x, y) unless `alive` is false.
  void AddPlayer(float spawn_x, float spawn_y, bool alive, float x = 0.0f, float y = 0.0f) {
    int32_t j = game().record_count;
    PlayerRecord& r = game().records[j];
    r.spawn_point.x = spawn_x;
    r.spawn_point.y = spawn_y;
    r.ship = alive ? vos::HostToGuest(ozu::test::NewTestShip(x, y)) : 0u;
    game().record_count = j + 1;
  }
};

TEST_F(CameraTest, WithNoRecordsTheBoxStaysInvertedAndTheCameraEasesToTheCentre) {
  UpdateCamera();  // single-player: the inverted box's centre is (0, 0)
  EXPECT_FLOAT_EQ(BaseX(), 100.0f - 100.0f * kCb1);
  EXPECT_FLOAT_EQ(BaseY(), 50.0f - 50.0f * kCb1);
  EXPECT_FLOAT_EQ(*g_camera_zoom, 2.0f + (1.0f - 2.0f) * kCz);

  // Multi-player: negative width and height clamp to L, so the zoom aims at 1 + (M - 1) * L.
  game().rules.multiplayer = 1;
  Base(100.0f, 50.0f);
  *g_camera_zoom = 2.0f;
  UpdateCamera();
  EXPECT_FLOAT_EQ(BaseX(), 100.0f - 100.0f * kCb2);
  EXPECT_FLOAT_EQ(BaseY(), 50.0f - 50.0f * kCb2);
  const float m = std::fmax(kFx * kS * kArenaExtent, kFy * kS * kArenaBounds);
  EXPECT_FLOAT_EQ(*g_camera_zoom, 2.0f + (1.0f + (m - 1.0f) * kL - 2.0f) * kCz);
  EXPECT_FLOAT_EQ(*g_front_end_camera_clock, 0.0f);
}

TEST_F(CameraTest, ASinglePlayerShipPullsTheCameraToItself) {
  AddPlayer(0.0f, 0.0f, true, 200.0f, -100.0f);
  UpdateCamera();
  EXPECT_FLOAT_EQ(BaseX(), 100.0f + (2.0f * kH * 200.0f - 100.0f) * kCb1);
  EXPECT_FLOAT_EQ(BaseY(), 50.0f + (2.0f * kH * -100.0f - 50.0f) * kCb1);
  EXPECT_FLOAT_EQ(*g_camera_zoom, 2.0f + (1.0f - 2.0f) * kCz);
  for (const Vector2& p : game().records[0].camera_trail) {
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, -100.0f);
  }
}

TEST_F(CameraTest, MultiPlayerTrailsLagAndADeadPlayerPullsTowardHisSpawnPoint) {
  game().rules.multiplayer = 1;
  AddPlayer(-300.0f, 0.0f, false);              // dead: his spawn point is the target
  AddPlayer(0.0f, 0.0f, true, 400.0f, 200.0f);  // alive
  UpdateCamera();
  const Vector2* dead = game().records[0].camera_trail;
  EXPECT_FLOAT_EQ(dead[0].x, -300.0f * kK1);
  EXPECT_FLOAT_EQ(dead[1].x, -300.0f * kK1 * kK2);
  EXPECT_FLOAT_EQ(dead[2].x, -300.0f * kK1 * kK2 * kK3);
  const Vector2* live = game().records[1].camera_trail;
  EXPECT_FLOAT_EQ(live[0].x, 400.0f * kK1);
  EXPECT_FLOAT_EQ(live[0].y, 200.0f * kK1);
  // The box spans both trails; the camera moves only halfway toward its centre.
  const float min_x = -300.0f * kK1, max_x = 400.0f * kK1, max_y = 200.0f * kK1;
  EXPECT_FLOAT_EQ(BaseX(), 100.0f + ((min_x + max_x) * 0.25f - 100.0f) * kCb2);
  EXPECT_FLOAT_EQ(BaseY(), 50.0f + ((0.0f + max_y) * 0.25f - 50.0f) * kCb2);
}

TEST_F(CameraTest, OutOfPlayTheCameraDriftsBackFasterAsTimePasses) {
  flow().state = kFlowFrontEnd;
  UpdateCamera();
  EXPECT_FLOAT_EQ(*g_front_end_camera_clock, kTestFrameDelta);
  EXPECT_FLOAT_EQ(BaseX(), 100.0f * (1.0f - kTestFrameDelta * kCb1));
  EXPECT_FLOAT_EQ(*g_camera_zoom, 2.0f + (1.0f - 2.0f) * kCz);
  // After a second out of play the rate is U * Cb1.
  *g_front_end_camera_clock = 1.5f;
  Base(100.0f, 50.0f);
  UpdateCamera();
  EXPECT_FLOAT_EQ(BaseX(), 100.0f * (1.0f - kU * kCb1));
  EXPECT_FLOAT_EQ(BaseY(), 50.0f * (1.0f - kU * kCb1));

  // Back in play with following switched off: the camera stays, the clock restarts.
  flow().state = kFlowPlaying;
  g_camera_follow_flag->value = 0;
  const float x = BaseX(), zoom = *g_camera_zoom;
  UpdateCamera();
  EXPECT_FLOAT_EQ(BaseX(), x);
  EXPECT_FLOAT_EQ(*g_camera_zoom, zoom);
  EXPECT_FLOAT_EQ(*g_front_end_camera_clock, 0.0f);
}

TEST_F(CameraTest, TheShakeFollowsTheStrongestLiveBlastsEnvelope) {
  struct Blast {
    int32_t variant;
    float age, lifetime;
  };
  struct Case {
    const char* name;
    std::vector<Blast> blasts;
    float intensity;
  };
  const Case cases[] = {
      {"no blast", {}, 0.0f},
      {"rising", {{0, 0.25f, 1.0f}}, 0.25f * kE1},
      {"at the peak", {{0, 0.5f, 1.0f}}, 1.0f},
      {"falling", {{0, 0.75f, 1.0f}}, 1.0f - 0.25f * kE2},
      {"other variants do not shake", {{1, 0.5f, 1.0f}, {2, 0.5f, 1.0f}}, 0.0f},
      {"the strongest wins", {{0, 0.25f, 1.0f}, {0, 1.0f, 2.0f}, {0, 0.1f, 1.0f}}, 1.0f},
      {"equal blasts do not add", {{0, 0.25f, 1.0f}, {0, 0.25f, 1.0f}}, 0.25f * kE1},
  };
  g_camera_shake_flag->value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListNode::MakeEmpty(EntityListHead(kListBlasts));
    for (const Blast& b : c.blasts) NewBlast(b.variant, b.age, b.lifetime);
    *g_shake_phase = 0.0f;
    *g_shake_phase_b = 0.0f;
    g_screen_rect->offset_x = 123.0f;
    UpdateCamera();
    const float d = float(*g_camera_shake_rate) * kTestFrameDelta;
    EXPECT_FLOAT_EQ(*g_shake_phase_b, d);
    EXPECT_FLOAT_EQ(*g_shake_phase, d * kRa);
    const double a = double(kQ * c.intensity * c.intensity) * std::cos(double(d * kRa));
    EXPECT_NEAR(float(g_screen_rect->offset_x), a * std::cos(double(d)), 1e-4);
    EXPECT_NEAR(float(g_screen_rect->offset_y), a * std::sin(double(d)), 1e-4);
  }

  // The phases wrap within half a period of 0.
  *g_shake_phase_b = float(kP) * 0.5f - 0.01f;
  UpdateCamera();
  EXPECT_LT(std::fabs(float(*g_shake_phase_b)), float(kP) * 0.5f);

  // With the flag clear the offset keeps its last value.
  g_camera_shake_flag->value = 0;
  g_screen_rect->offset_x = 9.0f;
  UpdateCamera();
  EXPECT_FLOAT_EQ(g_screen_rect->offset_x, 9.0f);
}

}  // namespace
