/*
 * Builds and combines the levels of a glow by drawing full-screen rectangles. Each step draws into
 * a surface and then resolves it into a texture, which the next step samples; this is how a pass
 * can read the previous result while overwriting the same surface. BlurPass prepares one level,
 * and the combines then weight the finished levels together, so it must have run for each level
 * they read. Sampler, blend and shader constant state lives on the device and is set anew by the
 * passes that depend on it.
 */
#include "render/blur.h"

#include <cmath>

#include "render/blend.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace vos::gpu;

namespace {

uint32_t Device() { return GraphicsDeviceHandle(); }

// Samples beyond the edge read as zero, so light does not wrap in from the opposite side.
// DrawFullScreenRect does this for sampler 0 alone; the combines call it for the others.
void ClampToBlackBorder(uint32_t sampler) {
  GraphicsDevice::SetSamplerAddressU(Device(), sampler, kAddressBorder);
  GraphicsDevice::SetSamplerAddressV(Device(), sampler, kAddressBorder);
  GraphicsDevice::SetSamplerBorderColor(Device(), sampler, 0);
}

void Downsample(uint32_t source, const TargetPair& pair) {
  GraphicsDevice::SetRenderTarget(Device(), 0, pair.surface);
  SelectShaderProgram(BuiltinProgram(g_alt_downsample->value != 0 ? kProgramDownsampleAlt : kProgramDownsample));
  GraphicsDevice::SetTexture(Device(), 0, source, 0);
  DrawFullScreenRect(0, pair.width, pair.height);
  ResolveInto(pair.texture, kResolveExponentBias);
}

// 1 / b^e with the power and the quotient each taken to single precision.
float InversePower(float b, float e) { return 1.0f / PowF(b, e); }

// Eight floats fill two four-component shader constants, starting at register 0.
void UploadPixelConstants(const float (&values)[8]) {
  be<float> data[8];
  for (int i = 0; i < 8; ++i) data[i] = values[i];
  GraphicsDevice::SetPixelShaderConstantF(Device(), 0, data, 2);
}

}  // namespace

void ResolveInto(uint32_t texture, int32_t exponent_bias) {
  // The bias is stored in six bits: -1 becomes 63, which gives the flags 0xFC000000.
  GraphicsDevice::Resolve(Device(), ResolveFlags(exponent_bias), 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
}

// The divisor is that of a one-dimensional Gaussian, so with y = 0 this is the normal density: x =
// 0 and s = 1 give about 0.399. s must not be zero, since both divisors contain its square.
double Gaussian2D(double x, double y, double s) {
  double r2 = std::fma(x, x, y * y);
  return std::exp(-r2 / (kGaussianK1 * (s * s))) / std::sqrt(kGaussianK2 * (s * s));
}

void SetGaussianWeights(float width, float scale) {
  double sum = 0.0;
  // The sum covers all 15 taps but only the centre and one side are uploaded, the other side being
  // equal. Dividing by it makes w0 + 2 * (w1 + ... + w7) equal scale for whatever width is used.
  for (int i = -7; i <= 7; ++i) sum += Gaussian2D(double(i), 0.0, double(width));
  float w[8];
  for (int i = 0; i < 8; ++i) w[i] = float(Gaussian2D(double(i), 0.0, double(width)) * (double(scale) / sum));
  UploadPixelConstants(w);
}

void DrawFullScreenRect(int32_t mode, int32_t width, int32_t height) {
  uint32_t device = Device();
  // With the viewport transform off, the corners are given in pixels. It stays off afterwards;
  // SetCameraTransform turns it on again.
  GraphicsDevice::SetViewportEnable(device, 0);
  GraphicsDevice::SetPixelCenterMode(device, 1);
  uint32_t filter = mode == 0 ? kFilterLinear : kFilterPoint;
  GraphicsDevice::SetSamplerMagFilter(device, 0, filter);
  GraphicsDevice::SetSamplerMinFilter(device, 0, filter);
  ClampToBlackBorder(0);
  uint32_t at = GraphicsDevice::BeginVertices(device, kPrimitiveRectList, 3, 16);
  if (at != 0) {
    float w = float(width), h = float(height);
    // Each vertex is x, y, u, v. A rectangle list needs three corners, and the hardware derives
    // the fourth.
    const float corners[12] = {0.0f, 0.0f, 0.0f, 0.0f, w, 0.0f, 1.0f, 0.0f, w, h, 1.0f, 1.0f};
    auto* out = vos::GuestToHost<be<float>>(at);
    for (int i = 0; i < 12; ++i) out[i] = corners[i];
    GraphicsDevice::EndVertices(device);
  }
  // Runs even when no vertices were obtained, so sampler 0 always ends with linear filtering and
  // wrapping.
  if (mode != 0) {
    GraphicsDevice::SetSamplerMagFilter(device, 0, kFilterLinear);
    GraphicsDevice::SetSamplerMinFilter(device, 0, kFilterLinear);
  }
  GraphicsDevice::SetSamplerAddressU(device, 0, kAddressWrap);
  GraphicsDevice::SetSamplerAddressV(device, 0, kAddressWrap);
}

void BlurPass(uint32_t source, BlurLevel* level, int32_t exponent_bias, float width, float scale) {
  SetBlendOpaque();
  // source moves along to the last texture written, so a level with both steps goes through
  // half_step, then pre_step, then blur.
  if (level->has_half_step) {
    Downsample(source, level->half_step);
    source = level->half_step.texture;
  }
  if (level->has_pre_step) {
    Downsample(source, level->pre_step);
    source = level->pre_step.texture;
  }
  Downsample(source, level->blur);
  // Both Gaussian passes overwrite the surface whose resolved copy they read.
  for (int program : {kProgramGaussianH, kProgramGaussianV}) {
    SelectShaderProgram(BuiltinProgram(program));
    // The weights add up to scale in both passes, so the total gain is its square: a scale of 1.5
    // brightens by 2.25. The exponent bias is likewise applied at both resolves.
    SetGaussianWeights(width, scale);
    GraphicsDevice::SetTexture(Device(), 0, level->blur.texture, 0);
    DrawFullScreenRect(1, level->blur.width, level->blur.height);
    ResolveInto(level->blur.texture, exponent_bias);
  }
}

void CombineBloomLevels(BlurChain* chain, int32_t level_count, int32_t exponent_bias, float a, float b) {
  const TargetPair& target = chain->levels[0].blur;
  GraphicsDevice::SetRenderTarget(Device(), 0, target.surface);
  // With any other count nothing is drawn, and only the resolve of level 0 takes place.
  if (level_count == kBlurLevels) {
    SetBlendOpaque();
    SelectShaderProgram(BuiltinProgram(kProgramCombine5));
    const float* e = kCombineExponents;
    float u[5];
    for (int k = 0; k < 5; ++k) u[k] = InversePower(b, e[k]);
    // The weights are 1 / (b^k * a^n) with k from 1 to 5 and n = 2, 4, 6, 7, 8. For a = 2 and b =
    // 1 they are 1/4, 1/16, 1/64, 1/128 and 1/256.
    float w1 = u[0] / PowF(a, e[1]);
    float w2 = u[1] / PowF(a, e[3]);
    float w3 = u[2] / PowF(a, e[5]);
    float w4 = u[3] / PowF(a, e[6]);
    float w5 = u[4] / PowF(a, e[7]);
    UploadPixelConstants({w1, w2, w3, 0.0f, w4, w5, 0.0f, 0.0f});
    for (uint32_t i = 0; i < uint32_t(kBlurLevels); ++i) {
      GraphicsDevice::SetTexture(Device(), i, chain->levels[i].blur.texture, 0);
      GraphicsDevice::SetSamplerMagFilter(Device(), i, kFilterLinear);
      GraphicsDevice::SetSamplerMinFilter(Device(), i, kFilterLinear);
      ClampToBlackBorder(i);
    }
    DrawFullScreenRect(1, target.width, target.height);
  }
  ResolveInto(target.texture, exponent_bias);
}

// Unlike CombineBloomLevels, this neither sets a render target nor resolves: the caller must have
// bound the target and must resolve it if a texture is needed.
void CombineBloomLevels6(int32_t width, int32_t height, uint32_t source, BlurChain* chain, int32_t level_count,
                         float a, float d, float c, float b) {
  if (level_count != kBlurLevels) return;
  SetBlendOpaque();
  SelectShaderProgram(BuiltinProgram(kProgramCombine6));
  const float* e = kCombineExponents;
  float u[5];
  for (int k = 0; k < 5; ++k) u[k] = InversePower(b, e[k]);
  auto term = [&](float uk, float ek) { return ((a * uk) * d) / PowF(c, ek); };
  // The source image's weight a comes first and also multiplies each level's weight, so it scales
  // the whole result.
  UploadPixelConstants({a, term(u[0], e[1]), term(u[1], e[3]), 0.0f, term(u[2], e[5]), term(u[3], e[6]),
                        term(u[4], e[7]), 0.0f});
  GraphicsDevice::SetTexture(Device(), 0, source, 0);
  for (uint32_t i = 0; i < uint32_t(kBlurLevels); ++i) {
    // Sampler 0 holds the source image, so level i goes to sampler i + 1.
    GraphicsDevice::SetTexture(Device(), i + 1, chain->levels[i].blur.texture, 0);
    GraphicsDevice::SetSamplerMagFilter(Device(), i + 1, kFilterLinear);
    GraphicsDevice::SetSamplerMinFilter(Device(), i + 1, kFilterLinear);
    ClampToBlackBorder(i + 1);
  }
  DrawFullScreenRect(1, width, height);
}

VOS_GUEST_FUNCTION(BlurPass);
VOS_GUEST_FUNCTION(SetGaussianWeights);
VOS_GUEST_FUNCTION(Gaussian2D);
VOS_GUEST_FUNCTION(CombineBloomLevels);
VOS_GUEST_FUNCTION(CombineBloomLevels6);
VOS_GUEST_FUNCTION(DrawFullScreenRect);

}  // namespace ozu
