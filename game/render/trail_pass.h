// The arena's glowing trails: one persistent image that each frame is re-drawn through the background grid's
// mesh (so it follows every bend of the grid), gets this frame's glow sprites and particle sprites added as a
// bloom, and is mixed back into itself. The background layers draw it under the arena.
#pragma once

namespace ozu {

// The trail window: a vertex (x, y) lands at clip (sx x, sy y), the arena's initial half-sizes mapped onto the
// whole target, as the grid mesh's texture coordinates are.
constexpr float kTrailScaleX = 1.0f / 640.0f;
constexpr float kTrailScaleY = 1.0f / 360.0f;

// Shader programs of the pass.
constexpr int kProgramTrailMix = 15;
constexpr int kProgramGridWarp = 16;
constexpr int kProgramGlowSprites = 23;

void RenderTrailPass();
void SetScaledScreenTransform();

}  // namespace ozu
