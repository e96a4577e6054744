#include "effects/force_hooks.h"

namespace ozu {

constinit Hook<GridForceCollector> g_grid_force_hook("grid force collector");
constinit Hook<ParticleForceCollector> g_particle_force_hook("particle force collector");

}  // namespace ozu
