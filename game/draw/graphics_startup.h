// Graphics start-up: the video mode and device, the built-in shader programs, the pictures of the front-end
// screens (image files of the game data) and the computed glow texture of the grid's glow sprites. A picture that
// cannot be loaded is a fatal data error: the game ends in the disc-error loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The texture handles made at start-up, 0 until made; the banners are replaced by every banner load.
struct ImageTextures {
  /* 0x00 */ be<uint32_t> bannerSquare;  // 300 x 300
  /* 0x04 */ be<uint32_t> bannerStrip;   // 1920 x 300, the file chosen by the banner setting
  /* 0x08 */ be<uint32_t> panelImage;    // 800 x 512
  /* 0x0C */ be<uint32_t> splashImage;   // 1280 x 720
  /* 0x10 */ be<uint32_t> squareImage;   // 1024 x 1024
  /* 0x14 */ be<uint32_t> glowTexture;   // 31 x 31, one 8-bit channel
};
static_assert(offsetof(ImageTextures, bannerStrip) == 4);
static_assert(offsetof(ImageTextures, panelImage) == 8);
static_assert(offsetof(ImageTextures, splashImage) == 12);
static_assert(offsetof(ImageTextures, squareImage) == 16);
static_assert(offsetof(ImageTextures, glowTexture) == 20);
static_assert(sizeof(ImageTextures) == 24);

extern vos::GuestGlobal<ImageTextures> g_image_textures;

// Format of every picture texture: 32-bit 8:8:8:8, one level.
constexpr uint32_t kImageTextureFormat = 0x18280186;
constexpr uint32_t kGlowTextureFormat = 0x28000002;
constexpr uint32_t kGlowTextureSize = 31;

// The glow texture's falloff: texel i maps to i x step - 1 (so the middle texel 15 is 0), times the scale, through
// Gaussian2D of the width, times the gain, truncated to a byte.
constexpr float kGlowTextureStep = 1.0f / 15.0f;
constexpr float kGlowTextureScale = 1.0f;
constexpr double kGlowTextureWidth = 0.35;
constexpr float kGlowTextureGain = 230.0f;

// The picture files (texts of the game image); the banner's name takes the banner setting's number.
extern vos::GuestText kSquareImageFile;
extern vos::GuestText kSplashImageFile;
extern vos::GuestText kPanelImageFile;
extern vos::GuestText kBannerSquareFile;
extern vos::GuestText kBannerStripFileFormat;
constexpr uint32_t kFileNameBufferSize = 260;

// Debug command: runs LoadBannerTextures, so a changed banner setting takes effect.
extern vos::GuestGlobal<CallbackVariable> g_reload_banners_command;

void InitGraphics(vos::PPCContext& ctx);
// Releases the banners held (unbinding sampler 0 and waiting for the GPU first), then loads both again.
void LoadBannerTextures(uint32_t unused);
// Loads one picture into `slot` with the pictures' settings; does not return when it cannot.
void LoadTextureFile(const char* name, be<uint32_t>* slot, uint32_t width, uint32_t height);
// Texel byte of the glow texture at offsets (sx, sy), as start-up computes it.
uint8_t GlowTexel(float sx, float sy);

}  // namespace ozu
