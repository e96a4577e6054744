// What the beams and the fuse enemy put into the world batches: beams only from live leaders with partners, in
// a colour that shows the hot end only near full heat; the fuse enemy's inner outline shrinking with its fuse.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "effects/background_grid.h"
#include "enemies_a/fuse_enemy.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/tunables.h"
#include "entities/spatial_cells.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "support/gpu_fixture.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Draws enemies into the line batches on a test device and reads the vertices back from the world
// core batch. Used() tells how much has been written, and CoreRgb() and CoreXY() decode one vertex
// of it. Batches keep growing until Reopen() empties them, so a test either compares the running
// total between draws or reopens before each measurement.
class PairDrawTest : public DeviceTest {
 protected:
  // The static initialisers run first because they set the tunables; the line width assigned at
  // the end would otherwise be overwritten. The device must be stored in its global before the
  // vertex buffer pool is created.
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    AllocateCellTables();
    *g_frame_delta = 1.0f / 60.0f;
    MakeDevice(false);
    *g_graphics_device = device;
    CreateVertexBufferPool();
    Reopen();
    g_glow_line_width->value = 1.0f;
  }
  static void Reopen() {
    EmptyLineBatches();
    for (int k = 0; k < kLineBatchCount; ++k) LineBatch::BeginImmediate(LineBatchNumber(k));
  }
  static int32_t Used() { return LineBatchNumber(kWorldCoreBatch)->used; }
  // The stride is in bytes and is added to the guest address before the conversion to a host
  // pointer. Colour starts at float 4 of a vertex and position at float 0. The index must be below
  // Used(), as nothing here checks it.
  static std::array<float, 3> CoreRgb(int32_t v) {
    const auto* f = vos::GuestToHost<vos::be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base +
                                                     uint32_t(v) * kGlowVertexStride);
    return {f[4], f[5], f[6]};
  }
  static std::array<float, 2> CoreXY(int32_t v) {
    const auto* f = vos::GuestToHost<vos::be<float>>(LineBatchNumber(kWorldCoreBatch)->write_base +
                                                     uint32_t(v) * kGlowVertexStride);
    return {f[0], f[1]};
  }
  template <typename T>
  T* New(float x, float y, uint32_t bytes) {
    auto* e = vos::GuestToHost<T>(vos::GuestNew(bytes));
    const be<float> position[2] = {x, y};
    T::Construct(ctx, e, position);
    return e;
  }
};

TEST_F(PairDrawTest, BeamsComeOnlyFromLiveLeadersWithPartners) {
  auto* a = New<EnemyType15>(0.0f, 0.0f, kEnemyType15Bytes);
  auto* b = New<EnemyType15>(100.0f, 0.0f, kEnemyType15Bytes);
  EnemyType15::DrawAll();
  EXPECT_EQ(Used(), 0) << "lone members";
  a->partner = b;
  b->partner = a;
  EnemyType15::DrawAll();
  EXPECT_EQ(Used(), 0) << "no leader";
  a->is_leader = 1;
  b->base.base.flags |= kFlagDead;
  EnemyType15::DrawAll();
  // The batch is not reopened between these draws, so the total is kept: the later draw with a
  // dead leader must leave it unchanged.
  const int32_t one = Used();
  EXPECT_GT(one, 0) << "a killed partner still anchors the beam";
  a->base.base.flags |= kFlagDead;
  EnemyType15::DrawAll();
  EXPECT_EQ(Used(), one) << "a killed leader draws none";
}

TEST_F(PairDrawTest, AtHalfHeatTheBeamIsAnEighthOfTheWayToTheHotColour) {
  auto* a = New<EnemyType15>(0.0f, 0.0f, kEnemyType15Bytes);
  auto* b = New<EnemyType15>(100.0f, 0.0f, kEnemyType15Bytes);
  a->is_leader = 1;
  a->partner = b;
  b->partner = a;
  a->beam_flash = 0.5f;
  EnemyType15::DrawAll();
  ASSERT_GT(Used(), 0);
  const Vector4Variable& c0 = *g_enemy_type15_tether_colour_cold;
  const Vector4Variable& c1 = *g_enemy_type15_tether_colour_hot;
  const auto rgb = CoreRgb(0);
  for (int i = 0; i < 3; ++i) {
    // The weight is the heat cubed, 0.5 * 0.5 * 0.5 = 0.125, which keeps the beam near the cold
    // colour until the heat is high.
    const float expected = float(c0.value[i]) + 0.125f * (float(c1.value[i]) - float(c0.value[i]));
    // The stored colour is already multiplied by alpha, and alpha is blended between cold and hot
    // with the same weight.
    EXPECT_NEAR(rgb[size_t(i)], expected * (float(c0.value[3]) + 0.125f * (float(c1.value[3]) - float(c0.value[3]))),
                1e-5f)
        << i;
  }
}

TEST_F(PairDrawTest, TheFuseEnemysInnerOutlineShrinksToNothingAsTheFuseBurns) {
  auto* e = New<EnemyType22>(0.0f, 0.0f, kEnemyType22Bytes);
  const float fuse = g_enemy22_fuse->value;
  // The half-width of the inner copy's first segment end, for a burned fraction.
  auto inner_reach = [&](float burned) {
    // Starts from an empty batch, so that half of Used() is exactly one copy of the outline.
    Reopen();
    e->fuse_time = burned * fuse;
    EnemyType22::Draw(e);
    // The outline is drawn twice with equal vertex counts, the inner copy second, so the inner one
    // begins at this index.
    const int32_t per_copy = Used() / 2;
    const auto p0 = CoreXY(per_copy), p1 = CoreXY(per_copy + 1);
    // The two vertices lie on either side of the line, so their mean is the segment's end without
    // the line width.
    return std::fabs((float(p0[0]) + float(p1[0])) * 0.5f);
  };
  EXPECT_NEAR(inner_reach(0.0f), 15.0f * kEnemyType22InnerScale, 1e-3f);
  EXPECT_NEAR(inner_reach(0.5f), 15.0f * kEnemyType22InnerScale * 0.5f, 1e-3f);
  // A fuse burned to twice its length gives 0, not a mirrored outline: without a limit the scale
  // would be 1 - 2 = -1, and the reach would be back at full size.
  EXPECT_NEAR(inner_reach(2.0f), 0.0f, 1e-3f);
  // A fuse tunable of 0 burns out at once instead of dividing by zero.
  g_enemy22_fuse->value = 0.0f;
  // With fuse_time also at 0 this is the 0 / 0 case, and it must count as fully burned.
  EXPECT_NEAR(inner_reach(0.0f), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace ozu::test
