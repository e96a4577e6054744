// Screen test patterns: lines and text whose colours step through intensities far above 1 and through six hues,
// drawn instead of the game while `g_screen_test_pattern` is 0 to 7; the bloom and composite run on them.
#pragma once

#include <cstdint>

#include "foundation/random.h"
#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Title constants of the patterns, for a 1280 x 720 main surface.
constexpr float kPatternLineWidth = 2.0f;  // W
constexpr float kPatternLow = 0.1f;        // L: the low component of the hues
constexpr float kPatternGa = 110.0f;       // first row and column offset, and the row pitch of patterns 4 and 5
constexpr float kPatternGb = 140.0f;       // cell end and the row pitch of pattern 0
constexpr float kPatternGc = 160.0f;       // end of the first ramp of pattern 5
constexpr float kPatternPx = 140.0f;       // column pitch
constexpr float kPatternRampStart[2] = {100.0f, 360.0f};  // pattern 1
constexpr float kPatternRampEnd[2] = {1180.0f, 360.0f};
constexpr float kPatternLineEnd[2] = {1280.0f, 720.0f};   // pattern 2
constexpr float kPatternLineColour[3] = {4.0f, 2.0f, 1.0f};
constexpr float kPatternRandomColour[3] = {0.25f, 0.5f, 1.0f};  // pattern 3
constexpr float kPatternGreyEnd = 610.0f;  // Ye
constexpr float kPatternTextX = 320.0f;    // Tx, in the overlay's 640 x 360 space
constexpr float kPatternTextY = 8.0f;      // Ty: first row and the glyph height scale
constexpr float kPatternTextStep = 9.5f;   // Tdy
constexpr float kPatternTextScale = 8.0f;  // Ts
constexpr const char kPatternText[] = "TEST PATTERN 0123456789";
constexpr int kPatternRandomLines = 500;

// The hues H0..H6 (H6 = H0).
struct Hue {
  float r, g, b;
};
constexpr Hue kPatternHues[7] = {{1.0f, kPatternLow, kPatternLow}, {1.0f, 1.0f, kPatternLow},
                                 {kPatternLow, 1.0f, kPatternLow}, {kPatternLow, 1.0f, 1.0f},
                                 {kPatternLow, kPatternLow, 1.0f}, {1.0f, kPatternLow, 1.0f},
                                 {1.0f, kPatternLow, kPatternLow}};

void DrawScreenTestPattern(vos::PPCContext& ctx);
void DrawScreenLineFixed(const be<float>* a, const be<float>* b, const be<float>* colour, uint8_t additive);
void DrawScreenLineGradient(const be<float>* a, const be<float>* b, const be<float>* colour_a,
                            const be<float>* colour_b, uint8_t additive);
// A random point of [0, scale) x [0, scale); y is drawn first.
void RandomPoint2D(be<float>* out, RandomGenerator* generator, float scale);

}  // namespace ozu
