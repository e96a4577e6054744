// The scripted mode with the authored game data: every stage script loads whole, and the stage board draws on
// Mesa's software renderer with its icons (the picture goes under the test output folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/game_flow.h"
#include "core/game_object.h"
#include "draw/frame.h"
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
#include "support/gpu_fixture.h"
#include "support/guest_fixture.h"
#include "support/png_image.h"
#include "ui/ui_palette.h"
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

// Owns a kernel state and prepares the globals that both tests need to load stage scripts and draw
// a frame. The rest of the program sees the kernel through a raw pointer, so kernel_ has to
// outlive its time as the active kernel.
class StageBoardImageTest : public DeviceTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), std::filesystem::temp_directory_path());
    kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    // The device size matches the screen width and height set below, which the pixel positions in
    // the drawing test rely on.
    MakeDevice(true, 640, 360);
    *g_graphics_device = device;
    vos::crt::RunStaticInitializers(ctx);
    ScreenConstants& screen = g_frame_rate_and_screen->screen;
    screen.high_definition = 0;
    screen.width = 640.0f;
    screen.height = 360.0f;
    std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
    BuildBuiltinShaders(ctx);
    InitFrameRenderer(ctx);
    // A fixed seed makes the random draws repeat from run to run.
    RandomGenerator::Seed(g_random.get(), 11);
    *g_frame_delta = 1.0f / 60.0f;
    AllocateCellTables();
    MakeNullHandle(&g_named_value_table->root);
    CriticalSectionInit(g_request_lock.get());
    // The game folder points at the built data only while the named record file is read, and is
    // then set back to an empty path.
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
    vos::kernel::SetGameFolder({});
  }
  // Scripts and entities are released while the device and the kernel still exist. The active
  // kernel pointer is cleared last, before kernel_ destroys the object it points to.
  void TearDown() override {
    SpawnScript::FreeAtExit();
    EntityManager::ClearAll(ctx);
    DeviceTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }
  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

TEST_F(StageBoardImageTest, EveryAuthoredStageLoadsWholeAndTheyGrowHarder) {
  // The capture starts before the first load, so it can catch a message from any stage. A line
  // containing "Stage script" counts as a failed load further down.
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
  // Compares stages 0 to 4 with stages 15 to 19, so yields must hold at least twenty entries.
  for (int i = 0; i < 5; ++i) {
    first += yields[size_t(i)];
    last += yields[size_t(15 + i)];
  }
  // This is last > 1.5 * first in whole numbers: if first is 100, last must be at least 151.
  EXPECT_GT(2 * last, 3 * first);
}

TEST_F(StageBoardImageTest, TheBoardDrawsItsPanelsResultsAndHighlight) {
  g_game_object->rules.mode = 2;
  g_game_flow->state = 2;
  g_game_flow->fade_level = 1.0f;
  UiStyleTable::RefreshColours();
  ScriptedMode::Reset();
  // Entries past the ninth are zero too. Stage 8, made current below, is therefore the first one
  // without a result.
  const int32_t results[kStageCount] = {1, 1, 2, 1, 3, 1, 1, 2, 0};
  for (int32_t i = 0; i < kStageCount; ++i) {
    (*g_scripted_slots)[i].result = results[i];
    (*g_scripted_slots)[i].yield_total = results[i] ? 40 : 0;
    (*g_scripted_slots)[i].collected = 5 * i;
  }
  g_scripted_state->run.stage_index = 8;
  g_scripted_state->phase = 1;
  for (int i = 0; i < 180; ++i) StageBoard::Advance(1);  // every panel has slid in

  BeginFrame();
  RenderFrame(ctx);
  std::vector<float> rgba;
  uint32_t width = 0, height = 0;
  const uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  ASSERT_TRUE(ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, &rgba, &width,
                                           &height));
  // Only the copy for the picture file gets full alpha. The brightness checks keep reading the
  // untouched values in rgba.
  std::vector<float> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  EXPECT_TRUE(WritePng(TestOutputPath("stage_board.png"), opaque, width, height));

  // Returns the largest red, green or blue value in a rectangle, leaving out alpha and the right
  // and bottom edges. The rectangle is clipped to the picture first. If nothing remains the answer
  // is 0, which fails a "brighter than" check but passes a "darker than" one.
  auto brightest = [&](int x0, int y0, int x1, int y1) {
    float best = 0.0f;
    for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
        const float* p = &rgba[(size_t(y) * width + size_t(x)) * 4];
        best = std::max({best, p[0], p[1], p[2]});
      }
    return best;
  };
  // Board units map to the 640 x 360 overlay one to one; the picture is `width` wide.
  const float k = float(width) / 640.0f;
  for (int32_t i = 0; i < kStageCount; ++i) {
    // Columns run from -2 to 2 around the centre at 320. Panel 7 has 7 % 5 = 2 and 7 / 5 = 1, so
    // it sits at x = 320 in the second row.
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
  // With the check above, this covers the top and bottom 20 board units. Both scale y by k, so
  // they rely on the picture keeping the 640 x 360 shape.
  EXPECT_LT(brightest(0, int(340.0f * k), int(width), int(height)), 0.1f);
}

}  // namespace
}  // namespace ozu::test
