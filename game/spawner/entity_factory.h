// The entity factory: the one door through which the spawner puts an enemy into the arena. A type id (1 to 25)
// names a class; the factory allocates it with the guest operator new, runs the class's constructor (which links
// it into its lists), plays the type's cue and, the first time a type is asked for in a game, the introduction cue.
#pragma once

#include <cstdint>

#include "entities/world_object.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr int32_t kFirstSpawnType = 1;
constexpr int32_t kLastSpawnType = 25;

struct EnemySpawner {
  // position: two floats, read for every type; type 19 writes the edge point it moved to back into it. force
  // lifts the type-5 switch; heading reaches the constructors of types 12, 13 and 14. Returns the object (the
  // first member of a pair, the second of type 7's two), or null when nothing was made.
  static WorldObject* CreateEntity(vos::PPCContext& ctx, int32_t type, be<float>* position, uint8_t force,
                                   float heading);
};

}  // namespace ozu
