// The enemy classes the factory makes, and the one way it makes them.
#pragma once

#include "enemies_a/enemy_type1.h"
#include "enemies_a/enemy_type10.h"
#include "enemies_a/enemy_type19.h"
#include "enemies_a/vortex_enemy.h"
#include "enemies_a/enemy_type6.h"
#include "enemies_a/enemy_type9.h"
#include "enemies_a/splitter_enemy.h"
#include "enemies_a/enemy_type15.h"
#include "enemies_a/enemy_type18.h"
#include "enemies_a/enemy_type21.h"
#include "enemies_a/enemy_type22.h"
#include "enemies_a/enemy_type23.h"
#include "enemies_b/enemy_type0.h"
#include "enemies_b/enemy_type11.h"
#include "enemies_b/enemy_type13.h"
#include "enemies_b/enemy_type14.h"
#include "enemies_b/enemy_type16.h"
#include "enemies_b/enemy_type2.h"
#include "enemies_b/enemy_type20.h"
#include "enemies_b/enemy_type24.h"
#include "enemies_b/enemy_type3.h"
#include "enemies_b/enemy_type5.h"
#include "enemies_b/enemy_type7.h"
#include "enemies_b/gunner_enemy.h"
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
