/*
 * Brings up the graphics side of the game in one pass and keeps the resulting texture handles in
 * g_image_textures. InitGraphics sets the video mode and builds the shaders, then loads the fixed
 * pictures and the two banners, and last computes the glow texture texel by texel on the CPU. The
 * banner step can also be run later through a debug command, so it first gives up whatever banners
 * are held.
 */
#include "draw/graphics_startup.h"

#include <cmath>
#include <cstdio>

#include "draw/disc_error.h"
#include "draw/video_mode.h"
#include "render/blur.h"
#include "render/render_tunables.h"
#include "shaders/gpu_resources.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/texture_file.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

using vos::gpu::GraphicsDevice;
using vos::gpu::GraphicsResource;
using vos::gpu::GraphicsTexture;

VOS_GUEST_GLOBAL(ImageTextures, g_image_textures);
VOS_GUEST_TEXT(kSquareImageFile, "game:\\images\\square.png");
VOS_GUEST_TEXT(kSplashImageFile, "game:\\images\\splash.png");
VOS_GUEST_TEXT(kPanelImageFile, "game:\\images\\panel.png");
VOS_GUEST_TEXT(kBannerSquareFile, "game:\\images\\banner_square.png");
VOS_GUEST_TEXT(kBannerStripFileFormat, "game:\\images\\banner_%d.png");

OZU_CALLBACK_VARIABLE("04.draw.reload_banners", g_reload_banners_command, "ReloadBanners", LoadBannerTextures, 0);

namespace {

constexpr uint32_t kSampler0 = 0x80000000;

// Shared by every picture load here. It reports failure as a negative result and leaves the
// reaction to the caller.
int32_t CreateFromFile(const char* name, be<uint32_t>* slot, uint32_t width, uint32_t height) {
  return vos::gpu::CreateTextureFromImageFile(*g_graphics_device, name, width, height, 1, 0, kImageTextureFormat, 0,
                                              1, 1, 0, 0, 0, slot);
}

// An empty slot returns at once, which is the case on the first load. Otherwise the order matters:
// the texture is unbound, then the GPU must finish with it, and only then is it released. Clearing
// the slot keeps a second call from releasing the same handle again.
void ReleaseBanner(be<uint32_t>* slot) {
  if (*slot == 0u) return;
  GraphicsDevice::SetTexture(*g_graphics_device, 0, 0, kSampler0);
  GraphicsResource::BlockUntilNotBusy(*slot);
  GraphicsResource::Release(*slot);
  *slot = 0u;
}

void BuildGlowTexture(vos::PPCContext& ctx) {
  ImageTextures* textures = g_image_textures.get();
  textures->glowTexture = CreateTexture2D(kGlowTextureSize, kGlowTextureSize, kGlowTextureFormat, 0);
  if (textures->glowTexture == 0u) return;  // the grid's sprites then draw without it
  vos::GuestLocal<vos::gpu::LockedRect> locked(ctx);
  if (GraphicsTexture::LockRect(textures->glowTexture, 0, locked.get(), 0, 0) < 0) return;
  const uint32_t pitch = uint32_t(locked->pitch.get()), bits = locked->bits;
  for (uint32_t y = 0; y < kGlowTextureSize; ++y) {
    const float sy = std::fma(float(y), kGlowTextureStep, -1.0f) * kGlowTextureScale;
    // Rows are found by the locked pitch, not by the texture's width, because a locked row may be
    // longer than its 31 texels.
    uint8_t* row = vos::GuestToHost(bits + y * pitch);
    for (uint32_t x = 0; x < kGlowTextureSize; ++x) {
      const float sx = std::fma(float(x), kGlowTextureStep, -1.0f) * kGlowTextureScale;
      row[x] = GlowTexel(sx, sy);
    }
  }
  GraphicsTexture::UnlockRect(textures->glowTexture, 0);
}

}  // namespace

uint8_t GlowTexel(float sx, float sy) {
  const float g = float(Gaussian2D(double(sx), double(sy), kGlowTextureWidth));
  // The conversion drops the fraction, so 229.9 becomes 229. The clamp below must come before the
  // narrowing: 300 is held at 255, where a bare cast to a byte would wrap it to 44.
  const int32_t n = vos::GuestFctiwz(double(g * kGlowTextureGain));
  return uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
}

void LoadTextureFile(const char* name, be<uint32_t>* slot, uint32_t width, uint32_t height) {
  if (CreateFromFile(name, slot, width, height) < 0) DiscErrorLoop();
}

void LoadBannerTextures(uint32_t unused) {
  ImageTextures* textures = g_image_textures.get();
  ReleaseBanner(&textures->bannerStrip);
  ReleaseBanner(&textures->bannerSquare);
  char name[kFileNameBufferSize];
  // The setting is read afresh on each call; a value of 3 gives "game:\images\banner_3.png".
  std::snprintf(name, sizeof(name), kBannerStripFileFormat.host(), int32_t(g_banner_index->value));
  if (CreateFromFile(name, &textures->bannerStrip, 1920, 300) < 0) DiscErrorLoop();
  if (CreateFromFile(kBannerSquareFile.host(), &textures->bannerSquare, 300, 300) < 0) DiscErrorLoop();
}

void InitGraphics(vos::PPCContext& ctx) {
  // Must stay first: the texture steps below create their textures on the device in
  // g_graphics_device.
  SetupVideoMode(ctx);
  BuildBuiltinShaders(ctx);
  ImageTextures* textures = g_image_textures.get();
  LoadTextureFile(kSquareImageFile.host(), &textures->squareImage, 1024, 1024);
  LoadTextureFile(kSplashImageFile.host(), &textures->splashImage, 1280, 720);
  LoadTextureFile(kPanelImageFile.host(), &textures->panelImage, 800, 512);
  LoadBannerTextures(0);
  BuildGlowTexture(ctx);
}

VOS_GUEST_FUNCTION(GlowTexel);
VOS_GUEST_FUNCTION(LoadTextureFile);
VOS_GUEST_FUNCTION(LoadBannerTextures);
VOS_GUEST_FUNCTION(InitGraphics);

}  // namespace ozu
