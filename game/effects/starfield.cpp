/*
 * Scatters a fixed set of stars, makes them twinkle and draws them as textured point sprites.
 * Create places the stars and makes the texture and vertex buffers, Update advances the phases and
 * writes positions and colours into the next buffer in turn, and Draw submits the buffer that the
 * shared index names. Create must come before the first Update for there to be stars and buffers
 * to work with.
 */
#include "effects/starfield.h"

#include <cmath>

#include "foundation/random.h"
#include "render/blend.h"
#include "render/camera.h"
#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

VOS_GUEST_GLOBAL(StarTable, g_stars);
VOS_GUEST_GLOBAL(StarBufferTable, g_star_vertex_buffers);
VOS_GUEST_GLOBAL(be<int32_t>, g_star_buffer_index);
VOS_GUEST_GLOBAL(be<uint32_t>, g_star_texture);
VOS_GUEST_GLOBAL(be<float>, g_starfield_fade);

namespace {

// The foundation names the two draw scales by their results: kRandomUnitScale maps a draw onto 0 .. 2 (the
// signed scale here), kRandomFloatScale onto 0 .. 1.
constexpr float kSignedScale = kRandomUnitScale;
constexpr float kFractionScale = kRandomFloatScale;
constexpr uint32_t kDirtySampler0 = 0x80000000;

void InitStarfield() {
  for (Star& s : *g_stars) {
    s.x = 0.0f;
    s.y = 0.0f;
  }
  *g_starfield_fade = kStarFadeStart;
  *g_star_buffer_index = kStarBufferIndexStart;
}

float NextDraw(RandomGenerator* random) { return float(RandomGenerator::Next(random)); }

}  // namespace

VOS_GUEST_FUNCTION(InitStarfield);
VOS_STATIC_INITIALIZER("11.effects.starfield", InitStarfield);

void Starfield::Create(vos::PPCContext& ctx) {
  RandomGenerator* random = g_random.get();
  for (Star& s : *g_stars) {
    // Each star takes four draws in a fixed order: u, v, r and phase. Adding or reordering draws
    // changes the whole field that a given generator state produces.
    float u = std::fma(NextDraw(random), kSignedScale, -1.0f);
    float v = (NextDraw(random) * kSignedScale - 1.0f) * kStarAspect;
    float r = NextDraw(random) * kFractionScale;
    // Cubing crowds the stars towards low depths: r = 0.5 gives 0.125, so about half of them fall
    // below that. The same depth later sets spread, distance, twinkle speed and brightness.
    float depth = r * r * r;
    s.depth = depth;
    s.phase = NextDraw(random) * kFractionScale;
    float spread = (kStarSpreadBase - depth) * kStarSpreadScale;
    s.x = u * spread;
    s.y = v * spread;
    s.z = (kStarDistanceBase - depth) * kStarDistanceScale;
  }
  // A second start-up in one process keeps the texture and buffers of the first instead of leaking them.
  if (*g_star_texture == 0u)
    *g_star_texture = CreateTexture2D(kStarTextureSize, kStarTextureSize, kStarTextureFormat, 0);
  if (*g_star_texture != 0u) {
    vos::GuestLocal<vos::gpu::LockedRect> locked(ctx);
    if (vos::gpu::GraphicsTexture::LockRect(*g_star_texture, 0, locked.get(), 0, 0) >= 0) {
      uint32_t pitch = uint32_t(locked->pitch.get()), bits = locked->bits;
      for (uint32_t row = 0; row < kStarTextureSize; ++row) {
        // Rows are pitch bytes apart, which may be more than the texels take. Three texels are
        // written per row, so the fill fits a texture three texels wide, with one lit texel in the
        // middle.
        auto* texels = vos::GuestToHost<be<uint32_t>>(bits + row * pitch);
        texels[0] = 0u;
        texels[1] = row == 1 ? 0xFFFFFFFFu : 0u;
        texels[2] = 0u;
      }
      vos::gpu::GraphicsTexture::UnlockRect(*g_star_texture, 0);
    }
  }
  for (be<uint32_t>& buffer : *g_star_vertex_buffers)
    if (buffer == 0u) buffer = CreateVertexBuffer(kStarBufferBytes);
}

void Starfield::Update() {
  float f = *g_starfield_fade + kStarFadeStep;
  *g_starfield_fade = f <= 1.0f ? f : 1.0f;
  int32_t index = (int32_t(*g_star_buffer_index) + 1) % int32_t(kStarBufferCount);
  // The remainder of a negative number is negative or 0 in C++, so a negative index is brought
  // back into the table here.
  if (index < 0) index += int32_t(kStarBufferCount);
  *g_star_buffer_index = index;
  // Zoom changes the brightness, not the positions; a camera zoom of 1 leaves it as it is.
  float zoom = float(std::pow(double(1.0f / float(*g_camera_zoom)), kStarZoomExponent));
  uint32_t buffer = (*g_star_vertex_buffers)[size_t(index)];
  uint32_t at = vos::gpu::GraphicsVertexBuffer::Lock(buffer, 0, 0, 0);
  // A buffer that could not be made has no memory to fill (its draw draws nothing); the stars still twinkle on.
  StarVertex* vertex = vos::GuestToHost<StarVertex>(at);
  const float fade = *g_starfield_fade;
  for (Star& s : *g_stars) {
    float depth = s.depth;
    float speed = std::fma(depth, kStarPhaseSpeedDepth, kStarPhaseBias);
    float base = std::fma(depth, kStarBaseDepth, kStarPhaseBias);
    float p = s.phase - speed;
    // The phase counts down and restarts at exactly 1, dropping the overshoot: 0.01 less a speed
    // of 0.02 gives 1, not 0.99.
    s.phase = p >= 0.0f ? p : 1.0f;
    float sine = float(std::sin(double(float(s.phase) * kStarTwinkleFrequency)));
    // The squared sine stays within 0 to 1, so the twinkle term keeps one sign and is added to the
    // star's steady base. Zoom and fade scale the sum.
    float brightness = std::fma(((depth + 1.0f) * sine) * sine, kStarTwinkleGain, base) * zoom * fade;
    if (!vertex) continue;
    vertex->x = s.x;
    vertex->y = s.y;
    vertex->z = s.z;
    vertex->r = brightness * kStarTintRed;
    vertex->g = brightness * kStarTintGreen;
    vertex->b = brightness * kStarTintBlue;
    ++vertex;
  }
  if (vertex) vos::gpu::GraphicsVertexBuffer::Unlock(buffer);
}

void Starfield::Draw() {
  int32_t index = *g_star_buffer_index;
  // The unsigned remainder keeps the lookup inside the table even if the index still holds a start
  // value outside it.
  uint32_t buffer = (*g_star_vertex_buffers)[size_t(uint32_t(index) % kStarBufferCount)];
  if (buffer == 0u) return;  // not made (before start-up, or out of memory): no points to draw
  uint32_t device = GraphicsDeviceHandle();
  SelectShaderProgram(BuiltinProgram(kProgramStars));
  SetBlendAdditive();
  SetCameraTransform();
  GraphicsDevice::SetTexture(device, 0, *g_star_texture, kDirtySampler0);
  GraphicsDevice::SetPointSpriteEnable(device, 1);
  GraphicsDevice::SetPointSize(device, kStarPointSize);
  GraphicsDevice::SetStreamSource(device, 0, buffer, 0, sizeof(StarVertex), 0);
  GraphicsDevice::DrawVertices(device, vos::gpu::kPrimitivePointList, 0, uint32_t(kStarCount));
  // Point sprites and the texture are switched off again so that later draws do not inherit them;
  // the blend mode and point size stay as set here.
  GraphicsDevice::SetPointSpriteEnable(device, 0);
  GraphicsDevice::SetTexture(device, 0, 0, kDirtySampler0);
}

VOS_GUEST_FUNCTION(Starfield::Create);
VOS_GUEST_FUNCTION(Starfield::Update);
VOS_GUEST_FUNCTION(Starfield::Draw);

}  // namespace ozu
