// The forces the grid and the particles feel come from the world above them (vortexes, the players, blasts,
// zones, bullets, death markers): the enemies' layer installs the two collectors when the game library loads.
#pragma once

#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "vos/base/hook.h"

namespace ozu {

using GridForceCollector = void (*)(GridForceJob* job);
using ParticleForceCollector = void (*)(ParticleForceSet* forces);

extern vos::Hook<GridForceCollector> g_grid_force_hook;
extern vos::Hook<ParticleForceCollector> g_particle_force_hook;

}  // namespace ozu
