/*
 * Runs the head of a chain: its update counts the timers down and adds segments at the tip, and
 * its hit handler kills segments from the tip back. The segment list is circular with the head's
 * own node as the end mark, recognised by its null owner, and the loops here rely on that.
 * Segments raise segment_count when built and lower it when they detach, so the head itself only
 * reads the count after construction. On destruction the head lets its segments go rather than
 * deleting them.
 */
#include "enemies_a/chain_enemy.h"

#include <cmath>
#include <iterator>

#include "draw/video_mode.h"
#include "enemies_a/chain_segment.h"
#include "enemies_a/tunables.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(ChainOutline, g_chain_head_outline);
VOS_GUEST_GLOBAL(ChainOutline, g_chain_segment_outline);

VOS_GUEST_VTABLE(kEnemyType18VTable,
                 &GuestEntry<&EnemyType18::DeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,                 // 1
                 &GuestEntry<&Entity::DrawDefault>,              // 2
                 &GuestEntry<&EnemyType18::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,               // 4
                 &GuestEntry<&EmptyFunction>,                    // 5 (never kept in the arena)
                 &GuestEntry<&Entity::GetCustomMatrix>,          // 6
                 &GuestEntry<&EnemyType18::OnHit>,               // 7
                 &GuestEntry<&EmptyFunction>,                    // 8
                 &GuestEntry<&Entity::OnKilled>,                 // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,            // 10
                 &GuestEntry<&EmptyFunction>);                   // 11

namespace {

// The head: a hexagon-like eye of four segments pointing along its heading; the segment: a flat link.
constexpr float kHeadOutline[2 * kChainHeadOutlinePoints] = {
    16.0f, 0.0f, 0.0f, 14.0f, 0.0f, 14.0f, -10.0f, 0.0f, -10.0f, 0.0f, 0.0f, -14.0f, 0.0f, -14.0f, 16.0f, 0.0f,
};
// Points go in pairs, one line per pair, so each corner appears twice: eight points make the four
// sides of a 24-unit square.
constexpr float kSegmentOutline[2 * kChainSegmentOutlinePoints] = {
    -12.0f, -12.0f, 12.0f, -12.0f, 12.0f, -12.0f, 12.0f, 12.0f, 12.0f, 12.0f, -12.0f, 12.0f, -12.0f, 12.0f,
    -12.0f, -12.0f,
};

void InitChainOutlines() {
  for (size_t i = 0; i < std::size(kHeadOutline); ++i) (*g_chain_head_outline)[i] = kHeadOutline[i];
  for (size_t i = 0; i < std::size(kSegmentOutline); ++i) (*g_chain_segment_outline)[i] = kSegmentOutline[i];
}

// On an empty list prev leads back to the head node, whose owner is null, so the result is null.
// The cast holds because the WorldObject sits at offset 0 of the segment.
EntityKind29* Newest(EnemyType18* self) {
  return reinterpret_cast<EntityKind29*>(self->segments.prev->owner.get());
}

}  // namespace

VOS_GUEST_FUNCTION(InitChainOutlines);
VOS_STATIC_INITIALIZER("09.enemies_a.enemy_type18.0", InitChainOutlines);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type18.1", g_chain_segment_spread, "ChainSegmentSpread",
                         kChainSegmentSpread, 0.0f, 1.0f);
// The arguments after the name are the default, the minimum and the maximum.
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type18.2", g_chain_segment_interval, "ChainSegmentInterval",
                         kChainHeadGreen, 0.0f, kChainSegmentSpacing);
OZU_FLOAT_RANGE_VARIABLE("09.enemies_a.enemy_type18.3", g_chain_regrow_delay, "ChainRegrowDelay", kChainRegrowDelay,
                         0.0f, kChainSegmentSpacing);
OZU_INT_RANGE_VARIABLE("09.enemies_a.enemy_type18.4", g_chain_max_segments, "ChainMaxSegments", 12, 0, 20);
OZU_INT_RANGE_VARIABLE("09.enemies_a.enemy_type18.5", g_chain_segments_per_hit, "ChainSegmentsPerHit", 1, 0, 5);

void EnemyType18::Construct(vos::PPCContext&, EnemyType18* self, const be<float>* position, float heading) {
  Entity::Construct(&self->base, position, kKindEnemyType18, "EnemyType18");
  WorldObject& o = self->base.base;
  // Set after the base constructor, so that this class's slots are the ones in force from here on.
  o.vtable = kEnemyType18VTable.guest();
  o.angle = heading;
  o.scale_x = 1.0f;
  o.scale_y = 1.0f;
  o.radius = kChainHeadRadius;
  o.flags |= kChainHeadFlags;
  o.colour[0] = 1.0f;
  o.colour[1] = kChainHeadGreen;
  o.colour[2] = kChainHeadBlue;
  o.colour[3] = 1.0f;
  o.line_count = kChainHeadOutlinePoints;
  o.line_points = g_chain_head_outline.guest();
  self->chain_node.owner = &o;
  ListNode::LinkAtTail(&self->chain_node, EntityListHead(kListEnemyType18));
  // The null owner is what marks this node as the list head; with anything else here the walks
  // over the list would not stop.
  self->segments.owner = 0u;
  ListNode::MakeEmpty(&self->segments);
  // A timer of 0 makes the first update grow a segment at once.
  self->growth_timer = 0.0f;
  self->segment_count = 0;
  self->hit_cooldown = 0.0f;
  self->flash = 0.0f;
}

// At rest this gives (1, 0.4, 0.15); right after a hit, with v = 1, it gives (2, 0.9, 0.3), so red
// goes above 1.
void EnemyType18::FlashColour(const EnemyType18* self, be<float>* colour) {
  const float v = self->flash;
  colour[0] = 1.0f + v;
  colour[1] = kChainHeadGreen + kChainFlashGreen * v;
  colour[2] = kChainHeadBlue * (1.0f + v);
  colour[3] = 1.0f;
}

void EnemyType18::Update(vos::PPCContext& ctx, EnemyType18* self) {
  WorldObject& o = self->base.base;
  const float dt = *g_frame_delta;
  if (self->hit_cooldown > 0.0f) self->hit_cooldown = self->hit_cooldown - dt;
  // A full flash of 1.0 is gone after a third of a unit of frame time.
  const float f = self->flash - dt * kChainFlashDecay;
  self->flash = f >= 0.0f ? f : 0.0f;
  self->growth_timer = self->growth_timer - dt;
  if (!(self->growth_timer > 0.0f)) {
    if (self->segment_count < g_chain_max_segments->value) {
      EntityKind29* newest = Newest(self);
      // The first segment grows from the head, later ones from the newest segment.
      WorldObject* anchor = newest ? &newest->base.base : &o;
      const float anchor_heading = anchor->angle;
      const float heading = anchor_heading + RandomUnit(g_random.get(), g_chain_segment_spread->value);
      const float reach = anchor->radius;
      const float ax = float(std::cos(double(anchor_heading))), ay = float(std::sin(double(anchor_heading)));
      const float nx = float(std::cos(double(heading))), ny = float(std::sin(double(heading)));
      // Goes from the anchor's centre to its rim along the anchor's heading, then one segment
      // radius along the new heading, so the two pieces meet at the joint. With no deviation, a
      // head at x = 0 with heading 0 puts the first segment at 16 + 12 = 28 and the second at 28 +
      // 12 + 12 = 52.
      const be<float> position[2] = {anchor->x + reach * ax + kChainSegmentSpacing * nx,
                                     anchor->y + reach * ay + kChainSegmentSpacing * ny};
      // Without memory the chain only waits for the next interval.
      if (const uint32_t memory = vos::GuestNew(kEntityKind29Bytes))
        EntityKind29::Construct(ctx, vos::GuestToHost<EntityKind29>(memory), position, self, heading);
    }
    // Restarted even when the chain is full or memory ran out. A long frame still adds one segment
    // at most, as the time overrun is dropped.
    self->growth_timer = g_chain_segment_interval->value;
  }
  o.vx = 0.0f;
  o.vy = 0.0f;
  FlashColour(self, o.colour);
}

void EnemyType18::OnHit(vos::PPCContext& ctx, EnemyType18* self, EntityMessage* message) {
  // The cooldown stops bullets only; other messages get through.
  if (self->hit_cooldown > 0.0f && message->code == kMessageBulletHit) return;
  const uint32_t address = vos::HostToGuest(message);
  for (int32_t pass = 0; pass < g_chain_segments_per_hit->value; ++pass) {
    // The tip is looked up again on each pass, because a killed segment takes itself off the list.
    // Once the list is empty the remaining passes do nothing.
    if (EntityKind29* newest = Newest(self)) CallOnKilled(ctx, &newest->base.base, address);
  }
  // Tested after the loop, so a hit that takes the last segment kills the head as well.
  if (self->segment_count <= 0) CallOnKilled(ctx, &self->base.base, address);
  self->growth_timer = g_chain_regrow_delay->value;
  self->flash = 1.0f;
  // Turns a number of frames into time at the current frame's length: 10 frames at a delta of 0.5
  // give 5.
  self->hit_cooldown = float(*g_frame_delta) * float(g_enemy_type18_hit_immunity_frames->value);
}

// Clearing the parent makes a segment's later Detach a no-op, so it never reaches back into a head
// that is gone, and its next update sees no parent and ends it.
void EnemyType18::ReleaseSegments(EnemyType18* self) {
  for (;;) {
    ListNode* node = self->segments.prev.get();
    auto* segment = reinterpret_cast<EntityKind29*>(node->owner.get());
    if (!segment) break;
    ListNode::Unlink(node);
    segment->parent = 0u;
  }
}

void DestroyOwningList(vos::PPCContext& ctx, ListNode* head) {
  for (;;) {
    ListNode* node = head->prev.get();
    WorldObject* owner = node->owner.get();
    if (!owner) break;
    // The node lies inside the object it belongs to, so it has to leave the list before that
    // object is freed.
    ListNode::Unlink(node);
    CallDeletingDestructor(ctx, owner, 1);
  }
}

void EnemyType18::Destruct(vos::PPCContext& ctx, EnemyType18* self) {
  self->base.base.vtable = kEnemyType18VTable.guest();
  // Must come before DestroyOwningList, which would otherwise delete the segments on the spot;
  // after this it finds the list empty.
  ReleaseSegments(self);
  DestroyOwningList(ctx, &self->segments);
  ListNode::Unlink(&self->chain_node);
  Entity::Destruct(&self->base);
}

uint32_t EnemyType18::DeletingDestructor(vos::PPCContext& ctx, EnemyType18* self, uint32_t options) {
  Destruct(ctx, self);
  const uint32_t address = vos::HostToGuest(self);
  // Bit 0 asks for the memory to be freed too; without it the object is only torn down.
  if (options & 1) vos::GuestDelete(address);
  return address;
}

VOS_GUEST_FUNCTION(EnemyType18::Construct);
VOS_GUEST_FUNCTION(EnemyType18::Destruct);
VOS_GUEST_FUNCTION(EnemyType18::DeletingDestructor);
VOS_GUEST_FUNCTION(EnemyType18::Update);
VOS_GUEST_FUNCTION(EnemyType18::OnHit);
VOS_GUEST_FUNCTION(EnemyType18::ReleaseSegments);
VOS_GUEST_FUNCTION(EnemyType18::FlashColour);
VOS_GUEST_FUNCTION(DestroyOwningList);

}  // namespace ozu
