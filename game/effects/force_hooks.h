// The forces the grid and the particles feel come from the world above them (vortexes, the players, blasts,
// zones, bullets, death markers): the enemies' layer installs the two collectors when the game library loads.
#pragma once

#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "foundation/hook.h"

namespace ozu {

using GridForceCollector = void (*)(GridForceJob* job);
using ParticleForceCollector = void (*)(ParticleForceSet* forces);

extern Hook<GridForceCollector> g_grid_force_hook;
extern Hook<ParticleForceCollector> g_particle_force_hook;

}  // namespace ozu
