// The screenshot command: a TGA file of the frame in the user data folder, read back (header and pixels), its
// scale and number settings, the projection offsets it moves and puts back; and the drawing and capture settings
// being registered variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/graphics_startup.h"
#include "front_end/boot_screens.h"
#include "foundation/random.h"
#include "tests/game/render/render_fixture.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "shaders/screenshot.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/recording_backend.h"
#include "vos/kernel/file_io.h"

namespace {

using namespace ozu;
using ozu::test::RenderTest;

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScreenshotTest : public RenderTest {
 protected:
  void Start(bool gl, float width, float height) {
    MakeRenderer(gl, width, height, true);
    RandomGenerator::Seed(g_random.get(), 7);
    folder_ = ozu::test::FreshTestFolder("screenshot");
    vos::kernel::SetUserFolder(folder_);
    g_screenshot_number->value = 0;
    g_screenshot_tiles->value = 1;
    g_projection_offset_x->value = 0.0f;
    g_projection_offset_y->value = 0.0f;
  }
  void TearDown() override {
    vos::kernel::SetUserFolder({});
    fs::remove_all(folder_);
    RenderTest::TearDown();
  }
  fs::path Shot(int number) const {
    char name[32];
    std::snprintf(name, sizeof(name), "screenshot_%04d.tga", number);
    return folder_ / "screenshots" / name;
  }
  static std::vector<uint8_t> Header(uint32_t width, uint32_t height) {
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
            uint8_t(height >> 8), 24, 0x28};
  }
  fs::path folder_;
};

// At scale 1 the file is the presented frame itself: the device's front buffer, byte for byte, in TGA order.
TEST_F(ScreenshotTest, WritesTheFrameAsATgaFileInTheUserFolder) {
  Start(true, 1280, 720);
  g_screen_test_pattern->value = 4;  // the hue grid: bright crosses on black
  SaveScreenshot(ctx);
  g_screen_test_pattern->value = -1;
  std::vector<uint8_t> file = ReadFile(Shot(0));
  ASSERT_EQ(file.size(), kTgaHeaderSize + 3u * 1280 * 720);
  const std::vector<uint8_t> expected_header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0xD0, 0x02, 24, 0x28};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + kTgaHeaderSize), expected_header);

  uint32_t front = vos::gpu::GraphicsDevice::GetFrontBuffer(device);
  ASSERT_NE(front, 0u);
  const auto* t = vos::GuestToHost<vos::gpu::GraphicsTexture>(front);
  const uint8_t* texels = vos::GuestToHost<uint8_t>(t->base_address);
  size_t bright = 0;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{640, 360}, std::pair{1279, 719}, std::pair{100, 650}}) {
    const uint8_t* pixel = &file[kTgaHeaderSize + 3 * (size_t(y) * 1280 + x)];
    const uint8_t* texel = texels + size_t(y) * t->pitch + 4 * x;
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), std::vector<uint8_t>(texel, texel + 3)) << x << ", " << y;
  }
  for (size_t i = kTgaHeaderSize; i < file.size(); ++i) bright += file[i] > 200;
  EXPECT_GT(bright, 100u);  // the grid's crosses are there
  EXPECT_LT(file[kTgaHeaderSize], 16);  // and the top-left corner is dark
  vos::gpu::GraphicsResource::Release(front);

  EXPECT_EQ(g_screenshot_number->value, 1);
  EXPECT_EQ(float(g_projection_offset_x->value), 0.0f);
  EXPECT_EQ(float(g_projection_offset_y->value), 0.0f);
  EXPECT_TRUE(g_screenshot_number->base.flags & 0x04000000u);  // marked changed
}

// The scale is clamped to 1..5 and takes effect at the next capture; every capture draws N x N frames with the
// projection shifted by fractions of a pixel and leaves the offsets at 0 and the number one higher.
TEST_F(ScreenshotTest, TheScaleSettingSizesTheNextCapture) {
  Start(false, 64, 36);
  struct {
    int32_t setting, n;
  } cases[] = {{0, 1}, {-3, 1}, {2, 2}, {3, 3}, {9, 5}};
  int number = 0;
  for (auto c : cases) {
    g_screenshot_tiles->value = c.setting;
    recorder->Clear();
    SaveScreenshot(ctx);
    std::vector<uint8_t> file = ReadFile(Shot(number++));
    ASSERT_EQ(file.size(), kTgaHeaderSize + 3u * 64 * c.n * 36 * c.n) << c.setting;
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + kTgaHeaderSize), Header(64 * c.n, 36 * c.n));
    EXPECT_EQ(recorder->Count("GraphicsDevice::Present"), size_t(c.n * c.n)) << c.setting;
    // The recording device gives no front buffer: those pixels are black, never old memory.
    EXPECT_TRUE(std::all_of(file.begin() + kTgaHeaderSize, file.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(float(g_projection_offset_x->value), 0.0f);
    EXPECT_EQ(float(g_projection_offset_y->value), 0.0f);
    EXPECT_EQ(g_screenshot_number->value, number);
  }
}

// The splash picture that graphics start-up loads reaches the frame through the screen-item queue: the capture of
// a frame shows the picture's emblem ring where the picture has it, and its dark sky.
TEST_F(ScreenshotTest, TheSplashReachesTheFrame) {
  Start(true, 1280, 720);
  vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
  LoadTextureFile(kSplashImageFile.host(), &g_image_textures->splashImage, 1280, 720);
  vos::kernel::SetGameFolder({});
  ASSERT_NE(g_image_textures->splashImage, 0u);
  SplashScreen::Open();  // its picture phase, faded in
  g_splash_state->phase_time = 2.0f;
  g_splash_state->fade = 1.0f;
  SaveScreenshot(ctx);
  g_image_textures->splashImage = 0u;
  std::vector<uint8_t> file = ReadFile(Shot(0));
  ASSERT_EQ(file.size(), kTgaHeaderSize + 3u * 1280 * 720);
  std::vector<float> rgba;
  for (size_t i = kTgaHeaderSize; i < file.size(); i += 3)
    rgba.insert(rgba.end(), {file[i + 2] / 255.0f, file[i + 1] / 255.0f, file[i] / 255.0f, 1.0f});
  EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath("screenshot_splash.png"), rgba, 1280, 720));
  auto pixel = [&](int x, int y) { return &file[kTgaHeaderSize + 3 * (size_t(y) * 1280 + x)]; };
  // The ring's left edge on the emblem's row: cyan (blue and green well above red); the sky above it dark.
  int brightest = 0;
  for (int x = 470; x < 500; ++x) brightest = std::max(brightest, int(pixel(x, 260)[0]));
  EXPECT_GT(brightest, 100);
  EXPECT_LT(int(pixel(100, 60)[0]) + pixel(100, 60)[1] + pixel(100, 60)[2], 120);
}

// A recording device that notes the projection offsets in force at every present.
class OffsetSpy : public vos::gpu::RecordingBackend {
 public:
  void OnCall(const char* call, std::initializer_list<uint64_t> args, std::initializer_list<float> floats) override {
    RecordingBackend::OnCall(call, args, floats);
    if (std::string_view(call) == "GraphicsDevice::Present")
      offsets.push_back({float(g_projection_offset_x->value), float(g_projection_offset_y->value)});
  }
  std::vector<std::pair<float, float>> offsets;
};

// Each sub-frame is drawn with its own offsets: with N = 3 rows and columns are shifted by -1, 0 and +1 thirds of
// a pixel, (index - 1) / (size x 3) x 2 in each direction, the x offset changing fastest.
TEST_F(ScreenshotTest, SubFramesShiftTheProjection) {
  Start(false, 64, 36);
  OffsetSpy* spy = nullptr;
  vos::gpu::ResetGraphicsDevice();
  vos::gpu::SetBackendFactory([&spy] {
    auto backend = std::make_unique<OffsetSpy>();
    spy = backend.get();
    return std::unique_ptr<vos::gpu::GpuBackend>(std::move(backend));
  });
  SetupVideoMode(ctx);  // a new device on the spy
  ASSERT_NE(spy, nullptr);
  g_frame_rate_and_screen->screen.width = 64.0f;
  g_frame_rate_and_screen->screen.height = 36.0f;
  std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
  BuildBuiltinShaders(ctx);
  InitFrameRenderer(ctx);
  g_screenshot_tiles->value = 3;
  SaveScreenshot(ctx);
  auto offset = [](int index, int size) { return ((float(index) - 1.0f) / float(size)) * 2.0f; };
  ASSERT_EQ(spy->offsets.size(), 9u);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(spy->offsets[3 * i + j].first, offset(j, 64 * 3)) << i << ", " << j;
      EXPECT_EQ(spy->offsets[3 * i + j].second, offset(i, 36 * 3)) << i << ", " << j;
    }
  EXPECT_EQ(spy->offsets[4], (std::pair{0.0f, 0.0f}));
  EXPECT_EQ(float(g_projection_offset_x->value), 0.0f);
}

// Every setting of the drawing layer and of the capture is a variable of the registry, found by its name.
TEST_F(ScreenshotTest, SettingsAreRegisteredVariables) {
  Start(false, 64, 36);
  std::vector<std::string> names;
  const RegisteredVariable* head = g_variable_registry.get();
  for (const RegisteredVariable* v = head->next.get(); v && v != head; v = v->next.get())
    if (v->name) names.push_back(vos::GuestToHost<const char>(v->name));
  for (const char* name : {"PresentInterval", "BannerIndex", "ReloadBanners", "Screenshot", "ScreenshotTiles",
                           "ScreenshotNumber", "ProjectionOffsetX", "ProjectionOffsetY", "EffectPoolFactor"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(g_screenshot_command->function, vos::GuestAddressOf<&SaveScreenshot>());
  EXPECT_EQ(g_reload_banners_command->function, vos::GuestAddressOf<&LoadBannerTextures>());
}

}  // namespace
