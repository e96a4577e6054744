// EnemyType7: the snake. The head swims toward its target player on a wobbling course; 23 body segments
// (EnemyType7Segment, list 11) trail behind it, each following the one in front. A shot only flashes a segment;
// a message that reaches a segment while its head lives kills the head. When the head dies its segments are
// released: harmless, they count down (shortest next to the head) and shatter one after another, dropping
// collectibles when the head's death was a scoring one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_a/enemy_kinds.h"
#include "enemies_b/class_helpers.h"
#include "enemies_b/tunables.h"
#include "entities/entity.h"

namespace ozu {

struct EnemyType7Segment;

constexpr uint32_t kEnemyType7Bytes = 152;
constexpr uint32_t kEnemyType7SegmentBytes = 168;
constexpr int32_t kEnemyType7SegmentCount = 23;
constexpr uint32_t kEnemyType7HeadPoints = 28;
constexpr uint32_t kEnemyType7SegmentPoints = 6;
constexpr uint32_t kFlagOddSegment = 0x100000;
constexpr uint32_t kFlagNotAbsorbable = 0x2000;
constexpr uint32_t kCueEnemyType7Destroyed = 78;
constexpr uint32_t kCueEnemyType7SegmentShot = 79;
constexpr int32_t kEnemyType7ShatterParticles = 40;

// Title constants (some roles share one stored value, as noted).
constexpr float kEnemy7HeadRadius = 16.0f;
constexpr float kEnemy7HeadScale = 1.0f;
constexpr float kEnemy7AngleRange = 6.2831855f;    // G: random angles are a fraction of it
constexpr float kEnemy7Thrust = 14.0f;             // A, head and segments
constexpr float kEnemy7Damping = 0.92f;            // D, head and segments
constexpr float kEnemy7WobbleFrequency = 2.3f;     // W1; also the flash green F_g and the burst spread B
constexpr float kEnemy7WobbleAmount = 0.5f;        // W2
constexpr float kEnemy7TurnGain = 0.1f;            // K; also the copies' base P_base and the near distance N
constexpr float kEnemy7SegmentRadius = 10.0f;      // R_seg
constexpr float kEnemy7SegmentMinRadius = 4.0f;    // R_min
constexpr float kEnemy7CountdownSteps = 1.0f;      // C1
constexpr float kEnemy7CountdownStep = 0.15f;      // C2: seconds between two shatters
constexpr float kEnemy7FlashRed = 1.0f;            // F_r
constexpr float kEnemy7FlashBlue = 3.0f;           // F_b; also the copies' rate P_rate
constexpr float kEnemy7FadeStep = 0.05f;           // K_fade, per update; also the velocity match
constexpr float kEnemy7DistanceEpsilon = 1.0e-4f;  // E
constexpr float kEnemy7Spring = 0.002f;            // K_spring
constexpr double kEnemy7PullLow = 0.0;             // G_lo
constexpr float kEnemy7PullLimit = 2.0f;           // G_max; also the copies' fold P_fold and K_model
constexpr double kEnemy7PullHigh = 2.0;            // G_hi
constexpr float kEnemy7RimFactor = 0.9f;           // M_rim; also r_5
constexpr float kEnemy7SelfScale = 0.5f;           // K_self
constexpr MaterialiseTiming kEnemy7Materialise = {kEnemy7FlashBlue, 1.0, kEnemy7PullLimit, 0.05f, 1.5f,
                                                  kEnemy7TurnGain};

struct EnemyType7 {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> spawn_position[2];  // every segment is made here
  /* 0x88 */ be<float> wobble_phase;
  /* 0x8C */ be<int32_t> segment_count;
  /* 0x90 */ gptr<EnemyType7Segment> last_segment;  // next to the head; 0 once released
  /* 0x94 */ be<uint32_t> reserved_94;

  static void Construct(vos::PPCContext& ctx, EnemyType7* self, const be<float>* position);
  static void Destruct(EnemyType7* self);
  static uint32_t DeletingDestructor(EnemyType7* self, uint32_t options);                 // 0
  static void Update(EnemyType7* self);                                                   // 3
  static void OnMessage(vos::PPCContext& ctx, EnemyType7* self, EntityMessage* message);  // 9
  // Releases the chain from the head toward the tail: no head link, drops by `mark`, no player contact.
  static void ReleaseSegments(EnemyType7* self, uint8_t mark);
};
static_assert(offsetof(EnemyType7, spawn_position) == 128);
static_assert(offsetof(EnemyType7, wobble_phase) == 136);
static_assert(offsetof(EnemyType7, segment_count) == 140);
static_assert(offsetof(EnemyType7, last_segment) == 144);
static_assert(sizeof(EnemyType7) == kEnemyType7Bytes);

// owner_player of the base is the segment's head while attached, 0 once released.
struct EnemyType7Segment {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode list_node;   // list 11
  /* 0x8C */ be<float> countdown;  // runs only while released
  /* 0x90 */ be<float> flash;
  /* 0x94 */ be<float> brightness;
  /* 0x98 */ uint8_t drops_on_death;
  /* 0x99 */ uint8_t pad_99[3];
  /* 0x9C */ be<int32_t> index;                         // 0 at the tail, 22 next to the head
  /* 0xA0 */ gptr<EnemyType7Segment> next_segment;      // toward the head
  /* 0xA4 */ gptr<EnemyType7Segment> previous_segment;  // toward the tail

  static void Construct(vos::PPCContext& ctx, EnemyType7Segment* self, const be<float>* position, EnemyType7* head,
                        EnemyType7Segment* previous, float scale, float brightness, float countdown, float angle,
                        float radius_factor, int32_t index);
  static void Destruct(EnemyType7Segment* self);
  static uint32_t DeletingDestructor(EnemyType7Segment* self, uint32_t options);                 // 0
  static void DrawCustom(vos::PPCContext& ctx, EnemyType7Segment* self);                         // 2
  static void Update(vos::PPCContext& ctx, EnemyType7Segment* self);                             // 3
  static void OnArenaEdge(EnemyType7Segment* self, const be<float>* normal);                     // 5
  static void GetModelTransform(Matrix* result, EnemyType7Segment* self);                        // 6
  static void OnStruck(vos::PPCContext& ctx, EnemyType7Segment* self, EntityMessage* message);   // 7
  static void OnMessage(vos::PPCContext& ctx, EnemyType7Segment* self, EntityMessage* message);  // 9

  // The attached segment's head, or 0 (released, or a link that is not a snake head).
  EnemyType7* Head() const;
};
static_assert(offsetof(EnemyType7Segment, list_node) == 128);
static_assert(offsetof(EnemyType7Segment, countdown) == 140);
static_assert(offsetof(EnemyType7Segment, flash) == 144);
static_assert(offsetof(EnemyType7Segment, brightness) == 148);
static_assert(offsetof(EnemyType7Segment, drops_on_death) == 152);
static_assert(offsetof(EnemyType7Segment, index) == 156);
static_assert(offsetof(EnemyType7Segment, next_segment) == 160);
static_assert(offsetof(EnemyType7Segment, previous_segment) == 164);
static_assert(sizeof(EnemyType7Segment) == kEnemyType7SegmentBytes);

extern vos::GuestVTable kEnemyType7VTable;
extern vos::GuestVTable kEnemyType7SegmentVTable;
extern vos::GuestGlobal<OutlineTable<kEnemyType7HeadPoints>> g_enemy_type7_outline;
extern vos::GuestGlobal<OutlineTable<kEnemyType7SegmentPoints>> g_enemy_type7_segment_outline;

}  // namespace ozu
