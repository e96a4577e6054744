// The power-up: a pickup that drifts in the arena for a limited time. A ship that comes within reach draws it
// in; on contact it hands out its reward (a bomb, a life, or a random reward chosen by the standing of the
// collecting ship's slot: a timed effect on the ship, one on every rival's ship, or a smart bomb) and goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/world_object.h"
#include "foundation/record_pool.h"
#include "foundation/registered_variable.h"

namespace ozu {

enum PowerUpKind : int32_t {
  kPowerUpBomb = 0,     // and every value below it
  kPowerUpLife = 1,
  kPowerUpNothing = 2,  // and every value above 3
  kPowerUpRandom = 3,
};

constexpr uint32_t kPowerUpBytes = 120;
constexpr int32_t kPowerUpOutlinePoints = 16;

// Title constants, by role.
constexpr float kPowerUpDriftHalfSize = 30.0f;
constexpr float kPowerUpAngleTurn = 6.2831855f;
constexpr float kPowerUpColour[3] = {1.0f, 0.8f, 1.0f};  // red, green, alpha; blue is 0.0
constexpr float kPowerUpRadius = 12.0f;
constexpr float kPowerUpLifetime = 10.0f;
constexpr float kPowerUpDampingSpeedSquared = 200.0f * 200.0f;
constexpr float kPowerUpDamping = 0.95f;
constexpr float kPowerUpSpinRate = 2.0f;
constexpr float kPowerUpWrapIn = 0.15915494f;  // 1 / full turn
constexpr float kPowerUpWrapOut = 6.2831855f;
constexpr float kPowerUpColourPhase = 0.0f;
constexpr float kPowerUpGlowSize = 24.0f;
constexpr float kPowerUpForwardZ = 0.5f;  // depth of the model frame's forward row
constexpr float kPowerUpPulseRate = 2.0f;
constexpr float kPowerUpPulsePeriod = 1.0f;
constexpr float kPowerUpPulseFold = 2.0f;
constexpr float kPowerUpPulseMinimum = 0.05f;
constexpr float kPowerUpPulseBase = 1.0f;
constexpr float kPowerUpPulseSlope = 0.5f;
constexpr float kPowerUpPullDamping = 0.9f;
constexpr float kPowerUpPullStrength = 30.0f;
constexpr float kPowerUpSmallDistance = 0.001f;
constexpr float kPowerUpRimFactor = 1.0f;
constexpr float kPowerUpRewardTime = 10.0f;  // seconds of a timed reward
constexpr float kPowerUpPopupTime = 2.0f;
constexpr float kPowerUpSpawnDistance = 200.0f;  // the spawn command's distance from the ships

struct PowerUp {
  /* 0x00 */ WorldObject base;  // owner_player: the ship it is drawn to, 0 while free
  /* 0x5C */ ListNode powerup_node;  // list 5
  /* 0x68 */ be<int32_t> reward_kind;  // PowerUpKind
  /* 0x6C */ be<float> age;
  /* 0x70 */ RecordHandle shape_ref;

  // PowerUp::PowerUp: list 0 and list 5, flags 0x1410 (materialising, own drawing), three draws of g_random
  // (angle, drift y and x). The caller allocates kPowerUpBytes.
  static PowerUp* Construct(PowerUp* self, const be<float>* position, int32_t reward_kind);
  static void Destruct(PowerUp* self);
  static uint32_t DeletingDestructor(PowerUp* self, uint32_t options);
  static void Draw(PowerUp* self);     // 2
  static void Update(PowerUp* self);   // 3: age, expiry burst, damping, spin
  static void OnCollected(vos::PPCContext& ctx, PowerUp* self, WorldObject* ship);  // 6
  // The random reward of a category (the collecting slot's standing); a category outside 0..2 gives nothing.
  static void Collect(vos::PPCContext& ctx, WorldObject* ship, int32_t category);
  static int32_t ChooseRewardCategory(const WorldObject* ship);
  // Each frame after the drops: attach to the nearest ship within reach, pull toward it, collect on contact.
  static void UpdateAll(vos::PPCContext& ctx);
};
static_assert(offsetof(PowerUp, powerup_node) == 92);
static_assert(offsetof(PowerUp, reward_kind) == 104);
static_assert(offsetof(PowerUp, age) == 108);
static_assert(offsetof(PowerUp, shape_ref) == 112);
static_assert(sizeof(PowerUp) == kPowerUpBytes);

extern vos::GuestVTable kPowerUpVTable;

// The spawn command: a random power-up away from the ships.
void SpawnRewardPowerUp();

// Reward ids by category: leader, contested, trailing.
constexpr int32_t kRewardTableSizes[3] = {3, 5, 8};
using PowerUpRewardTables = std::array<be<int32_t>, 16>;  // the three tables one after the other
extern vos::GuestGlobal<PowerUpRewardTables> g_power_up_reward_tables;
// Distance beyond touching within which a free power-up attaches to the nearest ship.
extern vos::GuestGlobal<FloatRangeVariable> g_powerup_attract_range;

}  // namespace ozu
