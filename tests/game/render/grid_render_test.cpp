// The grid's draw passes and the grid-warped trail pass: their calls on a recording device, and on Mesa's
// software renderer the picture of the grid at rest and bent by an explosion's push (written under the test
// output folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "entities/entity_lists.h"
#include "render/camera.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "render/trail_pass.h"
#include "shaders/gpu_resources.h"
#include "state/game_flow.h"
#include "support/png_image.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

class GridDrawTest : public RenderTest {
 protected:
  void MakeGrid(bool gl, float width, float height) {
    MakeRenderer(gl, width, height, false);
    *g_arena_extent = kArenaResetHalfWidth;
    *g_arena_bounds = kArenaResetHalfHeight;
    BackgroundGrid::Create();
    BackgroundGrid::Reset();
  }
  void Frame() {
    BackgroundGrid::BeginFrame();
    BackgroundGrid::WorkerUpdate();
    BackgroundGrid::EndFrame();
  }
};

TEST_F(GridDrawTest, TheLinePassEasesInDuringPlayAndOutInTheFrontEnd) {
  MakeGrid(false, 64, 36);
  *g_grid_line_width = 0.0f;
  // Each call moves the level a twentieth of the way left: after n calls in play it is 1 - 0.95^n, and m calls into
  // the front end after that it is (1 - 0.95^40) x 0.95^m. It draws while the level is above a hundredth: from the
  // first call in play to the 87th in the front end (0.01005), not the 88th (0.00955).
  struct Checkpoint {
    int in_play, call;  // the call's number (from 1) within its phase
    float level;
  };
  const Checkpoint checkpoints[] = {{1, 1, 0.05f},        {1, 2, 0.0975f},      {1, 10, 0.4012631f},
                                    {1, 40, 0.8714878f},  {0, 1, 0.8279135f},   {0, 87, 0.0100511f},
                                    {0, 88, 0.0095486f},  {0, 100, 0.0051596f}};
  size_t next = 0;
  for (int in_play : {1, 0}) {
    for (int call = 1; call <= (in_play ? 40 : 100); ++call) {
      recorder->Clear();
      BackgroundGrid::DrawPass(uint8_t(in_play), 0);
      const float level = *g_grid_line_width;
      if (next < std::size(checkpoints) && checkpoints[next].in_play == in_play && checkpoints[next].call == call) {
        EXPECT_NEAR(level, checkpoints[next].level, 1e-5f) << in_play << " " << call;
        ++next;
      }
      auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
      ASSERT_EQ(draws.size(), in_play || call <= 87 ? 1u : 0u) << in_play << " " << call;
      if (!draws.empty()) {
        EXPECT_EQ(draws[0].args[3], uint64_t(kGridLineQuads) * 4);
      }
    }
  }
  EXPECT_EQ(next, std::size(checkpoints));
  // Sampler 0 ends unbound and wrapping.
  BackgroundGrid::DrawPass(1, 0);
  auto last = recorder->calls();
  ASSERT_GE(last.size(), 3u);
  EXPECT_EQ(last[last.size() - 1].name, "GraphicsDevice::SetTexture");
  EXPECT_EQ(last[last.size() - 1].args[2], 0u);
  EXPECT_EQ(last[last.size() - 2].name, "GraphicsDevice::SetSamplerAddressV");
  EXPECT_EQ(last[last.size() - 2].args[2], uint64_t(kAddressWrap));
}

TEST_F(GridDrawTest, TheBorderPassDrawsTwoQuadsPerEdge) {
  MakeGrid(false, 64, 36);
  struct Case {
    int32_t segments;
    float edge_tunable;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{4, 1.0f}, Case{4, 1.1f}}) {
    *g_grid_edge_segment_count = c.segments;
    g_grid_edge_tunable->value = c.edge_tunable;
    recorder->Clear();
    BackgroundGrid::DrawSecondPass(0);
    auto begins = recorder->CallsNamed("GraphicsDevice::BeginVertices");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].args[2], uint64_t(c.segments) * 8);
    // The device gives no room for nothing, so the empty block is not closed; the state is restored either way.
    auto draws = recorder->CallsNamed("GraphicsDevice::EndVertices");
    EXPECT_EQ(recorder->calls().back().name, "GraphicsDevice::SetSamplerAddressV");
    if (c.segments == 0) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<float>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), size_t(c.segments) * 8 * 7);
    // The second quad of each edge repeats the first at 1.0 and lies outside it otherwise (the left edge: x < -E).
    bool same = std::equal(v.begin(), v.begin() + 28, v.begin() + 28);
    EXPECT_EQ(same, c.edge_tunable == 1.0f);
    if (!same) {
      EXPECT_LT(v[28], v[0]);
    }
  }
}

TEST_F(GridDrawTest, SegmentQuadsAroundAPointAndBeyondTheArena) {
  MakeGrid(false, 64, 36);
  const float e = *g_arena_extent, b = *g_arena_bounds;
  struct Case {
    const char* name;
    float ax, ay, bx, by, across, t_across;
    float u0, v0;  // texture coordinates of vertex 0
    float x0, y0;  // its position
  };
  const Case cases[] = {
      {"zero length: all on the point", 10.0f, 20.0f, 10.0f, 20.0f, 3.0f, 2.0f, (e + 10.0f) / (2 * e),
       (b - 20.0f) / (2 * b), 10.0f, 20.0f},
      {"beyond the left edge: u 0", -e - 50.0f, 0.0f, -e - 50.0f, 10.0f, 1.0f, 0.0f, 0.0f, 0.5f, -e - 51.0f, 0.0f},
      {"beyond the right edge: u 1", e + 50.0f, 0.0f, e + 50.0f, 10.0f, 1.0f, 0.0f, 1.0f, 0.5f, e + 49.0f, 0.0f},
      {"above the top: v 0", 0.0f, b + 50.0f, 10.0f, b + 50.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, b + 51.0f},
      {"below the bottom: v 1", 0.0f, -b - 50.0f, 10.0f, -b - 50.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, -b - 49.0f},
  };
  for (const Case& c : cases) {
    GridQuadVertex* q = machine.New<std::array<GridQuadVertex, 4>>()->data();
    be<float> a[2] = {c.ax, c.ay}, bb[2] = {c.bx, c.by};
    BackgroundGrid::WriteSegmentQuad(q, a, bb, c.across, 0.0f, c.t_across, 0.0f);
    EXPECT_NEAR(float(q[0].x), c.x0, 1e-3f) << c.name;
    EXPECT_NEAR(float(q[0].y), c.y0, 1e-3f) << c.name;
    EXPECT_NEAR(float(q[0].u), c.u0, 1e-5f) << c.name;
    EXPECT_NEAR(float(q[0].v), c.v0, 1e-5f) << c.name;
    EXPECT_EQ(float(q[0].edge), kBorderEdgeFactor);
    EXPECT_EQ(float(q[1].edge), 1.0f);
    EXPECT_EQ(float(q[2].intensity), 1.0f);
    if (c.ax == c.bx && c.ay == c.by)
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(float(q[i].x), c.ax) << i;
        EXPECT_EQ(float(q[i].y), c.ay) << i;
        EXPECT_EQ(float(q[i].u), c.u0) << i;
      }
  }
}

TEST_F(GridDrawTest, TheTrailPassDrawsThroughTheGridMeshAndStopsWhilePaused) {
  MakeGrid(false, 64, 36);
  *g_particle_sprite_buffers = machine.heap().AllocZeroed(sizeof(ParticleBufferTable));
  *g_frame_buffer_index = 0;
  for (uint32_t w = 0; w < kEffectWorkerCount; ++w) (**g_particle_sprite_buffers)[w] = CreateVertexBuffer(4096);
  (*g_particle_vertex_counts)[0] = 0;
  (*g_particle_vertex_counts)[2] = 5;
  (*g_particle_vertex_counts)[4] = -1;
  Frame();
  recorder->Clear();
  RenderTrailPass();
  auto indexed = recorder->CallsNamed("GraphicsDevice::DrawIndexedVertices");
  ASSERT_EQ(indexed.size(), 1u);
  EXPECT_EQ(indexed[0].args[4], uint64_t(kGridIndexCount));
  // One sprite draw for the one worker that wrote quads.
  auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  size_t sprite_draws = 0;
  for (const auto& d : draws) sprite_draws += d.args[3] == 20u ? 1 : 0;
  EXPECT_EQ(sprite_draws, 1u);
  // The warped old image is resolved first, the mixed new image last.
  auto resolves = recorder->CallsNamed("GraphicsDevice::Resolve");
  ASSERT_GE(resolves.size(), 4u);
  EXPECT_EQ(resolves.front().args[3], uint64_t(g_render_targets->warp_texture));
  EXPECT_EQ(resolves.back().args[3], uint64_t(g_render_targets->trail_texture));

  g_flow_pause_flag->value = 1;
  recorder->Clear();
  RenderTrailPass();
  EXPECT_TRUE(recorder->calls().empty());
  g_flow_pause_flag->value = 0;
}

// The new glow image starts from the arena's faint floor at the grid's line level, so the lattice has light in
// play and the front end's trail image stays black; the warp's clear stays black.
TEST_F(GridDrawTest, TheNewGlowImageStartsFromTheArenaFloorAtTheLineLevel) {
  MakeGrid(false, 64, 36);
  Frame();
  auto floor_at = [&](float level) {
    *g_grid_line_width = level;
    recorder->Clear();
    RenderTrailPass();
    auto clears = recorder->CallsNamed("GraphicsDevice::Clear");
    EXPECT_EQ(clears.size(), 2u);
    if (clears.size() != 2u) return uint32_t(0);
    EXPECT_EQ(clears[0].args[4], 0u) << "the warp's clear";
    return uint32_t(clears[1].args[4]);
  };
  auto channel = [](uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); };
  EXPECT_EQ(floor_at(0.0f), 0u);
  EXPECT_EQ(floor_at(-0.5f), 0u);
  EXPECT_EQ(floor_at(std::nanf("")), 0u);
  const uint32_t full = floor_at(1.0f), half = floor_at(0.5f);
  EXPECT_EQ(floor_at(3.0f), full) << "above 1 the floor stays at its full colour";
  EXPECT_GT(channel(full, 0), 0);
  EXPECT_GT(channel(full, 0), channel(full, 16)) << "a blue floor";
  for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(half, shift), channel(full, shift) / 2.0, 1.0) << shift;
}

// ---- The picture on real GL ----

class GridPictureTest : public GridDrawTest {
 protected:
  static constexpr uint32_t kWidth = 1280, kHeight = 720;

  void SetUp() override {
    MakeGrid(true, float(kWidth), float(kHeight));
    // A white image under the lines, every line class at full level, lines 4 units wide.
    white_ = CreateTexture2D(4, 4, 0x18280086, 0);
    ASSERT_NE(white_, 0u);
    LockedRect* rect = machine.New<LockedRect>();
    ASSERT_GE(GraphicsTexture::LockRect(white_, 0, rect, 0, 0), 0);
    std::memset(vos::GuestToHost<uint8_t>(rect->bits), 0xFF, size_t(int32_t(rect->pitch)) * 4);
    GraphicsTexture::UnlockRect(white_, 0);
    for (auto* level : g_grid_line_level_variables) (*level)->value = 1.0f;
    g_grid_brightness->value = 1.0f;
    g_grid_line_width_scale->value = 2.0f;
    *g_grid_line_width = 1.0f;
  }

  // The line pass of the last grid frame into the back buffer, read back as RGBA floats (row 0 the top).
  std::vector<float> Picture(const char* file) {
    uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    GraphicsDevice::SetRenderTarget(device, 0, back);
    GraphicsDevice::Clear(device, 0, 0, 15, 0, 0.0f, 0, 0);
    BackgroundGrid::DrawPass(1, white_);
    std::vector<float> rgba;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, &rgba, &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    std::vector<float> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
    EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath(file), opaque, w, h));
    return rgba;
  }

  // Where the arena camera puts a point of the grid's plane (depth 0, camera 800 in front of it).
  static std::pair<int, int> Pixel(float x, float y) {
    double ys = 1.0 / std::tan(double(kCameraFovA * kCameraFovB) * 0.5);
    double ndc_x = x * ys / double(kCameraAspect) / -double(kCameraEyeZ);
    double ndc_y = y * ys / -double(kCameraEyeZ);
    return {int(std::floor((ndc_x + 1.0) * 0.5 * kWidth)), int(std::floor((1.0 - ndc_y) * 0.5 * kHeight))};
  }
  static float Level(const std::vector<float>& rgba, int x, int y) {
    const float* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
    return std::max({p[0], p[1], p[2]});
  }
  // The brightest pixel within one of (x, y).
  static float Around(const std::vector<float>& rgba, int x, int y) {
    float m = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) m = std::max(m, Level(rgba, x + dx, y + dy));
    return m;
  }
  static float RestX(int32_t c) { return float(GridPointAt(44, c)->rest_position[0]); }
  static float RestY(int32_t r) { return float(GridPointAt(r, 66)->rest_position[1]); }

  uint32_t white_ = 0;
};

TEST_F(GridPictureTest, RestLinesLieOnTheLatticeAndAPushBendsOnlyItsNeighbourhood) {
  Frame();
  std::vector<float> rest = Picture("grid_rest.png");
  // Vertical lines half-way between two horizontal ones, dark cell centres beside them.
  int lit = 0, dark = 0, samples = 0;
  for (int32_t c = 10; c <= 120; c += 5)
    for (int32_t r = 15; r <= 70; r += 5) {
      float mid_y = 0.5f * (RestY(r) + RestY(r + 1));
      auto [lx, ly] = Pixel(RestX(c), mid_y);
      auto [cx, cy] = Pixel(0.5f * (RestX(c) + RestX(c + 1)), mid_y);
      lit += Around(rest, lx, ly) > 0.3f ? 1 : 0;
      dark += Level(rest, cx, cy) < 0.05f ? 1 : 0;
      ++samples;
    }
  EXPECT_EQ(lit, samples);
  EXPECT_EQ(dark, samples);

  // An explosion's push (a death object's local source) right of the centre, for ten frames.
  const float bx = 250.0f;
  WorldObject* o = machine.New<WorldObject>();
  o->x = bx;
  o->y = 0.0f;
  ListNode* head = &(*g_entity_lists)[12];
  ListNode* node = machine.New<ListNode>();
  node->owner = vos::HostToGuest(o);
  node->next = vos::HostToGuest(head);
  node->prev = vos::HostToGuest(head);
  head->next = vos::HostToGuest(node);
  head->prev = vos::HostToGuest(node);
  for (int i = 0; i < 10; ++i) Frame();
  std::vector<float> bent = Picture("grid_bent.png");
  auto [nx0, ny0] = Pixel(bx - 100.0f, 100.0f);
  auto [nx1, ny1] = Pixel(bx + 100.0f, -100.0f);
  int moved = 0;
  for (int y = ny0; y <= ny1; ++y)
    for (int x = nx0; x <= nx1; ++x) moved += std::fabs(Level(bent, x, y) - Level(rest, x, y)) > 0.3f ? 1 : 0;
  EXPECT_GT(moved, 500);
  auto [fx1, fy] = Pixel(-250.0f, 0.0f);
  int changed_far = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (int x = 0; x <= fx1; ++x) changed_far += std::fabs(Level(bent, x, int(y)) - Level(rest, x, int(y))) > 0.05f;
  EXPECT_EQ(changed_far, 0);
}

}  // namespace
