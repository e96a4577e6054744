// The blast's rings as the world batches receive them: 128 segments of four rings, in segment-major order, the
// rings spaced and capped at the maximum radius, in the colour of the variant.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "effects/background_grid.h"
#include "enemies_b/tunables.h"
#include "entities/blast.h"
#include "entities/spatial_cells.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "support/gpu_fixture.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Draws a blast straight into the line batches and reads the vertices back from guest memory, so
// no frame has to be presented. The fixture sets up the cell tables, device and vertex pool, then
// opens the batches; each test builds a blast, calls its draw method once and inspects the world
// core batch. Positions and colours are read by vertex index, which works only while the batch
// holds nothing but that one blast.
class BlastDrawTest : public DeviceTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    AllocateCellTables();
    *g_frame_delta = 1.0f / 60.0f;
    MakeDevice(false);
    *g_graphics_device = device;
    CreateVertexBufferPool();
    EmptyLineBatches();
    g_glow_line_width->value = 1.0f;
    for (int k = 0; k < kLineBatchCount; ++k) LineBatch::BeginImmediate(LineBatchNumber(k));
  }

  // The (x, y) of vertex v of the core batch.
  static std::array<float, 2> CoreXY(int32_t v) {
    const auto* f = vos::GuestToHost<vos::be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base +
                                                     uint32_t(v) * kGlowVertexStride);
    return {f[0], f[1]};
  }
  // The colour sits in floats 4 to 6 of the same vertex whose position is in floats 0 and 1.
  static std::array<float, 3> CoreRgb(int32_t v) {
    const auto* f = vos::GuestToHost<vos::be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base +
                                                     uint32_t(v) * kGlowVertexStride);
    return {f[4], f[5], f[6]};
  }

  // The constructor derives its first radius from the growth rate and frame delta, here 1/60, so
  // the wanted radius is written over it afterwards.
  Blast* NewBlast(int32_t variant, float max_radius, float radius) {
    auto* blast = vos::GuestToHost<Blast>(vos::GuestNew(kBlastBytes));
    const be<float> position[2] = {100.0f, 50.0f};
    Blast::Construct(ctx, blast, position, nullptr, variant, max_radius, 1.0f);
    blast->current_radius = radius;
    return blast;
  }
};

TEST_F(BlastDrawTest, FourRingsOf128SegmentsCappedAtTheMaximum) {
  Blast* blast = NewBlast(kBlastBomb, 110.0f, 100.0f);
  Blast::DrawCustom(blast);
  // 128 segments x 4 rings x 4 corners = 2048 vertices. Asserted, because the reads below index up
  // to the last of them.
  ASSERT_EQ(LineBatchNumber(kWorldCoreBatch)->used, 512 * 4);
  const float step = kBlastAngleStep * kBlastFullTurn;
  // Rings 2 and 3 would pass the maximum of 110, so both collapse onto it.
  const float radii[4] = {100.0f, 100.0f * (1.0f + kBlastRingSpacing), 110.0f, 110.0f};
  for (int32_t i : {0, 31, 127}) {
    for (int32_t j = 0; j < 4; ++j) {
      SCOPED_TRACE("segment " + std::to_string(i) + " ring " + std::to_string(j));
      // Segment 31, ring 2 starts at (31 * 4 + 2) * 4 = 504.
      const int32_t v = (i * 4 + j) * 4;  // a core quad: two corners at each end
      const auto a0 = CoreXY(v), a1 = CoreXY(v + 1), b0 = CoreXY(v + 2), b1 = CoreXY(v + 3);
      const float t0 = float(i) * step, t1 = float(i + 1) * step;
      // The midpoint of the two corners at one end cancels the line's width and leaves the point
      // on the ring.
      EXPECT_NEAR((a0[0] + a1[0]) * 0.5f, 100.0f + radii[j] * std::cos(t0), 1e-3f);
      EXPECT_NEAR((a0[1] + a1[1]) * 0.5f, 50.0f + radii[j] * std::sin(t0), 1e-3f);
      EXPECT_NEAR((b0[0] + b1[0]) * 0.5f, 100.0f + radii[j] * std::cos(t1), 1e-3f);
      EXPECT_NEAR((b0[1] + b1[1]) * 0.5f, 50.0f + radii[j] * std::sin(t1), 1e-3f);
    }
  }
  // The last segment closes each ring where the first began.
  const auto f0 = CoreXY(0), f1 = CoreXY(1), l0 = CoreXY((127 * 4) * 4 + 2), l1 = CoreXY((127 * 4) * 4 + 3);
  EXPECT_NEAR((f0[0] + f1[0]) * 0.5f, (l0[0] + l1[0]) * 0.5f, 1e-3f);
  EXPECT_NEAR((f0[1] + f1[1]) * 0.5f, (l0[1] + l1[1]) * 0.5f, 1e-3f);
}

TEST_F(BlastDrawTest, TheBombHasItsColourAndEveryOtherVariantTheEnemyColour) {
  // 5 is none of the named variants and covers the fallback colour.
  for (int32_t variant : {int32_t(kBlastBomb), int32_t(kBlastTether), int32_t(kBlastVortex), 5}) {
    // Emptied on each pass, so that vertex 0 belongs to this variant's blast.
    EmptyLineBatches();
    for (int k = 0; k < kLineBatchCount; ++k) LineBatch::BeginImmediate(LineBatchNumber(k));
    Blast::DrawCustom(NewBlast(variant, 50.0f, 20.0f));
    const Vector4Variable& tint = variant == kBlastBomb ? *g_bomb_blast_colour : *g_enemy_blast_colour;
    const auto rgb = CoreRgb(0);
    for (int c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(rgb[c], float(tint.value[c]) * float(tint.value[3])) << "variant " << variant;
  }
  // Were the two reds equal, the loop could pass with the colours swapped in that channel.
  EXPECT_NE(float(g_bomb_blast_colour->value[0]), float(g_enemy_blast_colour->value[0]));
}

}  // namespace
}  // namespace ozu::test
