// EnemyType21, the tumbling (rolling) walker: it moves along the four axis directions only. At every action
// period it picks a new direction (never the reverse of the current one, sometimes toward the nearest player),
// plays its step cue and starts a quarter-turn roll about the matching axis; between choices its walk follows the
// sine of its step timer while two rate-limited roll angles catch up with their targets, and its model is tilted
// and lifted by them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType21Bytes = 180;
constexpr float kEnemyType21Radius = 18.0f;        // the class radius (also the base radius of the gait)
constexpr float kEnemyType21RadiusSwing = 4.0f;    // taken off the radius as the model rolls
constexpr float kEnemyType21Scale = 1.0f;
constexpr float kEnemyType21QuarterTurn = 1.5707964f;  // Q: roll per step, upper roll rate, gait phase rate
constexpr float kEnemyType21FallRate = -1.5707964f;    // L: the lower bound of a roll step per unit of time
constexpr float kEnemyType21Negative = -1.0f;          // n
constexpr float kEnemyType21SpinSpring = 0.05f;
constexpr float kEnemyType21SpinDamping = 0.9f;
constexpr float kEnemyType21Walk = 45.0f;      // W
constexpr float kEnemyType21Damping = 0.9f;    // of the velocity, per update
constexpr float kEnemyType21Lift = 12.0f;      // kLiftScale
constexpr float kEnemyType21RandomToUnit = 2.3283064365386962890625e-10f;  // 2^-32
constexpr float kEnemyType21ActionPeriodMax = 10.0f;
constexpr uint32_t kEnemyType21StepCue = 58;
constexpr uint32_t kEnemyType21OutlinePoints = 16;
using EnemyType21Outline = std::array<be<float>, 2 * kEnemyType21OutlinePoints>;

// A value that follows its target at a limited rate: at most rise x dt up and fall x dt (a negative bound) down.
struct TrackedFloat {
  /* 0x0 */ be<float> value;
  /* 0x4 */ be<float> target;
  /* 0x8 */ be<float> step;  // taken in the last frame

  // One frame's step with the rates kEnemyType21QuarterTurn and kEnemyType21FallRate.
  static void Step(TrackedFloat* self);
};
static_assert(sizeof(TrackedFloat) == 12);

// The rolling directions: 0 toward -x, 1 toward +x, 2 toward -y, 3 toward +y.
enum EnemyType21Direction : int32_t { kRollNone = -1, kRollLeft = 0, kRollRight = 1, kRollDown = 2, kRollUp = 3 };

struct EnemyType21 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> action_timer;    // time into the action period; also the phase of the gait
  /* 0x84 */ be<float> target_heading;  // the heading (+20) springs toward it
  /* 0x88 */ be<float> turn_rate;       // the heading's change per update
  /* 0x8C */ TrackedFloat roll_a;       // about y: horizontal steps
  /* 0x98 */ TrackedFloat roll_b;       // about x: vertical steps
  /* 0xA4 */ be<float> direction[2];
  /* 0xAC */ be<int32_t> forbidden;     // the reverse of the current direction; -1 before the first choice
  /* 0xB0 */ uint8_t roll_sign;         // toggled by every vertical step; selects the sense of horizontal rolls
  /* 0xB1 */ uint8_t pad_b1[3];

  // EnemyType21::EnemyType21 (the factory allocates kEnemyType21Bytes).
  static void Construct(vos::PPCContext& ctx, EnemyType21* self, const be<float>* position);
  static void Update(EnemyType21* self);                            // 3
  static void GetModelMatrix(Matrix* result, EnemyType21* self);    // 6
};
static_assert(offsetof(EnemyType21, action_timer) == 128);
static_assert(offsetof(EnemyType21, target_heading) == 132);
static_assert(offsetof(EnemyType21, turn_rate) == 136);
static_assert(offsetof(EnemyType21, roll_a) == 140);
static_assert(offsetof(EnemyType21, roll_b) == 152);
static_assert(offsetof(EnemyType21, direction) == 164);
static_assert(offsetof(EnemyType21, forbidden) == 172);
static_assert(offsetof(EnemyType21, roll_sign) == 176);
static_assert(sizeof(EnemyType21) == kEnemyType21Bytes);

extern vos::GuestVTable kEnemyType21VTable;
extern vos::GuestGlobal<EnemyType21Outline> g_enemy21_outline;
// The length of one action period (the step interval).
extern vos::GuestGlobal<FloatRangeVariable> g_enemy21_action_period;

}  // namespace ozu
