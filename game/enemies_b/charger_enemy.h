// EnemyType5: the shielded charger. It turns to face its target player; once it has held its aim for a random
// time it warns and charges at the point where it would meet the ship, gives up a charge that goes wide or runs
// head-on into a wall, cools down and aims again. Its shield deflects every strike except a bullet from behind
// moving toward its back; a deflected strike knocks it aside, turns it away, locks its steering and flashes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/class_helpers.h"
#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEnemyType5Bytes = 160;
constexpr uint32_t kEnemyType5SourceSegments = 17;
constexpr uint32_t kCueEnemyType5Charge = 20;
constexpr uint32_t kCueEnemyType5Shield = 7;
constexpr uint32_t kEnemyType5ShieldCueTicks = 35;  // milliseconds between two shield cues, all objects together

enum EnemyType5State : int32_t {
  kEnemy5Aiming = 0,
  kEnemy5Charging = 1,
  kEnemy5Cooling = 2,
};

// Title constants.
constexpr float kEnemy5Radius = 18.0f;         // K_r
constexpr float kEnemy5HalfTurn = 3.1415927f;  // H: the initial facing's range and the offset to the back
constexpr float kEnemy5AimTime = 0.8f;         // K_aim_time: the aim is held K to 2K
constexpr float kEnemy5OutlineScale = 1.0f;    // K_outline
constexpr float kEnemy5FlashDecay = 0.05f;     // K_flash, per update
constexpr float kEnemy5AimTolerance = 0.12f;   // K_aim: on target when the error is below it
constexpr float kEnemy5AimStepMin = -0.08f;    // L0, U0: the aiming turn per update
constexpr float kEnemy5AimStepMax = 0.08f;
constexpr float kEnemy5SteerMin = -0.05f;  // L1, U1: the charging turn per update
constexpr float kEnemy5SteerMax = 0.05f;
constexpr float kEnemy5ClosingSpeed = 450.0f;  // K_close
constexpr float kEnemy5Damping = 0.94f;        // K_damp
constexpr float kEnemy5WallCosine = -0.5f;     // K_wall: a charge ends facing a wall more squarely than this
constexpr float kEnemy5BackArc = 0.9f;         // K_arc: half-width of the vulnerable arc behind it
constexpr MaterialiseTiming kEnemy5Materialise = {6.0f, 1.0, 2.0f, 0.05f, 1.5f, 0.5f};  // T1..T6
constexpr float kEnemy5Bounce = kEnemy5Materialise.fold;  // K_bounce is the same constant as T3: a reflection

struct EnemyType5 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode list_node;  // list 7
  /* 0x8C */ be<int32_t> state;   // EnemyType5State
  /* 0x90 */ be<float> state_timer;
  /* 0x94 */ be<float> aim_time;
  /* 0x98 */ be<float> flash;
  /* 0x9C */ be<float> steer_lock;

  static void Construct(vos::PPCContext& ctx, EnemyType5* self, const be<float>* position);
  static void Destruct(EnemyType5* self);
  static uint32_t DeletingDestructor(EnemyType5* self, uint32_t options);                // 0
  static void DrawCustom(vos::PPCContext& ctx, EnemyType5* self);                        // 2
  static void Update(EnemyType5* self);                                                  // 3
  static void AfterMove(EnemyType5* self);                                               // 4
  static void OnArenaEdge(EnemyType5* self, const be<float>* normal);                    // 5
  static void OnStruck(vos::PPCContext& ctx, EnemyType5* self, EntityMessage* message);  // 7
};
static_assert(offsetof(EnemyType5, list_node) == 128);
static_assert(offsetof(EnemyType5, state) == 140);
static_assert(offsetof(EnemyType5, state_timer) == 144);
static_assert(offsetof(EnemyType5, aim_time) == 148);
static_assert(offsetof(EnemyType5, flash) == 152);
static_assert(offsetof(EnemyType5, steer_lock) == 156);
static_assert(sizeof(EnemyType5) == kEnemyType5Bytes);

extern vos::GuestVTable kEnemyType5VTable;
extern vos::GuestGlobal<uint8_t> g_enemy_type5_outline_built;
// The millisecond tick count at which the shield cue last played (for every object of the class).
extern vos::GuestGlobal<be<uint32_t>> g_enemy_type5_last_shield_tick;
using EnemyType5Source = std::array<be<float>, 4 * kEnemyType5SourceSegments>;
extern vos::GuestGlobal<EnemyType5Source> EnemyType5OutlineSource;

}  // namespace ozu
