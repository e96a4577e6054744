/*
 * Brings up a guest machine that can draw whole frames, then turns what it drew into numbers a
 * test can check. SetUpSceneIn prepares the kernel state, device, shaders and records, and a test
 * then places its scene. RenderAndCapture draws one frame and reads the back buffer into `frame`,
 * which Brightest and CountLit measure. Each capture replaces the last, so a test comparing two
 * must copy the first.
 */
#include "support/scene_image.h"

#include <algorithm>
#include <cstring>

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
#include "state/game_object.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"

namespace ozu::test {

// Starts from 0, so a box wholly outside the picture, or a frame not yet captured, gives 0. Alpha
// is not looked at.
float FramePixels::Brightest(int x0, int y0, int x1, int y1) const {
  float best = 0.0f;
  for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
      const float* p = At(x, y);
      best = std::max({best, p[0], p[1], p[2]});
    }
  return best;
}

int FramePixels::CountLit(int x0, int y0, int x1, int y1, float threshold) const {
  int n = 0;
  // The clipping lets a box overhang the picture: x from -5 to 3 visits columns 0, 1 and 2.
  for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
      const float* p = At(x, y);
      // The comparison adds 1 or 0, and is strict: a pixel exactly at `threshold` is not counted.
      n += std::max({p[0], p[1], p[2]}) > threshold;
    }
  return n;
}

void SceneImageTest::SetUpSceneIn(const std::filesystem::path& game_folder, uint32_t width, uint32_t height,
                                  uint32_t seed) {
  kernel_ = std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), FreshScratchFolder("user"));
  kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
  vos::kernel::SetActiveKernelState(kernel_.get());
  MakeDevice(true, width, height);
  *g_graphics_device = device;
  vos::crt::RunStaticInitializers(ctx);
  ScreenConstants& screen = g_frame_rate_and_screen->screen;
  screen.high_definition = 0;
  screen.width = float(width);
  screen.height = float(height);
  std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
  BuildBuiltinShaders(ctx);
  InitFrameRenderer(ctx);
  // A fixed seed lets a test draw the same random numbers on each run.
  RandomGenerator::Seed(g_random.get(), seed);
  *g_frame_delta = 1.0f / 60.0f;
  AllocateCellTables();
  MakeNullHandle(&g_named_value_table->root);
  CriticalSectionInit(g_request_lock.get());
  // The game folder is set for the record load alone and emptied again after it.
  vos::kernel::SetGameFolder(game_folder);
  LoadNamedRecordFile(ctx, kNamedRecordFileName.host());
  vos::kernel::SetGameFolder({});
}

void SceneImageTest::TearDown() {
  EntityManager::ClearAll(ctx);
  DeviceTest::TearDown();
  // `kernel_` outlives this call, so the active pointer is cleared before its object is destroyed
  // with the fixture.
  vos::kernel::SetActiveKernelState(nullptr);
}

::testing::AssertionResult SceneImageTest::RenderAndCapture(const std::string& png_name) {
  using namespace vos::gpu;
  BeginFrame();
  RenderFrame(ctx);
  const uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  if (!ActiveBackend()->ReadSurface(vos::GuestToHost<GraphicsSurface>(back)->head.host_id, &frame.rgba, &frame.width,
                                    &frame.height))
    return ::testing::AssertionFailure() << "the back buffer could not be read";
  // Alpha is forced to 1 in a copy, so `frame` keeps the values read back.
  std::vector<float> opaque = frame.rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  if (!WritePng(TestOutputPath(png_name), opaque, frame.width, frame.height))
    return ::testing::AssertionFailure() << "could not write " << TestOutputPath(png_name);
  return ::testing::AssertionSuccess();
}

}  // namespace ozu::test
