// The arena's glowing trails: one persistent image that each frame is re-drawn through the background grid's
// mesh (so it follows every bend of the grid), gets this frame's glow sprites and particle sprites added as a
// bloom, and is mixed back into itself. The background layers draw it under the arena.
#pragma once

#include <cstdint>

namespace ozu {

// The trail window: a vertex (x, y) lands at clip (sx x, sy y), the arena's initial half-sizes mapped onto the
// whole target, as the grid mesh's texture coordinates are.
constexpr float kTrailScaleX = 1.0f / 640.0f;
constexpr float kTrailScaleY = 1.0f / 360.0f;

// The arena's own faint glow, the floor of the trail image in play (red, green, blue): the grid lines take their
// light from the trail image, so without it they would show only beside things that glow. It fades in and out
// with the grid's eased line level, so the front end's trail image stays black.
constexpr float kTrailFloorRed = 0.045f;
constexpr float kTrailFloorGreen = 0.08f;
constexpr float kTrailFloorBlue = 0.275f;

// Shader programs of the pass.
constexpr int kProgramTrailMix = 15;
constexpr int kProgramGridWarp = 16;
constexpr int kProgramGlowSprites = 23;

void RenderTrailPass();
// The packed clear colour of the new glow image: the floor at the grid's current line level.
uint32_t TrailFloorColour();
void SetScaledScreenTransform();

}  // namespace ozu
