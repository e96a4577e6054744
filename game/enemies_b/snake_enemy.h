// EnemyType7: the snake. The head swims toward its target player on a wobbling course; 23 body segments
// (EnemyType7Segment, list 11) trail behind it, each following the one in front. A shot only flashes a segment;
// a message that reaches a segment while its head lives kills the head. When the head dies its segments are
// released: harmless, they count down (shortest next to the head) and shatter one after another, dropping
// collectibles when the head's death was a scoring one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemies_b/class_helpers.h"
#include "enemies_b/tunables.h"
#include "entities/enemy_kinds.h"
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

// Title constants. Where the title keeps one value for unrelated roles, each further role has its own name defined
// from it.
constexpr float kEnemy7HeadRadius = 16.0f;
constexpr float kEnemy7HeadScale = 1.0f;
constexpr float kEnemy7AngleRange = 6.2831855f;  // random angles are a fraction of it
// The head's thrust and damping also pull and damp the segments.
constexpr float kEnemy7Thrust = 14.0f;
constexpr float kEnemy7Damping = 0.92f;
constexpr float kEnemy7WobbleFrequency = 2.3f;
constexpr float kEnemy7WobbleAmount = 0.5f;
constexpr float kEnemy7TurnGain = 0.1f;  // share of the heading error turned per update
// A segment's hit flash: its colour, and how much it fades per update.
constexpr float kEnemy7FlashRed = 1.0f;
constexpr float kEnemy7FlashGreen = kEnemy7WobbleFrequency;
constexpr float kEnemy7FlashBlue = 3.0f;
constexpr float kEnemy7FadeStep = 0.05f;
// The chain: a segment's size, its countdown once released, and how it follows its leader.
constexpr float kEnemy7SegmentRadius = 10.0f;
constexpr float kEnemy7SegmentMinRadius = 4.0f;
constexpr float kEnemy7CountdownSteps = 1.0f;
constexpr float kEnemy7CountdownStep = 0.15f;  // seconds between two shatters
constexpr float kEnemy7DistanceEpsilon = 1.0e-4f;
constexpr float kEnemy7Spring = 0.002f;
constexpr double kEnemy7PullLow = 0.0;
constexpr float kEnemy7PullLimit = 2.0f;
constexpr double kEnemy7PullHigh = 2.0;
constexpr float kEnemy7VelocityMatch = kEnemy7FadeStep;  // share of the leader's velocity taken per update
constexpr float kEnemy7ModelStretch = kEnemy7PullLimit;  // of a segment's model across the chain
// A segment's shatter.
constexpr float kEnemy7ShatterSpread = kEnemy7WobbleFrequency;
constexpr float kEnemy7NearDistance = kEnemy7TurnGain;  // a sender this close sends the pieces from its own position
constexpr float kEnemy7RimFactor = 0.9f;                // else they start on the rim facing it
constexpr float kEnemy7SelfScale = 0.5f;                // of the pieces when a segment shatters by itself
constexpr float kEnemy7LastTaperRadius = kEnemy7RimFactor;  // radius factor of the sixth segment from the tail
// The two pulsing copies drawn while a segment materialises.
constexpr float kEnemy7CopyRate = kEnemy7FlashBlue;
constexpr double kEnemy7CopyPeriod = 1.0;
constexpr float kEnemy7CopyFold = kEnemy7PullLimit;
constexpr float kEnemy7CopyMinimum = 0.05f;
constexpr float kEnemy7CopyGrowth = 1.5f;
constexpr float kEnemy7CopyBase = kEnemy7TurnGain;
constexpr MaterialiseTiming kEnemy7Materialise = {kEnemy7CopyRate,    kEnemy7CopyPeriod, kEnemy7CopyFold,
                                                  kEnemy7CopyMinimum, kEnemy7CopyGrowth, kEnemy7CopyBase};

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
