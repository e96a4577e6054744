// What the first-family class tests share: the cues they count, the drops, and constructors that allocate and
// build a class at a point.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

inline int Cue(int64_t id) {
  int n = 0;
  for (int64_t c : CueDouble::Cues())
    if (c == id) ++n;
  return n;
}

// Collectibles on list 16: in game mode 3 every scoring death (any cause but 0 and 2) drops at least one.
inline size_t Drops() {
  size_t n = 0;
  ForEachInList(kListCollectibles, [&](WorldObject*) { ++n; });
  return n;
}

// Allocates a T and runs T::Construct(ctx, self, position).
template <typename T>
T* Make(vos::PPCContext& ctx, float x, float y) {
  auto* self = vos::GuestToHost<T>(vos::GuestNew(sizeof(T)));
  const be<float> position[2] = {x, y};
  T::Construct(ctx, self, position);
  return self;
}
// Past the spawn-in: updates and contact run.
template <typename T>
T* Appeared(T* self) {
  reinterpret_cast<WorldObject*>(self)->flags &= ~uint32_t(kFlagMaterialising);
  return self;
}
template <typename T>
WorldObject* Obj(T* self) {
  return reinterpret_cast<WorldObject*>(self);
}

}  // namespace ozu::test
