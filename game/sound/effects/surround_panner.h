// The surround panners: a mono source placed on the engine's speaker layout, each speaker's gain a blend of an
// equal-power pan between the two speakers around the source's azimuth and the speaker's fixed diffuse gain.
#pragma once

#include <cstdint>

#include "sound/effects/sized_effect.h"

namespace ozu {

// The factor on the elevation before its cosine: the elevation wraps with a period of 2 half-turns.
constexpr float kElevationScale = 3.14159265f;

// An angle in half-turns brought into [-1, 1] by whole turns; -1 and 1 stay as they are.
float WrapHalfTurns(float x);

// The state slot of a panner (13 floats).
struct PannerState {
  be<float> azimuth;  // of the last recompute, before mirroring
  be<float> second;   // the wrapped second angle of the last recompute
  be<float> focus;
  be<float> diffuse_weight;
  be<float> focused_weight;
  be<float> speaker_gains[8];
};
static_assert(sizeof(PannerState) == 52);

void InitPannerState(PannerState* state);

// The state slot of the panners that place each source channel as a point of its own (SizedEffect08: 2 points,
// SizedEffect09: 4): five words per point, then eight speaker gains per point.
struct PointState {
  be<float> azimuth;  // of the last recompute, before mirroring
  be<float> second;   // the wrapped elevation (08) or second angle (09) of the last recompute
  be<float> focus;
  be<float> diffuse_weight;
  be<float> focused_weight;
};
static_assert(sizeof(PointState) == 20);
template <uint32_t Points>
struct PointPannerState {
  PointState points[Points];
  be<float> speaker_gains[Points][8];
};
static_assert(sizeof(PointPannerState<2>) == 104);
static_assert(sizeof(PointPannerState<4>) == 208);

// The starting state: angles -2.0 and 2.0 by turns (outside the wrapped range, so the first update recomputes
// every point), fully focused, every speaker gain 0.
template <uint32_t Points>
void InitPointPannerState(PointPannerState<Points>* state);
// The updates of SizedEffect08 (two points with elevation, rear attenuation and mirroring) and SizedEffect09 (four
// points; outputs whose target carries `TypeAudioPort` have their link fetched again on every update).
void StereoSurroundUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node);
void QuadSurroundUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node);
// The update of SizedEffect03 (`with_elevation`: focus from the elevation, rear attenuation, mirroring) or of
// SizedEffect13 (the sixth column carries operand 4).
void PannerUpdate(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t node, bool with_elevation);

}  // namespace ozu
