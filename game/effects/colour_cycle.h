// The colour field: six points, each owning one palette colour, circle a common centre as the colour phase turns;
// the colour at a place blends the palette by the inverse square distance to each point.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "foundation/matrix.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int kPaletteColours = 6;
// Six points evenly round the circle: the step between them is kColourFieldStepScale x g_colour_field_spacing.
constexpr float kColourFieldStepScale = 1.0f;
constexpr float kColourFieldSpacing = 1.04719755f;  // 2 pi / 6
constexpr float kColourPhaseStart = 0.0f;
// Squared distances below this count as this: a place on a point takes that point's colour, not a NaN.
constexpr float kColourFieldMinDistanceSq = 1e-6f;
// The debug lattice of crosses.
constexpr float kColourGridSpacing = 40.0f;
constexpr float kColourGridArm = 4.0f;
constexpr float kColourGridBrightness = 0.5f;
constexpr float kColourGridLineWidth = 1.0f;

// All six reds, then all six greens, then all six blues.
struct ColourPalette {
  /* 0x00 */ be<float> red[kPaletteColours];
  /* 0x18 */ be<float> green[kPaletteColours];
  /* 0x30 */ be<float> blue[kPaletteColours];
};
static_assert(sizeof(ColourPalette) == 72);

extern vos::GuestGlobal<be<float>> g_colour_phase;
extern vos::GuestGlobal<ColourPalette> g_colour_palette;
extern vos::GuestGlobal<be<float>> g_colour_field_spacing;
extern vos::GuestGlobal<FloatRangeVariable> g_colour_field_radius;
extern vos::GuestGlobal<FloatRangeVariable> g_colour_field_offset;
extern vos::GuestGlobal<FloatRangeVariable> g_colour_phase_rate;
extern vos::GuestGlobal<FlagVariable> g_colour_grid_enabled;

// Once per unpaused frame: the phase grows by rate x frame time.
void AdvanceColourPhase();
// The field colour at `position` (x, y, z, w) with the points turned further by `offset`; returns out.
ColourRecord* CycleColour(ColourRecord* out, const Vector4* position, float offset);
// One palette colour at random (one draw of g_random) with that alpha; returns out.
ColourRecord* RandomPaletteColour(ColourRecord* out, float alpha);
// A lattice of crosses over the arena in the field's colours, into the world batches, while its flag is set.
void DrawColourCycledShape();

}  // namespace ozu
