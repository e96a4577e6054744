// EnemyType18, the chain enemy: a head that never moves and grows a chain of EntityKind29 segments out of itself,
// one at the tip every growth interval, each at a heading that deviates randomly from the piece it grows from,
// up to a maximum. A hit on the head destroys the newest segments and flashes the whole chain; a hit on a head
// without segments destroys it. When the head is gone its segments destroy themselves on their next update.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "foundation/registered_variable.h"

namespace ozu {

constexpr uint32_t kEnemyType18Bytes = 168;
constexpr float kChainHeadRadius = 16.0f;
constexpr float kChainHeadGreen = 0.4f;   // also the default growth interval
constexpr float kChainHeadBlue = 0.15f;
constexpr float kChainFlashDecay = 3.0f;  // flash lost per unit of frame time
constexpr float kChainFlashGreen = 0.5f;
constexpr float kChainSegmentSpacing = 12.0f;  // the segment radius; also the upper bound of the two delays
constexpr float kChainSegmentSpread = 0.6f;    // default of the spread; also the segment's second scale
constexpr float kChainRegrowDelay = 1.5f;
constexpr uint32_t kChainHeadOutlinePoints = 8;
constexpr uint32_t kChainSegmentOutlinePoints = 8;
// Options the head adds to the entity flags: not kept in the arena, 0x400000, 0x2000, 0x1000, appearing, hostile.
constexpr uint32_t kChainHeadFlags = 0xC03014;
constexpr uint32_t kChainSegmentFlags = 0x803004;
using ChainOutline = std::array<be<float>, 2 * kChainHeadOutlinePoints>;

struct EnemyType18 {
  /* 0x00 */ Entity base;
  /* 0x80 */ ListNode chain_node;    // list 15
  /* 0x8C */ ListNode segments;      // a head of its own: oldest segment first, newest at prev
  /* 0x98 */ be<float> growth_timer;
  /* 0x9C */ be<int32_t> segment_count;  // segments whose parent is this head
  /* 0xA0 */ be<float> hit_cooldown;     // bullets are ignored while above 0
  /* 0xA4 */ be<float> flash;            // 1.0 right after a hit, decays to 0

  // EnemyType18::EnemyType18 (the factory allocates kEnemyType18Bytes and places it on an edge).
  static void Construct(vos::PPCContext& ctx, EnemyType18* self, const be<float>* position, float heading);
  static void Destruct(vos::PPCContext& ctx, EnemyType18* self);
  static uint32_t DeletingDestructor(vos::PPCContext& ctx, EnemyType18* self, uint32_t options);  // 0
  static void Update(vos::PPCContext& ctx, EnemyType18* self);                                     // 3
  static void OnHit(vos::PPCContext& ctx, EnemyType18* self, EntityMessage* message);             // 7
  // Unlinks every segment, newest first, and clears its parent; the count is left as it is.
  static void ReleaseSegments(EnemyType18* self);
  // The colour every piece of the chain takes from the head's flash v.
  static void FlashColour(const EnemyType18* self, be<float>* colour);
};
static_assert(offsetof(EnemyType18, chain_node) == 128);
static_assert(offsetof(EnemyType18, segments) == 140);
static_assert(offsetof(EnemyType18, growth_timer) == 152);
static_assert(offsetof(EnemyType18, segment_count) == 156);
static_assert(offsetof(EnemyType18, hit_cooldown) == 160);
static_assert(offsetof(EnemyType18, flash) == 164);
static_assert(sizeof(EnemyType18) == kEnemyType18Bytes);

// An owning list head's destructor: deletes the owner of each node, newest first.
void DestroyOwningList(vos::PPCContext& ctx, ListNode* head);

extern vos::GuestVTable kEnemyType18VTable;
extern vos::GuestGlobal<ChainOutline> g_chain_head_outline;
extern vos::GuestGlobal<ChainOutline> g_chain_segment_outline;

extern vos::GuestGlobal<FloatRangeVariable> g_chain_segment_spread;
extern vos::GuestGlobal<FloatRangeVariable> g_chain_segment_interval;
extern vos::GuestGlobal<FloatRangeVariable> g_chain_regrow_delay;
extern vos::GuestGlobal<IntRangeVariable> g_chain_max_segments;
extern vos::GuestGlobal<IntRangeVariable> g_chain_segments_per_hit;

}  // namespace ozu
