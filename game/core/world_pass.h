// The world pass: every drawable object of the world writes its lines and sprites into the world's batches
// (1/2, 8, 9 to 14), which the layer passes submit later. Nothing is drawn on the GPU here.
#pragma once

#include "vos/ppc/ppc_context.h"

namespace ozu {

void DrawWorld(vos::PPCContext& ctx);
// The debug view's circle round each world object (and a bullet's last position), drawn at once.
void DrawCollisionCircles();

}  // namespace ozu
