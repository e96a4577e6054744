/*
 * Runs enemies that live in linked pairs and multiply by splitting. Update is the centre: it
 * removes a member without a partner, counts the split timer, hands the pair to SplitPair when the
 * time and the live count allow, then applies the springs and the pulse. SplitPair builds two new
 * members, relinks the partners and moves the old members' colour phase on. Construct and Destruct
 * keep the live count and the list in balance, and Destruct also clears the partner's link, which
 * is how a survivor learns that it is alone.
 */
#include "enemies_a/splitter_enemy.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/video_mode.h"
#include "effects/colour_cycle.h"
#include "enemies_a/enemy_support.h"
#include "enemies_a/tunables.h"
#include "entities/entity_lists.h"
#include "foundation/random_spawn_position.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
constexpr int32_t kKindSplitter = 17;
// The ramp's slopes; the radius and the outline's angle step (twelve segments).
constexpr float kRampRise = 0.8f;
constexpr float kRampFall = -0.8f;
constexpr float kRadius = 14.0f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kSegmentFactor = 1.0f / 12.0f;
// Update: the wrap of a timer held back by the cap, the spring gains toward the partner and the tether, the
// damping, the pulse (rate, amplitude) and the separation (radius factor, strength).
constexpr double kTimerPeriod = 1.0;
constexpr float kPartnerGain = 0.5f;
constexpr float kTetherGain = 0.1f;
constexpr float kDamping = 0.9f;
constexpr float kPulseRate = 6.0f;
constexpr float kPulseAmplitude = 0.15f;
constexpr float kSeparationFactor = 1.5f;
constexpr float kSeparationStrength = 0.5f;
// Overlay: the hue's share of the colour cycle's phase and the glow size.
constexpr float kHueFactor = 2.0f;
constexpr float kGlowSize = 20.0f;

// Gives a starting time that is a random part of half the interval: a draw of 0.6 with an interval
// of 4 gives 1.2. The half comes from kSplitterPhaseStep, which is also the colour step, so
// changing that constant alters both.
float RandomTimer() { return float(g_splitter_split_interval->value) * (RandomFraction() * kSplitterPhaseStep); }

// Changes only o; the other side is pulled by its own Update. The position pull comes first and
// the velocity matching then works on its result: with gain 0.5, o at rest at 0 and the other at
// 10 moving at 2, the velocity goes to 5 and then to 3.5.
void SpringToward(WorldObject& o, const WorldObject& other, float gain) {
  o.vx = o.vx + gain * (other.x - o.x);
  o.vy = o.vy + gain * (other.y - o.y);
  o.vx = o.vx + gain * (other.vx - o.vx);
  o.vy = o.vy + gain * (other.vy - o.vy);
}

// Returns null when the allocation fails, so callers have to test it. The new member has no
// partner yet and must be given one before its first Update, which would otherwise kill it.
SplitterEnemy* NewMemberBeside(vos::PPCContext& ctx, const SplitterEnemy* old) {
  const uint32_t memory = vos::GuestNew(kSplitterEnemyBytes);
  if (!memory) return nullptr;
  be<float> d[2];
  RandomSpawnPosition(d, g_random.get(), kSplitterSpread);
  const be<float> at[2] = {old->base.base.x + d[0], old->base.base.y + d[1]};
  auto* member = vos::GuestToHost<SplitterEnemy>(memory);
  SplitterEnemy::Construct(ctx, member, at);
  return member;
}
}  // namespace

VOS_GUEST_GLOBAL(be<int32_t>, g_splitter_live_count);
VOS_GUEST_GLOBAL(SplitterOutline, g_splitter_outline);
VOS_GUEST_GLOBAL(uint8_t, g_splitter_outline_ready);

VOS_GUEST_VTABLE(kSplitterEnemyVTable,
                 &GuestEntry<&SplitterEnemy::DeletingDestructor>,  // 0
                 &GuestEntry<&SplitterEnemy::DrawOverlay>,         // 1
                 &GuestEntry<&SplitterEnemy::DrawCustom>,          // 2
                 &GuestEntry<&SplitterEnemy::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,                 // 4
                 &GuestEntry<&BounceOffEdge>,                      // 5
                 &GuestEntry<&SplitterEnemy::GetModelTransform>,   // 6
                 &GuestEntry<&Entity::SendMessage>,                // 7
                 &GuestEntry<&EmptyFunction>,                      // 8
                 &GuestEntry<&SplitterEnemy::OnMessage>,           // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,              // 10
                 &GuestEntry<&EmptyFunction>);                     // 11

void SplitterEnemy::Construct(vos::PPCContext&, SplitterEnemy* self, const be<float>* position) {
  WorldObject& o = self->base.base;
  Entity::Construct(&self->base, position, kKindSplitter, "SplitterEnemy");
  o.vtable = kSplitterEnemyVTable.guest();
  // The node needs its owner because it sits inside the object, and a walk of the list gets back
  // to the member through this pointer.
  self->splitter_node.owner = &o;
  ListNode::LinkAtTail(&self->splitter_node, EntityListHead(kListSplitters));
  self->split_timer = 0.0f;
  self->colour_phase = 0.0f;
  self->partner = 0u;
  // A new member earns no award when killed; SplitPair sets this to 1 once the member has taken
  // part in a split as an old one.
  self->scores = 0;
  o.flags |= kSplitterConstructorFlags;
  // This is the ramp's colour at phase 0, the same values that PhaseColour gives for the zero
  // colour_phase set above.
  const float colour[4] = {kSplitterRampBase, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) o.colour[i] = colour[i];
  o.radius = kRadius;
  // The circle is built once and shared by all members: 24 points make 12 segments, each a twelfth
  // of a turn. It stays at the base radius, and the pulse is applied through the scale.
  if (!*g_splitter_outline_ready) {
    BuildCircleOutline(g_splitter_outline->data(), kSplitterOutlinePoints / 2, kRadius, kFullTurn * kSegmentFactor);
    *g_splitter_outline_ready = 1;
  }
  o.line_count = kSplitterOutlinePoints;
  o.line_points = g_splitter_outline.guest();
  Entity::AddToEnemyCount(&self->base);
  *g_splitter_live_count = *g_splitter_live_count + 1;
}

void SplitterEnemy::Destruct(SplitterEnemy* self) {
  self->base.base.vtable = kSplitterEnemyVTable.guest();
  // The link must be cleared before this object goes away, or the partner would be left pointing
  // at freed memory. The partner's next Update sees the zero and kills it.
  if (SplitterEnemy* partner = self->partner.get()) partner->partner = 0u;
  *g_splitter_live_count = *g_splitter_live_count - 1;
  // The node is part of this object, so it has to leave the list before the memory can be
  // released.
  ListNode::Unlink(&self->splitter_node);
  Entity::Destruct(&self->base);
}

uint32_t SplitterEnemy::DeletingDestructor(SplitterEnemy* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void SplitterEnemy::DrawOverlay(SplitterEnemy* self) {
  WorldObject& o = self->base.base;
  const Vector4 point{o.x, o.y, 0.0f, 1.0f};
  ColourRecord c;
  CycleColour(&c, &point, kHueFactor * float(self->colour_phase));
  // The halved colour is written back to the object, alpha included, and replaces the ramp colour
  // from SplitPair. A later DrawCustom therefore draws the model with it too.
  for (int i = 0; i < 4; ++i) o.colour[i] = 0.5f * (&c.red)[i];
  ColourRecord half;
  for (int i = 0; i < 4; ++i) (&half.red)[i] = o.colour[i];
  const be<float> centre[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(centre, 0, &half, kGlowSize);
}

void SplitterEnemy::DrawCustom(vos::PPCContext& ctx, SplitterEnemy* self) {
  // Without a class record there is no model to look up, so nothing is drawn.
  if (!self->base.ClassRecord()) return;
  const ShapeRecord* model = ClassModel(&self->base);
  const WorldObject& o = self->base.base;
  // The class's own transform is reached through its table: the matrix lives on the guest stack.
  vos::GuestLocal<Matrix> m(ctx);
  Entity::BuildShapeTransform(ctx, m.get(), &self->base);
  DrawMaterialisingModel(m.get(), model, o.colour, o.Has(kFlagMaterialising), o.fade);
}

void SplitterEnemy::Update(vos::PPCContext& ctx, SplitterEnemy* self) {
  WorldObject& o = self->base.base;
  SplitterEnemy* partner = self->partner.get();
  // Returning at once matters, because everything below reads the partner.
  if (!partner) {
    EntityManager::Kill(&o);
    return;
  }
  self->split_timer = self->split_timer + *g_frame_delta;
  if (float(self->split_timer) > float(g_splitter_split_interval->value)) {
    // At the cap the timer keeps only its fraction, so 4.3 becomes 0.3 and the member tries again
    // later. The count is tested before the split, which can add two members.
    if (int32_t(*g_splitter_live_count) < int32_t(g_splitter_max_count->value))
      SplitPair(ctx, self, partner);
    else
      self->split_timer = float(std::fmod(double(float(self->split_timer)), kTimerPeriod));
  }
  // The local partner was read before any split, so in the update that splits the pull still goes
  // to the old partner. The new one takes over from the next update.
  SpringToward(o, partner->base.base, kPartnerGain);
  // The tether is cleared by its member's destructor (flag 0x4000), so a set one names a live member.
  if (WorldObject* tether = o.owner_player.get()) SpringToward(o, *tether, kTetherGain);
  o.vx = o.vx * kDamping;
  o.vy = o.vy * kDamping;
  const float p = kPulseRate * float(self->split_timer);
  // Members that have split use the cosine and fresh ones the sine, so the two kinds pulse a
  // quarter cycle apart. The scale stays between 0.85 and 1.15, and the radius between 11.9 and
  // 16.1.
  const float f = float(self->scores == 1 ? std::cos(double(p)) : std::sin(double(p)));
  const float scale = 1.0f + kPulseAmplitude * f;
  o.scale_x = scale;
  o.scale_y = scale;
  o.radius = scale * kRadius;
  // Neighbours are kept off at one and a half times the pulsing radius, which is 21 when the scale
  // is 1.
  Entity::PushApartFromNeighbours(&self->base, kSeparationFactor * float(o.radius), kSeparationStrength);
}

void SplitterEnemy::GetModelTransform(Matrix* result, SplitterEnemy* self) {
  RotatingModelMatrix(result, &self->base.base);
}

void SplitterEnemy::OnMessage(vos::PPCContext& ctx, SplitterEnemy* self, EntityMessage* message) {
  // This member dies first, and the dead test below is then what ends the exchange: the partner's
  // handler comes back to this member and must find it already marked, or the two would call each
  // other without end.
  Entity::Die(ctx, &self->base, message, self->scores ? kDieOwnColour : (kDieOwnColour | kDieNoAward));
  SplitterEnemy* partner = self->partner.get();
  if (partner && !partner->base.base.Has(kFlagDead))
    CallOnKilled(ctx, &partner->base.base, vos::HostToGuest(message));
}

void SplitterEnemy::PhaseColour(be<float>* result, float t) {
  if (t < 1.0f) {
    result[0] = kSplitterRampBase + kRampRise * t;
    result[1] = 1.0f + kRampFall * t;
  } else {
    result[0] = 1.0f + kRampFall * (t - 1.0f);
    result[1] = kSplitterRampBase + kRampRise * (t - 1.0f);
  }
  result[2] = 0.0f;
  result[3] = 1.0f;
}

void SplitterEnemy::SplitPair(vos::PPCContext& ctx, SplitterEnemy* first, SplitterEnemy* second) {
  // Both timers restart, not just the one that ran out, so the partner does not split again
  // straight away. Separate draws keep the later splits from falling together.
  first->split_timer = RandomTimer();
  second->split_timer = RandomTimer();
  first->scores = 1;
  second->scores = 1;
  SplitterEnemy* new1 = NewMemberBeside(ctx, first);
  SplitterEnemy* new2 = NewMemberBeside(ctx, second);
  // The tethers cross over: each new member is tied to the old member that does not become its
  // partner. This holds the two resulting pairs loosely together through the weaker tether spring.
  if (new1) new1->base.base.owner_player = &second->base.base;
  if (new2) new2->base.base.owner_player = &first->base.base;
  // Both directions of the link are set together, since Destruct and OnMessage each reach the
  // other member through its own side.
  if (new1) {
    first->partner = new1;
    new1->partner = first;
    new1->split_timer = RandomTimer();
  }
  if (new2) {
    second->partner = new2;
    new2->partner = second;
    new2->split_timer = RandomTimer();
  }
  // The copy has to come before the advance below, so that a new member starts at the phase its
  // old one had before this split.
  if (new1) new1->colour_phase = first->colour_phase;
  if (new2) new2->colour_phase = second->colour_phase;
  // An old member moves half a unit along the ramp and wraps at 2.0: 0.5 becomes 1.0, and 1.5
  // returns to 0.
  first->colour_phase = float(std::fmod(double(float(first->colour_phase) + kSplitterPhaseStep), kSplitterRampPeriod));
  second->colour_phase =
      float(std::fmod(double(float(second->colour_phase) + kSplitterPhaseStep), kSplitterRampPeriod));
  // The colours are set last, once all the phases are final, and members that could not be
  // allocated are skipped.
  for (SplitterEnemy* member : {first, second, new1, new2})
    if (member) PhaseColour(member->base.base.colour, member->colour_phase);
}

VOS_GUEST_FUNCTION(SplitterEnemy::Construct);
VOS_GUEST_FUNCTION(SplitterEnemy::Destruct);
VOS_GUEST_FUNCTION(SplitterEnemy::DeletingDestructor);
VOS_GUEST_FUNCTION(SplitterEnemy::DrawOverlay);
VOS_GUEST_FUNCTION(SplitterEnemy::DrawCustom);
VOS_GUEST_FUNCTION(SplitterEnemy::Update);
VOS_GUEST_FUNCTION(SplitterEnemy::GetModelTransform);
VOS_GUEST_FUNCTION(SplitterEnemy::OnMessage);
VOS_GUEST_FUNCTION(SplitterEnemy::PhaseColour);
VOS_GUEST_FUNCTION(SplitterEnemy::SplitPair);

}  // namespace ozu
