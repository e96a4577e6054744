// Development commands that create enemies of the debug type on demand; each is held by a callback tunable, so a
// console can run it through the tunable registry. Nothing in the game calls them.
#pragma once

#include "vos/ppc/ppc_context.h"

namespace ozu {

void DebugSpawnAwayFromPlayers(vos::PPCContext& ctx);
void DebugSpawnWallNegY(vos::PPCContext& ctx);
void DebugSpawnWallPosY(vos::PPCContext& ctx);
void DebugSpawnWallNegX(vos::PPCContext& ctx);
void DebugSpawnWallPosX(vos::PPCContext& ctx);
void DebugSpawnRings(vos::PPCContext& ctx);
void DebugSpawnNothing();
void DebugSpawnFacingRows(vos::PPCContext& ctx);

}  // namespace ozu
