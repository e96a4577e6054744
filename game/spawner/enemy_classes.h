// The enemy classes the factory makes, and the one way it makes them.
#pragma once

#include "enemies_a/chain_enemy.h"
#include "enemies_a/charged_circle_enemy.h"
#include "enemies_a/fuse_enemy.h"
#include "enemies_a/hopper_enemy.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/rattler_enemy.h"
#include "enemies_a/ring_guard_enemy.h"
#include "enemies_a/rolling_cube_enemy.h"
#include "enemies_a/splitter_enemy.h"
#include "enemies_a/swarm_enemy.h"
#include "enemies_a/vortex_enemy.h"
#include "enemies_a/wobbler_enemy.h"
#include "enemies_b/bow_tie_enemy.h"
#include "enemies_b/charger_enemy.h"
#include "enemies_b/cog_enemy.h"
#include "enemies_b/dodger_enemy.h"
#include "enemies_b/drone_enemy.h"
#include "enemies_b/gunner_enemy.h"
#include "enemies_b/pinwheel_enemy.h"
#include "enemies_b/shadow_enemy.h"
#include "enemies_b/shover_enemy.h"
#include "enemies_b/shuttle_enemy.h"
#include "enemies_b/snake_enemy.h"
#include "enemies_b/spiraller_enemy.h"
#include "entities/world_object.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

// Allocates kBytes and runs T's constructor on them; null when the allocation fails.
template <typename T, uint32_t kBytes, typename... Args>
WorldObject* MakeEnemy(vos::PPCContext& ctx, const be<float>* position, Args... args) {
  static_assert(sizeof(T) == kBytes);
  uint32_t memory = vos::GuestNew(kBytes);
  if (!memory) return nullptr;
  T::Construct(ctx, vos::GuestToHost<T>(memory), position, args...);
  return vos::GuestToHost<WorldObject>(memory);
}

}  // namespace ozu
