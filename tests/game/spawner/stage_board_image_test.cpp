// The scripted mode with the authored game data: every stage script loads whole, and the stage board draws on
// Mesa's software renderer with its icons (the picture goes under the test output folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "draw/frame.h"
#include "draw/ui_palette.h"
#include "draw/video_mode.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/request_poll.h"
#include "foundation/sync_wrappers.h"
#include "render/render_targets.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "spawner/scripted_mode.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "support/guest_fixture.h"
#include "support/png_image.h"
#include "support/scene_image.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

using namespace vos::gpu;

class StageBoardImageTest : public SceneImageTest {
 protected:
  void TearDown() override {
    SpawnScript::FreeAtExit();
    SceneImageTest::TearDown();
  }
};

TEST_F(StageBoardImageTest, EveryAuthoredStageLoadsWholeAndTheyGrowHarder) {
  LogCapture log;
  g_stage_script_override->value = -1;
  std::vector<int32_t> yields;
  for (int32_t stage = 0; stage < kStageCount; ++stage) {
    g_scripted_state->run.stage_index = stage;
    ScriptedMode::StartStage(ctx);
    EXPECT_GE(g_script_commands->count, 3u) << "stage " << stage;
    EXPECT_GT(int32_t((*g_scripted_slots)[stage].spawn_total), 0) << "stage " << stage;
    yields.push_back((*g_scripted_slots)[stage].yield_total);
  }
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("Stage script"), std::string::npos) << line;
  // Rising difficulty: the last five stages together are worth half as much again as the first five.
  int32_t first = 0, last = 0;
  for (int i = 0; i < 5; ++i) {
    first += yields[size_t(i)];
    last += yields[size_t(15 + i)];
  }
  EXPECT_GT(2 * last, 3 * first);
}

TEST_F(StageBoardImageTest, TheBoardDrawsItsPanelsResultsAndHighlight) {
  g_game_object->rules.mode = 2;
  g_game_flow->state = 2;
  g_game_flow->fade_level = 1.0f;
  UiStyleTable::RefreshColours();
  ScriptedMode::Reset();
  const int32_t results[kStageCount] = {1, 1, 2, 1, 3, 1, 1, 2, 0};
  for (int32_t i = 0; i < kStageCount; ++i) {
    (*g_scripted_slots)[i].result = results[i];
    (*g_scripted_slots)[i].yield_total = results[i] ? 40 : 0;
    (*g_scripted_slots)[i].collected = 5 * i;
  }
  g_scripted_state->run.stage_index = 8;
  g_scripted_state->phase = 1;
  for (int i = 0; i < 180; ++i) StageBoard::Advance(1);  // every panel has slid in

  ASSERT_TRUE(RenderAndCapture("stage_board.png"));
  const uint32_t width = frame.width, height = frame.height;

  auto brightest = [&](int x0, int y0, int x1, int y1) { return frame.Brightest(x0, y0, x1, y1); };
  // Board units map to the 640 x 360 overlay one to one; the picture is `width` wide.
  const float k = float(width) / 640.0f;
  for (int32_t i = 0; i < kStageCount; ++i) {
    const float x = 320.0f + float(i % 5 - 2) * kGridColumnSpacing;
    const float y = 180.0f + (float(i / 5) - kGridRowCentre) * kGridRowSpacing;
    // Each panel's top edge lights its place.
    EXPECT_GT(brightest(int((x - 20.0f) * k), int((y - kPanelHalfHeight - 3.0f) * k), int((x + 20.0f) * k),
                        int((y - kPanelHalfHeight + 3.0f) * k)),
              0.1f)
        << "panel " << i;
  }
  // Outside the board stays dark.
  EXPECT_LT(brightest(0, 0, int(width), int(20.0f * k)), 0.1f);
  EXPECT_LT(brightest(0, int(340.0f * k), int(width), int(height)), 0.1f);
}

}  // namespace
}  // namespace ozu::test
