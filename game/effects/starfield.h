// The starfield behind the arena: 6,000 stars scattered once through a volume that widens with depth; every
// frame worker 0 advances each star's twinkle and writes its point, coloured by depth, twinkle, the camera zoom
// and a global fade-in, into one of three vertex buffers, which the background layer draws as point sprites.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kStarCount = 6000;
constexpr uint32_t kStarBufferCount = 3;
constexpr uint32_t kStarTextureFormat = 0x18280086;  // 32-bit A8R8G8B8 texels, linear layout
constexpr uint32_t kStarTextureSize = 3;
constexpr int kProgramStars = 14;

// Title constants: the scatter, the fade, the twinkle and the colour of a star of brightness 1.
constexpr float kStarAspect = 0.5625f;
constexpr float kStarSpreadBase = 1.2f;
constexpr float kStarSpreadScale = 2500.0f;
constexpr float kStarDistanceBase = 1.1f;
constexpr float kStarDistanceScale = 2000.0f;
constexpr float kStarFadeStep = 1.0f / 64.0f;  // also the menus' fade step
constexpr double kStarZoomExponent = 0.5;
constexpr float kStarPhaseSpeedDepth = 0.01f;
constexpr float kStarPhaseBias = 0.004f;  // also the constant part of the base brightness
constexpr float kStarBaseDepth = 0.15f;
constexpr float kStarTwinkleGain = 0.3f;
constexpr float kStarTwinkleFrequency = 6.28318548f;
constexpr float kStarTintRed = 0.6f;
constexpr float kStarTintGreen = 0.7f;
constexpr float kStarTintBlue = 1.0f;
constexpr float kStarPointSize = 3.0f;
// The image's starting values: the field starts black and fades in.
constexpr float kStarFadeStart = 0.0f;
constexpr int32_t kStarBufferIndexStart = 0;

struct Star {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> depth;  // a random fraction cubed, fixed at start-up
  /* 0x0C */ be<float> phase;  // falls every frame, back to 1.0 below 0
  /* 0x10 */ be<float> z;
};
static_assert(offsetof(Star, depth) == 8);
static_assert(offsetof(Star, phase) == 12);
static_assert(offsetof(Star, z) == 16);
static_assert(sizeof(Star) == 20);

struct StarVertex {
  /* 0x00 */ be<float> x, y, z;
  /* 0x0C */ be<float> r, g, b;
};
static_assert(sizeof(StarVertex) == 24);
constexpr uint32_t kStarBufferBytes = 144000;
static_assert(kStarBufferBytes == kStarCount * sizeof(StarVertex));

using StarTable = std::array<Star, kStarCount>;
using StarBufferTable = std::array<be<uint32_t>, kStarBufferCount>;

extern vos::GuestGlobal<StarTable> g_stars;
extern vos::GuestGlobal<StarBufferTable> g_star_vertex_buffers;
extern vos::GuestGlobal<be<int32_t>> g_star_buffer_index;  // written by the latest update, drawn by the draw
extern vos::GuestGlobal<be<uint32_t>> g_star_texture;
// The front end writes its fade here; the update raises it toward 1.0. (`g_starfield_level` in the screens.)
extern vos::GuestGlobal<be<float>> g_starfield_fade;

struct Starfield {
  // Start-up, after the effect pool: the scatter (four draws of g_random per star), the texture and the buffers.
  static void Create(vos::PPCContext& ctx);
  // Worker 0's last step of the frame.
  static void Update();
  // The first thing of the background layer.
  static void Draw();
};

}  // namespace ozu
