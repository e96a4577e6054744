// The enemy classes the factory makes. A class whose file has landed is included here; the others are entries of
// the placeholder file, whose constructors make nothing: MakeEnemy then frees the block and treats the object as
// not made, as after a failed allocation.
#pragma once

#include "core/placeholders.h"
#include "entities/world_object.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

template <typename T>
constexpr bool kIsPlaceholderClass = requires { T::kPlaceholderClass; };

// Allocates kBytes and runs T's constructor on them; null when the allocation fails or T is not built yet.
template <typename T, uint32_t kBytes, typename... Args>
WorldObject* MakeEnemy(vos::PPCContext& ctx, const be<float>* position, Args... args) {
  if constexpr (!kIsPlaceholderClass<T>) static_assert(sizeof(T) == kBytes);
  uint32_t memory = vos::GuestNew(kBytes);
  if (!memory) return nullptr;
  T::Construct(ctx, vos::GuestToHost<T>(memory), position, args...);
  if constexpr (kIsPlaceholderClass<T>) {
    vos::GuestDelete(memory);
    return nullptr;
  }
  return vos::GuestToHost<WorldObject>(memory);
}

}  // namespace ozu
