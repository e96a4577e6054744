// Graphics start-up on the built game folder: the pictures, the glow texture, the splash through the screen-item
// queue, the banner reload command, and the disc-error path for a picture that is missing or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "draw/graphics_startup.h"
#include "draw/screen_queues.h"
#include "draw_fixture.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "render/blur.h"
#include "render/render_tunables.h"
#include "support/scratch_folder.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;
using ozu::test::GuestMachine;
using vos::gpu::GraphicsTexture;

namespace fs = std::filesystem;

class GraphicsStartupTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    vos::crt::RunStaticInitializers(ctx);
    vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
  }
  void TearDown() override {
    vos::kernel::SetGameFolder({});
    if (!folder_.empty()) fs::remove_all(folder_);
    DrawTest::TearDown();
  }
  // A copy of the built pictures in a folder of this test's own, as the game folder.
  fs::path CopyGameFolder() {
    folder_ = ozu::test::FreshTestFolder("graphics_startup");
    fs::copy(fs::path(OZU_BINARY_DIR) / "game" / "images", folder_ / "images");
    vos::kernel::SetGameFolder(folder_);
    return folder_ / "images";
  }
  // Start-up in a death test: the disc-error path shows its message from a guest thread of its own.
  void StartWithKernel() {
    vos::kernel::KernelState kernel{nullptr, &machine.memory(), folder_};
    kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    InitGraphics(ctx);
  }
  static const GraphicsTexture* Texture(uint32_t handle) { return vos::GuestToHost<GraphicsTexture>(handle); }
  uint8_t Glow(uint32_t x, uint32_t y) const {
    const GraphicsTexture* t = Texture(g_image_textures->glowTexture);
    return *vos::GuestToHost<uint8_t>(t->base_address + y * t->pitch + x);
  }
  fs::path folder_;
};

TEST_F(GraphicsStartupTest, LoadsThePicturesAndComputesTheGlowTexture) {
  InitGraphics(ctx);
  ASSERT_NE(*g_graphics_device, 0u);
  const ImageTextures& t = *g_image_textures;
  struct {
    uint32_t handle, width, height;
  } expected[] = {{t.squareImage, 1024, 1024}, {t.splashImage, 1280, 720}, {t.panelImage, 800, 512},
                  {t.bannerStrip, 1920, 300},  {t.bannerSquare, 300, 300}};
  for (const auto& e : expected) {
    ASSERT_NE(e.handle, 0u);
    EXPECT_EQ(Texture(e.handle)->width.get(), e.width);
    EXPECT_EQ(Texture(e.handle)->height.get(), e.height);
    EXPECT_EQ(Texture(e.handle)->format.get(), kImageTextureFormat);
  }
  // Requested in the order square, splash, panel, then the banners: the heap hands out rising addresses.
  EXPECT_LT(t.squareImage, t.splashImage);
  EXPECT_LT(t.splashImage, t.panelImage);
  EXPECT_LT(t.panelImage, t.bannerStrip);

  ASSERT_NE(t.glowTexture, 0u);
  EXPECT_EQ(Texture(t.glowTexture)->format.get(), kGlowTextureFormat);
  EXPECT_EQ(Texture(t.glowTexture)->width.get(), kGlowTextureSize);
  for (uint32_t y = 0; y < kGlowTextureSize; ++y)
    for (uint32_t x = 0; x < kGlowTextureSize; ++x) {
      EXPECT_EQ(Glow(x, y), Glow(y, x)) << x << ", " << y;
      EXPECT_EQ(Glow(x, y), Glow(30 - x, y)) << x << ", " << y;
    }
  EXPECT_EQ(Glow(15, 15), 255);  // clamped: the falloff times the gain passes 255 in the middle
  EXPECT_EQ(Glow(0, 0), 0);
  for (uint32_t x = 0; x < 15; ++x) EXPECT_LE(Glow(x, 15), Glow(x + 1, 15)) << x;
  // Truncation toward zero, and the clamps at both ends.
  EXPECT_EQ(GlowTexel(0.0f, 0.0f), 255);
  EXPECT_EQ(GlowTexel(100.0f, 0.0f), 0);
  const float g = float(Gaussian2D(1.0, 0.0, kGlowTextureWidth));
  EXPECT_EQ(GlowTexel(1.0f, 0.0f), uint8_t(g * kGlowTextureGain));
}

TEST_F(GraphicsStartupTest, TheSplashIsShownThroughTheScreenItemQueue) {
  InitGraphics(ctx);
  SplashScreen::Open();
  g_splash_state->phase_time = 1.0f;
  g_splash_state->fade = 1.0f;
  ScreenItemQueue::Clear();
  DrawUiLayer(ctx);
  ASSERT_EQ(*g_screen_item_count, 1);
  const ScreenItem& item = (*g_screen_items)[0];
  EXPECT_EQ(item.texture.get(), g_image_textures->splashImage.get());
  EXPECT_EQ(item.pass_flag, 1);
  EXPECT_EQ(float(item.w), 640.0f);
  EXPECT_EQ(float(item.h), 360.0f);
  recorder->Clear();
  ScreenItemQueue::DrawPassB();
  auto textures = recorder->CallsNamed("GraphicsDevice::SetTexture");
  ASSERT_GE(textures.size(), 2u);
  EXPECT_EQ(textures[0].args[2], g_image_textures->splashImage.get());
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::EndVertices").size(), 1u);
}

// The reload command releases the banners held (after unbinding sampler 0) and loads the file of the current
// banner setting.
TEST_F(GraphicsStartupTest, TheReloadCommandLoadsTheBannerOfTheSetting) {
  InitGraphics(ctx);
  const uint32_t strip = g_image_textures->bannerStrip, square = g_image_textures->bannerSquare;
  auto texels = [&] {
    const GraphicsTexture* t = Texture(g_image_textures->bannerStrip);
    const uint8_t* p = vos::GuestToHost<uint8_t>(t->base_address);
    return std::vector<uint8_t>(p, p + t->pitch * t->height);
  };
  const std::vector<uint8_t> before = texels();
  g_banner_index->value = 1;
  recorder->Clear();
  const CallbackVariable& command = *g_reload_banners_command;
  ASSERT_EQ(command.function, vos::GuestAddressOf<&LoadBannerTextures>());
  vos::CallGuest(ctx, command.function, uint32_t(command.parameter));
  auto released = recorder->CallsNamed("GraphicsResource::Release");
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[0].args[0], strip);
  EXPECT_EQ(released[1].args[0], square);
  const auto& calls = recorder->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, "GraphicsDevice::SetTexture");
  EXPECT_EQ(calls[0].args[2], 0u);
  ASSERT_NE(g_image_textures->bannerStrip, 0u);
  EXPECT_NE(texels(), before);  // banner 1 is another picture
}

TEST_F(GraphicsStartupTest, AMissingPictureEndsInTheDiscErrorPathNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the disc-error path starts a thread
  fs::path images = CopyGameFolder();
  fs::remove(images / "splash.png");
  EXPECT_EXIT(StartWithKernel(), ::testing::ExitedWithCode(1), "images.splash\\.png cannot be opened");
}

TEST_F(GraphicsStartupTest, ADamagedPictureEndsInTheDiscErrorPathNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the disc-error path starts a thread
  fs::path images = CopyGameFolder();
  fs::resize_file(images / "panel.png", fs::file_size(images / "panel.png") / 2);
  EXPECT_EXIT(StartWithKernel(), ::testing::ExitedWithCode(1), "images.panel\\.png cannot be read");
}

TEST_F(GraphicsStartupTest, ABannerSettingWithoutAFileEndsInTheDiscErrorPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the disc-error path starts a thread
  CopyGameFolder();
  g_banner_index->value = 7;
  EXPECT_EXIT(StartWithKernel(), ::testing::ExitedWithCode(1), "images.banner_7\\.png cannot be opened");
}

}  // namespace
