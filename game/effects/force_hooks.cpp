/*
 * Defines the hooks through which grid and particle force collectors are installed.
 */
#include "effects/force_hooks.h"

namespace ozu {

VOS_HOOK(GridForceCollector, g_grid_force_hook, "grid force collector");
VOS_HOOK(ParticleForceCollector, g_particle_force_hook, "particle force collector");

}  // namespace ozu
