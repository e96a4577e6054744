// Spawn patterns: one request of a director, a script or a debug command (a type, a place, a shape) turned into a
// series of factory calls in a fixed order. Stateless; they ignore what the factory returns, so a refused or
// failed creation leaves a gap.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Side index of the lines: 0 the -y side, 1 +y, 2 -x, 3 +x. Every creation passes force 0 except the side line,
// which passes its own force byte.
void SpawnLine(vos::PPCContext& ctx, int32_t type, const be<float>* start, const be<float>* end, int32_t count);
void SpawnLineAlongSide(vos::PPCContext& ctx, int32_t type, int32_t side, uint8_t force);
void SpawnRowsAlongSide(vos::PPCContext& ctx, int32_t type, int32_t index, uint8_t layout);
void SpawnAtCorner(vos::PPCContext& ctx, int32_t type, int32_t corner);
void SpawnAtAllCorners(vos::PPCContext& ctx, int32_t type);
void SpawnAtNearestCorner(vos::PPCContext& ctx, int32_t type);
void SpawnRingAt(vos::PPCContext& ctx, int32_t type, int32_t count, const be<float>* centre, float radius,
                 float start);
void SpawnRingAroundEarliestPlayer(vos::PPCContext& ctx, int32_t type, int32_t count, float radius);
void SpawnFacingRows(vos::PPCContext& ctx, int32_t type, int32_t count, const be<float>* centre, float heading,
                     float start, float spacing);
void SpawnAwayFromPlayers(vos::PPCContext& ctx, int32_t type, float distance);
void SpawnAwayFromPlayersBetween(vos::PPCContext& ctx, int32_t type, float min, float max);
void SpawnClusterAt(vos::PPCContext& ctx, int32_t type, const be<float>* centre, int32_t count, float spread);

}  // namespace ozu
