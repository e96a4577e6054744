// GunnerEnemy: a stationary turret. It only damps the velocity it is given and is pushed apart from its
// neighbours; at a fixed interval it fires one enemy bullet straight at the nearest live player ship.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kGunnerEnemyBytes = 132;
constexpr uint32_t kGunnerOutlinePoints = 16;
constexpr uint32_t kCueGunnerFires = 61;
// Title constants.
constexpr float kGunnerRadius = 15.0f;
constexpr float kGunnerScale = 1.0f;
constexpr float kGunnerDamping = 0.9f;
constexpr float kGunnerDelayBase = 0.5f;          // A: the first shot after (A + B x fraction) intervals
constexpr float kGunnerDelayRange = 1.0f;         // B
constexpr float kGunnerAngleSpread = 3.1415927f;  // K: the drawn angle, a signed fraction of it

struct GunnerEnemy {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> fire_timer;  // time gathered toward the next shot

  static void Construct(vos::PPCContext& ctx, GunnerEnemy* self, const be<float>* position);
  static void Update(GunnerEnemy* self);  // 3
};
static_assert(offsetof(GunnerEnemy, fire_timer) == 128);
static_assert(sizeof(GunnerEnemy) == kGunnerEnemyBytes);

extern vos::GuestVTable kGunnerEnemyVTable;
extern vos::GuestGlobal<OutlineTable<kGunnerOutlinePoints>> g_gunner_outline;

}  // namespace ozu
