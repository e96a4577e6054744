// A play field for the second enemy family's tests: the world fixture plus constructors of the classes, the cue
// ids the code asked for, a way to end the materialising phase and a copy of the generator to predict draws.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "foundation/random.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

class SecondFamilyTest : public WorldTest {
 protected:
  // Deaths emit particle bursts: a collecting system takes them.
  SecondFamilyTest() { CollectParticles(); }
  // Allocates T's bytes and runs `construct(ctx, self, position, extra...)`.
  template <typename T, typename Ctor, typename... Extra>
  T* Make(Ctor construct, float x, float y, Extra... extra) {
    auto* self = vos::GuestToHost<T>(vos::GuestNew(sizeof(T)));
    const be<float> position[2] = {x, y};
    construct(ctx, self, position, extra...);
    return self;
  }
  // Past the spawn-in phase: updated and moved from the next tick on.
  static void Spawned(WorldObject* o) {
    o->flags &= ~uint32_t(kFlagMaterialising);
    o->fade = 1.0f;
  }
  // The cues asked for since the last call.
  static std::vector<int64_t> Cues() {
    return CueDouble::Cues();
  }
  // The generator as it stands, to predict the next draws without taking them.
  static RandomGenerator Peek() { return *g_random; }
  // Takes every free byte of the guest heap; Release gives it back.
  void ExhaustHeap() {
    for (uint32_t size = 1u << 24; size >= 16; size /= 2)
      while (uint32_t block = vos::GuestNew(size)) hoard_.push_back(block);
  }
  void Release() {
    for (uint32_t block : hoard_) vos::GuestDelete(block);
    hoard_.clear();
  }
  ~SecondFamilyTest() override { Release(); }

 private:
  std::vector<uint32_t> hoard_;
};

}  // namespace ozu::test
