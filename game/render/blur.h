// The glow of an image: each level of a blur chain is the image downsampled (through one or two larger steps on
// level 0) and blurred by a separable 15-tap Gaussian; the combines add the levels back up, each with its weight.
#pragma once

#include <cstdint>

#include "foundation/shared_routines.h"
#include "render/render_targets.h"

namespace ozu {

// Shader programs of these passes.
constexpr int kProgramComposite = 5;
constexpr int kProgramGaussianH = 6;
constexpr int kProgramGaussianV = 7;
constexpr int kProgramDownsample = 9;
constexpr int kProgramDownsampleAlt = 10;
constexpr int kProgramCombine6 = 20;
constexpr int kProgramCombine5 = 21;

// Gaussian2D's shape constants and the combines' exponents e1..e8.
constexpr double kGaussianK1 = 2.0;
constexpr double kGaussianK2 = 6.283185307179586;
constexpr float kCombineExponents[8] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};

void BlurPass(uint32_t source, BlurLevel* level, int32_t exponent_bias, float width, float scale);
void SetGaussianWeights(float width, float scale);
double Gaussian2D(double x, double y, double s);
void CombineBloomLevels(BlurChain* chain, int32_t level_count, int32_t exponent_bias, float a, float b);
void CombineBloomLevels6(int32_t width, int32_t height, uint32_t source, BlurChain* chain, int32_t level_count,
                         float a, float d, float c, float b);
void DrawFullScreenRect(int32_t mode, int32_t width, int32_t height);

// Resolve flags for an exponent bias: (bias AND 63) << 26.
constexpr uint32_t ResolveFlags(int32_t exponent_bias) { return (uint32_t(exponent_bias) & 63u) << 26; }
// Colour target 0 into `texture`, no rectangles, no clear.
void ResolveInto(uint32_t texture, int32_t exponent_bias);

}  // namespace ozu
