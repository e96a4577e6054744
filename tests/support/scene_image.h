// A guest machine that draws whole frames on real GL (Mesa's offscreen context) with the authored game records:
// for tests that build a scene, render it, keep its picture under the test output folder and check where it lights.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/gpu_fixture.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {

// A read-back frame: width x height pixels of four floats, row 0 the top.
struct FramePixels {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  const float* At(int x, int y) const { return &rgba[(size_t(y) * width + size_t(x)) * 4]; }
  // The brightest channel in the pixel box [x0, x1) x [y0, y1), clipped to the picture.
  float Brightest(int x0, int y0, int x1, int y1) const;
  // How many pixels of the box have a channel above `threshold`.
  int CountLit(int x0, int y0, int x1, int y1, float threshold) const;
};

class SceneImageTest : public DeviceTest {
 protected:
  void SetUp() override { SetUpScene(); }
  void TearDown() override;
  // The device (width x height back buffer, standard definition), shaders, frame renderer, seeded random numbers,
  // the world's cell tables and the named records of the built game folder.
  void SetUpScene(uint32_t width = 640, uint32_t height = 360, uint32_t seed = 11) {
#ifdef OZU_BINARY_DIR
    SetUpSceneIn(std::filesystem::path(OZU_BINARY_DIR) / "game", width, height, seed);
#endif
  }
  void SetUpSceneIn(const std::filesystem::path& game_folder, uint32_t width, uint32_t height, uint32_t seed);
  // Renders one whole frame into `frame` and writes it, opaque, as `png_name` under the test output folder.
  ::testing::AssertionResult RenderAndCapture(const std::string& png_name);

  FramePixels frame;
  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

}  // namespace ozu::test
