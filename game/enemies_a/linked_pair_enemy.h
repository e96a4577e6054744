// EnemyType15, the linked pair: two members made together, held at a rest distance by a clamped spring, turning
// around each other and wandering on a drift that only the leader generates, with a beam drawn between them.
// Bullets only make a member flash (and rebound off the beam); a player ship destroys the pair by flying through
// the beam, which sets off two blasts; blasts and a ship's strike-back destroy a member, and a member without a
// partner destroys itself, so both always die together.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType15Bytes = 176;
// Values the title data shares between roles: the radius is also the ghosts' rate and the flash green; the
// flash blue is also the hit brightness and the ghosts' fold; the minimum separation is also the ghosts' base
// size.
constexpr float kPairRadius = 12.0f;
constexpr float kPairFlashBlue = 2.0f;
constexpr float kPairMinimumSeparation = 1.0f;
constexpr float kPairScale = 1.0f;
constexpr float kPairFlashRed = 1.0f;
constexpr float kPairFlashDecay = 0.05f;  // per update
constexpr float kPairRimFactor = 0.8f;
constexpr double kPairGhostPeriod = 4.0;  // k_p
constexpr float kPairGhostVisible = 0.05f;
constexpr float kPairGhostGrowth = 0.5f;  // k_s1
constexpr float kPairEdgeReflection = 2.0f;
constexpr float kPairUnitFraction = 2.3283064365386962890625e-10f;  // 2^-32
constexpr float kPairBeamWidth = 1.0f;
// The crossing: the beam's half-width, the blasts' maximum radius and the fraction of it the first sweep covers.
constexpr float kPairBeamHalfWidth = 6.0f;
constexpr float kPairBlastRadius = 120.0f;
constexpr float kPairBlastGrowth = 0.1f;
constexpr float kPairShortestBeam = 1.0f;
constexpr uint32_t kPairFirstStreakCue = 42;  // 42 to 46 for the first to the fifth crossing of a streak
constexpr uint32_t kPairOutlinePoints = 16;
constexpr float kPairDriftKick = 2.0f;
constexpr float kPairStreakWindow = 1.5f;
using PairOutline = std::array<be<float>, 2 * kPairOutlinePoints>;

struct EnemyType15 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode pair_node;  // list 13
  /* 0x8C */ uint8_t is_leader;   // runs the spring, the drift and the crossing check, and spans the beam
  /* 0x8D */ uint8_t pad_8d[3];
  /* 0x90 */ gptr<EnemyType15> partner;
  /* 0x94 */ be<float> hit_flash;
  /* 0x98 */ be<float> beam_flash;  // 1.0 when a bullet rebounds off the beam
  /* 0x9C */ be<float> drift_x;
  /* 0xA0 */ be<float> drift_y;
  /* 0xA4 */ be<float> prev_x;  // position at the start of the last update
  /* 0xA8 */ be<float> prev_y;
  /* 0xAC */ be<float> spin_sign;

  // EnemyType15::EnemyType15 (the factory allocates kEnemyType15Bytes twice and links the pair).
  static void Construct(vos::PPCContext& ctx, EnemyType15* self, const be<float>* position);
  static void Destruct(EnemyType15* self);
  static uint32_t DeletingDestructor(EnemyType15* self, uint32_t options);                      // 0
  static void Draw(vos::PPCContext& ctx, EnemyType15* self);                                     // 2
  static void Update(vos::PPCContext& ctx, EnemyType15* self);                                   // 3
  static void OnArenaEdge(EnemyType15* self, const be<float>* normal);                          // 5
  static void GetModelTransform(Matrix* result, EnemyType15* self);                              // 6
  static void OnHit(vos::PPCContext& ctx, EnemyType15* self, EntityMessage* message);           // 7
  static void OnDestroyed(vos::PPCContext& ctx, EnemyType15* self, EntityMessage* message);     // 9
  static void ReleasePartner(EnemyType15* self);

  // Once a frame: the beams of the live leaders with partners.
  static void DrawAll();
  // Once a frame after the bullets: every pair's beam against every live ship's movement.
  static void UpdateAll(vos::PPCContext& ctx);
};
static_assert(offsetof(EnemyType15, pair_node) == 128);
static_assert(offsetof(EnemyType15, is_leader) == 140);
static_assert(offsetof(EnemyType15, partner) == 144);
static_assert(offsetof(EnemyType15, hit_flash) == 148);
static_assert(offsetof(EnemyType15, beam_flash) == 152);
static_assert(offsetof(EnemyType15, drift_x) == 156);
static_assert(offsetof(EnemyType15, prev_x) == 164);
static_assert(offsetof(EnemyType15, spin_sign) == 172);
static_assert(sizeof(EnemyType15) == kEnemyType15Bytes);

extern vos::GuestVTable kEnemyType15VTable;
extern vos::GuestGlobal<PairOutline> g_linked_pair_outline;
extern vos::GuestGlobal<Vector4Variable> g_linked_pair_colour;
// Half-range of the leader's random drift kick per update.
extern vos::GuestGlobal<FloatRangeVariable> g_linked_pair_drift_kick;
// Crossings by one player within this time of each other count as one streak.
extern vos::GuestGlobal<FloatRangeVariable> g_linked_pair_streak_window;
// The distance the factory places the two ends apart, and the drift's damping per update.
constexpr float kLinkedPairLength = 140.0f;
constexpr float kLinkedPairLengthMax = 600.0f;
constexpr float kLinkedPairDamping = 0.96f;
extern vos::GuestGlobal<FloatRangeVariable> g_linked_pair_length;
extern vos::GuestGlobal<FloatRangeVariable> g_linked_pair_damping;

struct Bullet;
// A bullet whose last step crossed a leader's beam goes back to the near side, reflected, and the beam flashes.
// The guest knows it as a member of the bullet ("Bullet::ReflectOffBeams"), under which name it is registered.
void ReflectBulletOffBeams(Bullet* self);
// Every live bullet of list 3 (entities/bullet.h): the rebound off the beams, then the hit test.
void UpdateBullets(vos::PPCContext& ctx);

}  // namespace ozu
