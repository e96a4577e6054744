// The layer passes on the recording device: which batches each draws, with which program and blend, and the
// debug guides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/frame.h"
#include "core/world_pass.h"
#include "draw/line_batch.h"
#include "effects/force_hooks.h"
#include "front_end/front_end.h"
#include "entities/entity_lists.h"
#include "render/blend.h"
#include "render/frame_hooks.h"
#include "render/layers.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;

class LayersTest : public RenderTest {
 protected:
  void SetUp() override {
    MakeRenderer(false, 320, 180, false);
    BeginFrame();
  }

  // Batch k holds one closed buffer of one quad whose first x is k, so each draw names its batch.
  void Fill(int k) {
    LineBatch* batch = LineBatchNumber(k);
    LineBatch::BeginImmediate(batch);
    uint32_t at = LineBatch::Alloc(batch, 4);
    for (int v = 0; v < 4; ++v) vos::GuestToHost<GlowVertex>(at)[v].x = float(k);
    LineBatch::Close(batch);
  }

  // "batch program blend" per quad-list draw, the batch read from the first vertex.
  std::vector<std::string> BatchDraws() {
    std::vector<std::string> out;
    uint64_t blend = 0;
    int program = -1;
    for (const RecordedCall& call : recorder->calls()) {
      if (call.name == "GraphicsDevice::SetBlendState") blend = call.args[2];
      if (call.name == "GraphicsDevice::SetPixelShader") program = ProgramOfPixelShader(uint32_t(call.args[1]));
      if (call.name == "GraphicsDevice::DrawVertices" && !call.vertices.empty())
        out.push_back(std::to_string(int(call.vertices[0])) + " " + std::to_string(program) +
                      (blend == kBlendAdditive ? " add" : blend == kBlendMin ? " min" : " other"));
    }
    return out;
  }
};

// The passes the renderer calls up through are there as soon as the game library is: no start-up installs them.
TEST(FrameHooksTest, TheLayersAboveInstallTheirHandlersWhenTheGameLoads) {
  EXPECT_EQ(g_world_pass_hook.Handler(), &DrawWorld);
  EXPECT_EQ(g_collision_circles_hook.Handler(), &DrawCollisionCircles);
  EXPECT_EQ(g_ui_layer_hook.Handler(), &DrawUiLayer);
  EXPECT_NE(g_grid_force_hook.Handler(), nullptr);
  EXPECT_NE(g_particle_force_hook.Handler(), nullptr);
}

TEST_F(LayersTest, ForegroundDrawsTheFilledBatchesInLayerOrder) {
  for (int k : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14}) Fill(k);
  recorder->Clear();
  RenderForegroundLayers();
  EXPECT_EQ(BatchDraws(), (std::vector<std::string>{"11 19 add", "12 22 add", "13 19 add", "14 22 add", "1 19 add",
                                                    "2 22 add", "5 17 min", "5 0 add", "3 0 add", "4 1 add",
                                                    "6 19 add", "7 22 add"}));
  EXPECT_EQ(recorder->Count("GraphicsDevice::Clear"), 1u);
  // The panel fills are blended at high precision.
  std::vector<RecordedCall> precision = recorder->CallsNamed("GraphicsDevice::SetHighPrecisionBlendEnable");
  ASSERT_EQ(precision.size(), 2u);
  EXPECT_EQ(precision[0].args[1], 1u);
  EXPECT_EQ(precision[1].args[1], 0u);

  // Each group behind its switch.
  g_draw_world_layer->value = 0;
  g_draw_effect_layers->value = 0;
  g_draw_ui->value = 0;
  recorder->Clear();
  RenderForegroundLayers();
  EXPECT_EQ(BatchDraws(), (std::vector<std::string>{"13 19 add", "14 22 add"}));
}

TEST_F(LayersTest, BackgroundDrawsTheBackEffectLayerAndLeavesTheUiBatchesForTheForeground) {
  for (int k : {9, 10}) Fill(k);
  recorder->Clear();
  RenderBackgroundLayers(ctx);
  EXPECT_EQ(BatchDraws(), (std::vector<std::string>{"9 19 add", "10 22 add"}));
  // The popups are drawn here and emptied; the UI group leaves batches 3 to 7 closed for the foreground.
  EXPECT_EQ(g_render_settings->line_width_scale, 1.0f);
  for (int k : {3, 4, 5, 6, 7}) {
    EXPECT_EQ(LineBatchNumber(k)->entry_count, 1) << k;
    EXPECT_EQ(LineBatchNumber(k)->entries[0].vertex_count, 0) << k;
  }
  // Popups on, UI off: batches 3 and 4 end empty.
  g_draw_ui->value = 0;
  RenderBackgroundLayers(ctx);
  for (int k : {3, 4}) {
    EXPECT_EQ(LineBatchNumber(k)->entry_count, 0) << k;
    EXPECT_EQ(LineBatchNumber(k)->used, 0) << k;
  }
}

TEST_F(LayersTest, DebugGuidesAreWideScreenLines) {
  g_draw_ui->value = 0;
  g_draw_safe_frame->value = 1;
  g_draw_guide_grid->value = 1;
  recorder->Clear();
  RenderForegroundLayers();
  std::vector<RecordedCall> lines;
  for (const RecordedCall& call : recorder->CallsNamed("GraphicsDevice::EndVertices"))
    if (call.primitive == kPrimitiveLineList) lines.push_back(call);
  ASSERT_EQ(lines.size(), 4u + 10u);
  float w = 320.0f, h = 180.0f;
  // The frame's first edge and the grid's fifth horizontal line lie on the frame's far edge (4s = 1).
  EXPECT_EQ(lines[0].vertices[0], kSafeFrameNear * w);
  EXPECT_EQ(lines[0].vertices[1], kSafeFrameNear * h);
  EXPECT_EQ(lines[0].vertices[8], kSafeFrameFar * w);
  EXPECT_NEAR(lines[4 + 8].vertices[1], kSafeFrameFar * h, 1e-4f);
  for (const RecordedCall& line : lines) {
    EXPECT_EQ(line.vertices[2], 0.0f);
    EXPECT_EQ(line.vertices[4], 1.0f);  // white
  }
  // Additive, program 19 in pixel space, width restored to 1 after each line.
  const RenderState& s = recorder->last_draw_state();
  EXPECT_EQ(s.blend_word, kBlendAdditive);
  EXPECT_FALSE(s.viewport_enable);
  std::vector<RecordedCall> widths = recorder->CallsNamed("GraphicsDevice::SetFloatRenderState");
  ASSERT_EQ(widths.size(), 2u * 14);
  EXPECT_EQ(widths.back().floats.at(0), 1.0f);
}

TEST_F(LayersTest, CollisionCirclesForEveryObjectAndTheBulletsLastStep) {
  // Two objects on list 0: a live bullet (kind 5) and a dead one of another kind.
  ListNode* head = &(*g_entity_lists)[0];
  auto* a = machine.New<WorldObject>();
  auto* b = machine.New<WorldObject>();
  a->kind = 5;
  a->radius = 10.0f;
  a->vx = 60.0f;
  b->flags = 1u;
  b->radius = 5.0f;
  uint32_t head_at = vos::HostToGuest(head);
  uint32_t na = vos::HostToGuest(&a->node_all), nb = vos::HostToGuest(&b->node_all);
  a->node_all.owner = vos::HostToGuest(a);
  b->node_all.owner = vos::HostToGuest(b);
  head->next = na;
  a->node_all.next = nb;
  b->node_all.next = head_at;
  g_draw_collision_circles->value = 1;
  g_draw_ui->value = 0;
  recorder->Clear();
  RenderForegroundLayers();
  std::vector<RecordedCall> draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  ASSERT_EQ(draws.size(), 1u);  // one flush of the immediate batch
  EXPECT_EQ(draws[0].args[3], 3u * 16 * 4);  // three circles of 16 segments
  head->next = head_at;
}

}  // namespace
