#include "effects/force_hooks.h"

namespace ozu {

Hook<GridForceCollector> g_grid_force_hook("grid force collector");
Hook<ParticleForceCollector> g_particle_force_hook("particle force collector");

}  // namespace ozu
