// The splitter (SplitterEnemy, kind 17, list 8): members live in pairs drawn together by a spring. Whenever a
// member's split timer passes the interval its pair splits into two, each old member taking a new partner
// beside itself, until the population cap is reached; every split moves the old members along a two-part colour
// ramp. Killing one member kills its partner with the same blow; a member whose partner is gone removes itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kSplitterEnemyBytes = 156;
constexpr uint32_t kSplitterConstructorFlags = 0x01004004;
constexpr uint32_t kSplitterOutlinePoints = 24;

struct SplitterEnemy {
  /* 0x00 */ Entity base;  // owner_player: the tether, a member of the other pair of the same split
  /* 0x80 */ ListNode splitter_node;  // list 8
  /* 0x8C */ be<float> split_timer;
  /* 0x90 */ gptr<SplitterEnemy> partner;  // symmetric; 0 when the partner is gone
  /* 0x94 */ uint8_t scores;               // its death scores and drops; picks the pulse's cosine
  /* 0x95 */ uint8_t pad_95[3];
  /* 0x98 */ be<float> colour_phase;

  static void Construct(vos::PPCContext& ctx, SplitterEnemy* self, const be<float>* position);
  static void Destruct(SplitterEnemy* self);
  static uint32_t DeletingDestructor(SplitterEnemy* self, uint32_t options);  // 0
  static void DrawOverlay(SplitterEnemy* self);                               // 1
  static void DrawCustom(vos::PPCContext& ctx, SplitterEnemy* self);          // 2
  static void Update(vos::PPCContext& ctx, SplitterEnemy* self);              // 3
  static void GetModelTransform(Matrix* result, SplitterEnemy* self);         // 6
  static void OnMessage(vos::PPCContext& ctx, SplitterEnemy* self, EntityMessage* message);  // 9

  // The colour of a ramp phase: green to red below 1.0, red to green from 1.0 on.
  static void PhaseColour(be<float>* result, float phase);
  // first's timer ran out; second is its partner. Makes a new partner beside each.
  static void SplitPair(vos::PPCContext& ctx, SplitterEnemy* first, SplitterEnemy* second);
};
static_assert(offsetof(SplitterEnemy, splitter_node) == 128);
static_assert(offsetof(SplitterEnemy, split_timer) == 140);
static_assert(offsetof(SplitterEnemy, partner) == 144);
static_assert(offsetof(SplitterEnemy, scores) == 148);
static_assert(offsetof(SplitterEnemy, colour_phase) == 152);
static_assert(sizeof(SplitterEnemy) == kSplitterEnemyBytes);

extern vos::GuestVTable kSplitterEnemyVTable;

// Live members (constructed, not yet destroyed).
extern vos::GuestGlobal<be<int32_t>> g_splitter_live_count;
using SplitterOutline = std::array<be<float>, 2 * kSplitterOutlinePoints>;
extern vos::GuestGlobal<SplitterOutline> g_splitter_outline;
extern vos::GuestGlobal<uint8_t> g_splitter_outline_ready;

// The ramp's base red, the phase step of a split and the ramp's period.
constexpr float kSplitterRampBase = 0.2f;
constexpr float kSplitterPhaseStep = 0.5f;
constexpr double kSplitterRampPeriod = 2.0;
constexpr float kSplitterSpread = 20.0f;  // a new member's offset from its old one

}  // namespace ozu
