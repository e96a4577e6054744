// The death handlers a class record may name (its `death_handler` text in the data file): guest objects whose
// first virtual operation receives the point where an entity of the class died.
#pragma once

#include <cstddef>

#include "entities/world_object.h"
#include "foundation/matrix.h"

namespace ozu {

// "shockwave": shoves the live entities around the death point outwards, harder the closer they are.
struct DeathShockwave {
  /* 0x0 */ gaddr vtable;
  /* 0x4 */ be<float> radius;
  /* 0x8 */ be<float> strength;  // velocity added at the centre, falling to 0 at the radius

  static void Apply(DeathShockwave* self, const Vector4* point);  // slot 0
};
static_assert(offsetof(DeathShockwave, radius) == 4);
static_assert(offsetof(DeathShockwave, strength) == 8);
static_assert(sizeof(DeathShockwave) == 12);

extern vos::GuestGlobal<DeathShockwave> g_death_shockwave;

}  // namespace ozu
