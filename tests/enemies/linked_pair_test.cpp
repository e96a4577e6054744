// The linked pair: the spring, spin and drift of the update, what bullets, blasts and a lost partner do, the beam
// crossing with its blasts and streak cues, the edge bounce and the model transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/tunables.h"
#include "entities/blast.h"
#include "entities/enemy_kinds.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "state/game_object.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// Builds pairs in a test world, drives them with updates, messages and ship moves, and reads back
// velocities, links, flags, blasts and cue ids. NewPair joins two members by mutual partner links
// and marks the first as leader, whose spring, spin and drift govern both. Update moves one member
// at a time, while UpdateAll looks for ships crossing the line between partners, so the crossing
// tests need ships with a previous position. Tests overwrite tunables through their globals and
// compute the expected numbers from the same globals. Recorded calls are cleared after the set-up
// wherever a test compares the exact list of cues.
class PairTest : public WorldTest {
 protected:
  EnemyType15* NewMember(float x, float y) {
    auto* m = vos::GuestToHost<EnemyType15>(vos::GuestNew(kEnemyType15Bytes));
    const be<float> position[2] = {x, y};
    EnemyType15::Construct(ctx, m, position);
    // A new member is still appearing, so the flag is dropped by hand and the tests see an arrived
    // member from the first Update on.
    m->base.base.flags &= ~uint32_t(kFlagMaterialising);
    return m;
  }
  // As the factory makes them: the leader first.
  std::pair<EnemyType15*, EnemyType15*> NewPair(float ax, float ay, float bx, float by) {
    EnemyType15* a = NewMember(ax, ay);
    EnemyType15* b = NewMember(bx, by);
    a->is_leader = 1;
    // The links must point both ways: a member without a partner ends itself on its next Update,
    // and a blast on one member has to reach the other.
    a->partner = b;
    b->partner = a;
    return {a, b};
  }
  TestShip* ShipMoving(float x0, float y0, float x1, float y1) {
    // The ship is made at the end of its move and only its previous position is set back, so a
    // crossing can be tested without running a movement step.
    TestShip* s = NewTestShip(x1, y1);
    s->ship.prev_x = x0;
    s->ship.prev_y = y0;
    return s;
  }
  static std::vector<int64_t> Cues() {
    return CueDouble::Cues();
  }
  // Spring and spin only: no drift kick, no damping.
  void Quiet() {
    // Damping multiplies the velocity, so 1 leaves it untouched, and with no kick the drift of a
    // new pair stays out of the sums. Tests can then compare velocity with the bare spring or
    // spin.
    g_linked_pair_drift_kick->value = 0.0f;
    g_linked_pair_damping->value = 1.0f;
  }
};

TEST_F(PairTest, ConstructedMembersAreCountedAppearingAndPickTheirSpinFromOneDraw) {
  // Drawing from a copy predicts the constructor's number without using it up. The index
  // comparison below then proves that construction advanced the real generator by exactly one
  // draw.
  RandomGenerator peek = *g_random;
  const float first = float(RandomGenerator::Next(&peek)) * kPairUnitFraction;
  auto* m = vos::GuestToHost<EnemyType15>(vos::GuestNew(kEnemyType15Bytes));
  const be<float> position[2] = {5.0f, 6.0f};
  EnemyType15::Construct(ctx, m, position);
  // The comparison is strict, so a draw of exactly 0.5 gives +1.
  EXPECT_EQ(float(m->spin_sign), first > 0.5f ? -1.0f : 1.0f);
  EXPECT_EQ(uint32_t(g_random->index), uint32_t(peek.index));
  EXPECT_EQ(uint32_t(m->base.base.flags) & 0x414u, 0x414u);
  // The previous position starts at the spawn point. The crossing check depends on this for pairs
  // that are still appearing.
  EXPECT_EQ(float(m->prev_x), 5.0f);
  EXPECT_EQ(OnList(kListEnemyType15), std::vector<WorldObject*>{&m->base.base});
  EXPECT_EQ(int32_t(*g_live_enemy_count), 1);
}

TEST_F(PairTest, ABulletOnlyFlashesAMemberAndTheFlashFadesAsItsCube) {
  auto [a, b] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
  Message(&b->base.base, &b->base.base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FALSE(b->base.base.Has(kFlagDead));
  EXPECT_EQ(float(b->hit_flash), 1.0f);
  EnemyType15::Update(ctx, b);
  // One Update lowers the flash from 1 by the decay before the colour is blended, and the blend
  // weight is the cube of what is left. With a decay of 0.1, h would be 0.9 and f 0.729.
  const float h = 1.0f - kPairFlashDecay, f = h * h * h;
  const float flash[4] = {kPairFlashRed, kPairRadius, kPairFlashBlue, 1.0f};
  for (int i = 0; i < 4; ++i) {
    const float c = g_linked_pair_colour->value[i];
    EXPECT_FLOAT_EQ(float(b->base.base.colour[i]), c + (flash[i] - c) * f) << i;
  }
}

TEST_F(PairTest, ABlastOnEitherMemberKillsBothEachWithItsOwnAward) {
  for (EntitySlot slot : {EntitySlot::kOnKilled, EntitySlot::kOnHit}) {
    // Each round needs a new pair because the blast leaves both members dead. The message goes to
    // the follower, which shows that death also travels from follower to leader.
    auto [a, b] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
    ClearRecordedCalls();
    WorldObject* source = NewWorldObject(0.0f, 100.0f);
    Message(&b->base.base, source, kMessageBlast, slot);
    EXPECT_TRUE(a->base.base.Has(kFlagDead));
    EXPECT_TRUE(b->base.base.Has(kFlagDead));
    EXPECT_EQ(Cues(), (std::vector<int64_t>{2, 2})) << "each member through its own death";
  }
}

TEST_F(PairTest, TheSpringIsClampedToTheRestDistanceAndActsOnBothFromTheLeader) {
  Quiet();
  g_enemy_type15_orbit_speed->value = 0.0f;
  const float s = g_linked_pair_length->value;
  float y = 0.0f;
  for (float distance : {10.0f * s, s + 7.0f, 0.25f * s}) {
    SCOPED_TRACE(distance);
    y += 500.0f;  // clear of the earlier pairs
    auto [a, b] = NewPair(0.0f, y, distance, y);
    EnemyType15::Update(ctx, a);
    // The stretch is limited to one rest length either way. At 10s the raw 9s becomes s, at s + 7
    // it is 7 as long as s is at least 7, and at 0.25s it is -0.75s, which pushes the members
    // apart.
    const float e = std::clamp(distance - s, -s, s);
    EXPECT_FLOAT_EQ(float(a->base.base.vx), e);
    EXPECT_FLOAT_EQ(float(b->base.base.vx), -e);
    EnemyType15::Update(ctx, b);  // the follower applies no spring of its own
    EXPECT_FLOAT_EQ(float(b->base.base.vx), -e);
  }
}

TEST_F(PairTest, BothMembersSpinTheLeadersWayAcrossTheLine) {
  Quiet();
  // The rest length equals the distance between the members, so the spring contributes nothing and
  // only the spin is left in the velocities.
  g_linked_pair_length->value = 100.0f;
  auto [a, b] = NewPair(0.0f, 0.0f, 100.0f, 0.0f);
  // The signs differ on purpose: if the follower used its own +1, its vy would come out with the
  // opposite sign.
  a->spin_sign = -1.0f;
  b->spin_sign = 1.0f;
  EnemyType15::Update(ctx, a);
  EnemyType15::Update(ctx, b);
  // With an orbit speed of 3, spin is -3, the leader gets vy = 3 and the follower -3, so the two
  // circle each other instead of moving off together.
  const float spin = -g_enemy_type15_orbit_speed->value;
  EXPECT_FLOAT_EQ(float(a->base.base.vy), -spin);  // u = (1, 0): spin x (0, -1)
  EXPECT_FLOAT_EQ(float(b->base.base.vy), spin);   // u = (-1, 0)
}

TEST_F(PairTest, MembersCloserThanTheMinimumSkipSpringAndSpinButStillDriftAndDamp) {
  g_linked_pair_damping->value = 0.5f;
  auto [a, b] = NewPair(0.0f, 0.0f, 0.5f * kPairMinimumSeparation, 0.0f);
  a->base.base.radius = 0.1f;  // not overlapping, so the separation leaves them alone
  b->base.base.radius = 0.1f;
  // The copy is taken after both members are built, since each construction draws a number. The
  // kick predicted here is then the one the leader's Update takes.
  RandomGenerator peek = *g_random;
  be<float> kick[2];
  RandomSpawnPosition(kick, &peek, g_linked_pair_drift_kick->value);
  EnemyType15::Update(ctx, a);
  const float decay = g_enemy_type15_drift_decay->value;
  EXPECT_FLOAT_EQ(float(a->drift_x), kick[0] * decay);
  // The order matters: the kick enters the drift, the drift decays, it is added to the velocity,
  // and the sum is damped. A kick of 2 with a decay of 0.9 gives a drift of 1.8 and a velocity of
  // 0.9.
  EXPECT_FLOAT_EQ(float(a->base.base.vx), kick[0] * decay * 0.5f);
  EXPECT_FLOAT_EQ(float(a->base.base.vy), kick[1] * decay * 0.5f);
  EnemyType15::Update(ctx, b);
  // The follower is carried by the leader's drift, not by a kick of its own, so the pair wanders
  // as one.
  EXPECT_FLOAT_EQ(float(b->base.base.vx), float(a->drift_x) * 0.5f);
}

TEST_F(PairTest, AMemberWhosePartnerIsDeletedEndsItselfOnItsNextUpdate) {
  auto [a, b] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
  EntityManager::Kill(&a->base.base);
  // The link is checked after the flush because the killed member's destructor is what clears it.
  Flush();
  EXPECT_EQ(b->partner.get(), nullptr) << "the destructor clears the survivor's link";
  EXPECT_FALSE(b->base.base.Has(kFlagDead));
  EnemyType15::Update(ctx, b);
  EXPECT_TRUE(b->base.base.Has(kFlagDead));
  // ReleasePartner clears both links.
  auto [c, d] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
  EnemyType15::ReleasePartner(d);
  EXPECT_EQ(c->partner.get(), nullptr);
  EXPECT_EQ(d->partner.get(), nullptr);
}

TEST_F(PairTest, TheEdgeBounceKeepsTheTangentialPartsOfVelocityAndDrift) {
  EnemyType15* m = NewMember(0.0f, 0.0f);
  m->base.base.vx = 3.0f;
  m->base.base.vy = -4.0f;
  m->drift_x = 1.0f;
  m->drift_y = -2.0f;
  const be<float> normal[2] = {0.0f, 1.0f};
  // Only the part along the normal changes sign, so (3, -4) becomes (3, 4). The drift has to turn
  // as well, because later updates add it to the velocity and would press the member back against
  // the edge.
  EnemyType15::OnArenaEdge(m, normal);
  EXPECT_EQ(float(m->base.base.vx), 3.0f);
  EXPECT_EQ(float(m->base.base.vy), 4.0f);
  EXPECT_EQ(float(m->drift_x), 1.0f);
  EXPECT_EQ(float(m->drift_y), 2.0f);
}

TEST_F(PairTest, ALoneMemberIsRotatedAtItsPositionAndAPairedOneFacesItsPartner) {
  EnemyType15* lone = NewMember(30.0f, 40.0f);
  lone->base.base.angle = 0.0f;
  Matrix m;
  EnemyType15::GetModelTransform(&m, lone);
  // Indices 0, 5 and 10 are the diagonal of the rotation, so angle 0 must give the identity. The
  // position follows from index 12.
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(float(m.m[i]), i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(float(m.m[12]), 30.0f);
  EXPECT_EQ(float(m.m[13]), 40.0f);
  auto [a, b] = NewPair(0.0f, 0.0f, 0.0f, 80.0f);
  EnemyType15::GetModelTransform(&m, a);
  EXPECT_NEAR(float(m.m[8]), 0.0f, 1e-4f);  // row 2, the model's z, along the partner
  EXPECT_NEAR(float(m.m[9]), 1.0f, 1e-4f);
}

class CrossingTest : public PairTest {
 protected:
  int Blasts() { return int(OnList(kListBlasts).size()); }
};

TEST_F(CrossingTest, AShipCrossingTheBeamFiresTwoBlastsAndKillsBothWithCode5) {
  auto [a, b] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
  TestShip* ship = ShipMoving(0.0f, -20.0f, 0.0f, 3.0f);
  ClearRecordedCalls();
  EnemyType15::UpdateAll(ctx);
  EXPECT_TRUE(a->base.base.Has(kFlagDead));
  EXPECT_TRUE(b->base.base.Has(kFlagDead));
  std::vector<WorldObject*> blasts = OnList(kListBlasts);
  ASSERT_EQ(blasts.size(), 2u);
  EXPECT_EQ(float(blasts[0]->x), -50.0f);
  EXPECT_EQ(float(blasts[1]->x), 50.0f);
  // Both blasts belong to the ship that crossed, which is how the crossing is credited to its
  // player.
  for (WorldObject* blast : blasts) {
    EXPECT_EQ(blast->owner_player.get(), &ship->ship.base.base);
    EXPECT_EQ(int32_t(reinterpret_cast<Blast*>(blast)->variant), kBlastTether);
    EXPECT_FLOAT_EQ(float(reinterpret_cast<Blast*>(blast)->current_radius), kPairBlastRadius * kPairBlastGrowth);
  }
  // The crossing is silent but for its streak cue.
  EXPECT_EQ(Cues(), std::vector<int64_t>{42});
}

TEST_F(CrossingTest, OnlyAShipThatReachesTheBandBetweenTheMembersTriggers) {
  struct Case {
    const char* name;
    float x0, y0, x1, y1;
    bool crosses;
  };
  // The band reaches w to either side of the line, and the cases end one unit outside or inside
  // it. The ship that passes through ends 30 units away and still counts, so its path is tested
  // and not just where it stops. Along the line the leader's end at x = -50 is included, while x =
  // -60 and 60 lie beyond the members.
  const float w = kPairBeamHalfWidth;
  for (const Case& k : {Case{"stays clear on one side", 0.0f, -30.0f, 0.0f, -w - 1.0f, false},
                        Case{"stays clear on the other", 0.0f, 30.0f, 0.0f, w + 1.0f, false},
                        Case{"inside the band from below", 0.0f, -30.0f, 0.0f, -w + 1.0f, true},
                        Case{"inside the band from above", 0.0f, 30.0f, 0.0f, w - 1.0f, true},
                        Case{"passed through", 0.0f, -30.0f, 0.0f, 30.0f, true},
                        Case{"beyond the leader", -60.0f, -30.0f, -60.0f, 0.0f, false},
                        Case{"beyond the partner", 60.0f, -30.0f, 60.0f, 0.0f, false},
                        Case{"at the leader's end", -50.0f, -30.0f, -50.0f, 0.0f, true}}) {
    SCOPED_TRACE(k.name);
    auto [a, b] = NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
    TestShip* ship = ShipMoving(k.x0, k.y0, k.x1, k.y1);
    EnemyType15::UpdateAll(ctx);
    EXPECT_EQ(a->base.base.Has(kFlagDead), k.crosses);
    // A ship, pair or blast left over would take part in the next case, so the field is emptied
    // each time. Blasts are listed after the first flush and need a second one.
    EntityManager::Kill(&ship->ship.base.base);
    EntityManager::Kill(&a->base.base);
    EntityManager::Kill(&b->base.base);
    Flush();
    for (WorldObject* blast : OnList(kListBlasts)) EntityManager::Kill(blast);
    Flush();
  }
}

TEST_F(CrossingTest, APairCloserThanOneUnitIsSkippedAndASpawningPairIsNot) {
  auto [a, b] = NewPair(0.0f, 0.0f, 0.5f, 0.0f);
  // The ship passes midway between the members and stops on the line, so only their distance of
  // 0.5 keeps the pair alive.
  ShipMoving(0.25f, -30.0f, 0.25f, 0.0f);
  EnemyType15::UpdateAll(ctx);
  EXPECT_FALSE(a->base.base.Has(kFlagDead));
  // While appearing its previous positions are the constructor's.
  auto [c, d] = NewPair(100.0f, 100.0f, 200.0f, 100.0f);
  // NewMember cleared this flag, so it is set again to put the pair back into its appearing phase.
  c->base.base.flags |= kFlagMaterialising;
  d->base.base.flags |= kFlagMaterialising;
  ShipMoving(150.0f, 70.0f, 150.0f, 100.0f);
  EnemyType15::UpdateAll(ctx);
  EXPECT_TRUE(c->base.base.Has(kFlagDead));
}

TEST_F(CrossingTest, TwoShipsInOneFrameCreditOnlyTheFirst) {
  NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
  TestShip* first = ShipMoving(-10.0f, -30.0f, -10.0f, 1.0f);
  ShipMoving(10.0f, -30.0f, 10.0f, 1.0f);
  ClearRecordedCalls();
  EnemyType15::UpdateAll(ctx);
  // Both ships end inside the band, so a second credited crossing would add another cue here.
  EXPECT_EQ(Cues(), std::vector<int64_t>{42});
  for (WorldObject* blast : OnList(kListBlasts)) EXPECT_EQ(blast->owner_player.get(), &first->ship.base.base);
}

TEST_F(CrossingTest, CrossingsWithinTheWindowRunTheStreakCuesAndAGapRestartsIt) {
  GameObject& game = *g_game_object;
  TestShip* ship = ShipMoving(0.0f, -30.0f, 0.0f, 0.0f);
  ship->ship.user = 0;
  const float window = g_linked_pair_streak_window->value;
  game.play_clock = 100.0f;
  ClearRecordedCalls();
  for (int i = 0; i < 7; ++i) {
    // Rounds are half a window apart, so the first five step from 42 to 46 and the sixth wraps to
    // 42. The last comes one and a half windows and 0.5 later, and its 42 instead of 43 shows the
    // restart.
    if (i == 6) game.play_clock = game.play_clock + window + 0.5f;
    // The ship's two positions never change, so it crosses the beam of each new pair; the earlier
    // pairs are already dead.
    NewPair(-50.0f, 0.0f, 50.0f, 0.0f);
    EnemyType15::UpdateAll(ctx);
    game.play_clock = game.play_clock + 0.5f * window;
  }
  EXPECT_EQ(Cues(), (std::vector<int64_t>{42, 43, 44, 45, 46, 42, 42}));
}

}  // namespace
}  // namespace ozu::test
