// The vortex: strikes, hurt and death with or without a blast, swallowing up to one past the limit, the
// overload's release, the warning cue, the pull's rules and the bullet bend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cue/cue_playback.h"
#include "enemies/enemy_test_support.h"
#include "enemies_a/tunables.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/blast.h"
#include "entities/bullet.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

// Each test builds a small world, drives the vortex's strike, update, pull or glow code directly
// and reads back flags, velocities, object lists and counts of recorded cues. Hit points link the
// behaviours: strikes lower them, swallowing raises them, and a vortex holding more than 12
// overloads on its next update. Tests that need a given state write hit_points themselves after
// construction, because the constructor fills it in. Strike goes through the on-hit slot and takes
// one hit point at a time, while a plain Message with no slot kills outright.
class VortexTest : public WorldTest {
 protected:
  VortexTest() {
    // Its own transform, reached through its table, as the authored record has it.
    AddClassRecord("EnemyType4", true)->orientation = kOrientationCustom;
    CollectParticles();
  }
  EnemyType4* Vortex(float x = 0.0f, float y = 0.0f) { return Appeared(Make<EnemyType4>(ctx, x, y)); }
  void Strike(EnemyType4* v, WorldObject* source, int32_t code = kMessageBulletHit) {
    Message(Obj(v), source, code, EntitySlot::kOnHit);
  }
};

TEST_F(VortexTest, ConstructionSetsTheRecordAndBuildsTheSharedOutlineOnce) {
  EnemyType4* a = Make<EnemyType4>(ctx, 10.0f, 20.0f);
  EXPECT_EQ(Obj(a)->kind, 3);
  // Masking before comparing demands every constructor flag but tolerates other bits.
  EXPECT_EQ(uint32_t(Obj(a)->flags) & kVortexConstructorFlags, kVortexConstructorFlags);
  EXPECT_EQ(int32_t(a->hit_points), 6);
  // The radius is the base size plus the hit points, 6 at the start.
  EXPECT_EQ(float(Obj(a)->radius), kVortexSizeBase + 6.0f);
  EXPECT_EQ(uint32_t(Obj(a)->line_count), 48u);
  EXPECT_EQ(OnList(kListEnemyType4), std::vector<WorldObject*>{Obj(a)});
  EXPECT_EQ(*g_live_enemy_count, 1);
  const float first = (*g_enemy_type4_outline)[0];
  EXPECT_FLOAT_EQ(first, 1.0f);  // a unit circle, scaled by the size
  (*g_enemy_type4_outline)[0] = 7.0f;
  // A unit circle cannot hold the 7 just written, so a second build of the shared outline would
  // put 1 back and show up here.
  Make<EnemyType4>(ctx, 0.0f, 0.0f);
  EXPECT_EQ(float((*g_enemy_type4_outline)[0]), 7.0f) << "built by the first vortex only";

  // Runs on a vortex that is already constructed and takes its outline away again: the 48 lines
  // drop to none and the points pointer to null.
  EnemyType4::InitWorldSpawned(a);
  EXPECT_EQ(a->active, 1);
  EXPECT_EQ(a->world_spawned, 1);
  EXPECT_EQ(uint32_t(Obj(a)->line_count), 0u);
  EXPECT_EQ(uint32_t(Obj(a)->line_points), 0u);
}

TEST_F(VortexTest, EveryStrikeRepelsAndHurtsAndTheSixthDestroys) {
  EnemyType4* v = Vortex();
  TestEntity* neighbour = NewTestEntity(ctx, 50.0f, 0.0f);
  // The neighbour at x = 50 stands between the vortex and this bullet at x = 100, so a push
  // towards +x must start from the vortex and not from the striking object.
  WorldObject* bullet = NewWorldObject(100.0f, 0.0f);
  for (int hit = 1; hit <= 5; ++hit) {
    SCOPED_TRACE(hit);
    // Pushes add up over the strikes, so each one is compared with the velocity just before it.
    const float before = neighbour->base.base.vx;
    Strike(v, bullet);
    EXPECT_EQ(int32_t(v->hit_points), 6 - hit);
    EXPECT_EQ(v->active, 1);
    EXPECT_EQ(v->repel_event, 1);
    EXPECT_GT(float(neighbour->base.base.vx), before) << "pushed away from the vortex";
    // The recorded count runs on through the loop, so strike n leaves n hurt cues and 6 - n hit
    // points.
    EXPECT_EQ(Cue(15), hit);
    EXPECT_FALSE(Obj(v)->Has(kFlagDead));
  }
  EXPECT_GT(CollectedParticles(), 0);
  const float before = neighbour->base.base.vx;
  Strike(v, bullet);
  EXPECT_GT(float(neighbour->base.base.vx), before) << "the destroying strike repels too";
  EXPECT_TRUE(Obj(v)->Has(kFlagDead));
  // The sixth strike plays the death cue in place of the hurt cue, which stays at 5.
  EXPECT_EQ(Cue(15), 5);
  EXPECT_EQ(Cue(16), 1);
  EXPECT_TRUE(OnList(kListBlasts).empty()) << "no hit points left: no blast";
}

TEST_F(VortexTest, AStrikeRepelsOnlyWhatLiesWithinReachAndMayBePushed) {
  constexpr uint32_t kNotRepelled = 0x80;  // the world object's flag that keeps it out of the push
  struct Row {
    const char* what;
    float x, y;
    uint32_t flags;
    bool pushed;
  } rows[] = {
      {"within reach", 0.0f, 60.0f, 0u, true},
      {"just within reach", -(kVortexReach - 1.0f), 0.0f, 0u, true},
      {"beyond reach", kVortexReach + 1.0f, 0.0f, 0u, false},
      {"marked not repelled", 0.0f, -60.0f, kNotRepelled, false},
      {"ignored by vortices", 60.0f, 60.0f, kFlagIgnoredByVortex, false},
  };
  EnemyType4* v = Vortex();
  std::vector<TestEntity*> objects;
  for (const Row& r : rows) {
    objects.push_back(NewTestEntity(ctx, r.x, r.y));
    // The flags are added to those the entity already has, so a row changes nothing else about it.
    objects.back()->base.base.flags |= r.flags;
  }
  Strike(v, NewWorldObject(0.0f, 0.0f));
  for (size_t i = 0; i < objects.size(); ++i) {
    const WorldObject& o = objects[i]->base.base;
    const bool moved = float(o.vx) != 0.0f || float(o.vy) != 0.0f;
    EXPECT_EQ(moved, rows[i].pushed) << rows[i].what;
    // Pushed away from the vortex, along the line from its centre.
    if (rows[i].pushed) {
      // With the vortex at the origin, the position is also the outward direction, so a positive
      // dot product means moving away. At (0, 60) a velocity of (0, v) gives 60v, which is
      // positive only for an outward v.
      EXPECT_GT(float(o.vx) * rows[i].x + float(o.vy) * rows[i].y, 0.0f) << rows[i].what;
    }
  }
}

TEST_F(VortexTest, ADirectDeathLeavesABlastOnlyForAShotOrAScoredBlastWithHitPointsLeft) {
  g_game_object->rules.mode = 3;  // any scoring death drops
  struct Row {
    int32_t code;
    int32_t hit_points;
    bool world_spawned;
    bool blast;
  };
  const Row rows[] = {
      {kMessageBulletHit, 6, false, true}, {kMessageBlast, 1, false, true},        {kMessageBomb, 6, false, false},
      {kMessagePlayerContact, 6, false, false}, {kMessageBulletHit, 0, false, false}, {kMessageBulletHit, 6, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "code " << row.code << " hp " << row.hit_points);
    ClearRecordedCalls();
    EntityManager::ClearAll(ctx);
    EnemyType4* v = Vortex();
    // Has to follow construction, which sets the starting hit points.
    v->hit_points = row.hit_points;
    if (row.world_spawned) EnemyType4::InitWorldSpawned(v);
    // Counted before the message, so that only a blast left by this death enters the difference.
    const size_t blasts = OnList(kListBlasts).size();
    WorldObject* source = NewWorldObject(40.0f, 0.0f);
    // No slot is named here, and one message destroys the vortex even with 6 hit points left.
    Message(Obj(v), source, row.code);
    EXPECT_TRUE(Obj(v)->Has(kFlagDead));
    EXPECT_EQ(OnList(kListBlasts).size() - blasts, row.blast ? 1u : 0u);
    EXPECT_EQ(Cue(16), row.world_spawned ? 0 : 1);
    // Contact with a player is the one code in the table that leaves no drop; a world-spawned
    // vortex still drops although its death cue is silent.
    const size_t drops = row.code == kMessagePlayerContact ? 0u : 1u;
    EXPECT_EQ(Drops(), drops);
    Message(Obj(v), source, row.code);  // already dead: nothing more
    EXPECT_EQ(OnList(kListBlasts).size() - blasts, row.blast ? 1u : 0u);
    EXPECT_EQ(Drops(), drops);
  }
}

TEST_F(VortexTest, AVortexMadeWithNoHitPointsFallsToItsFirstStrike) {
  // The constructor reads this tunable, so it must change before the vortex is made.
  g_vortex_start_hit_points->value = 0;
  EnemyType4* v = Vortex();
  Strike(v, NewWorldObject(30.0f, 0.0f));
  EXPECT_TRUE(Obj(v)->Has(kFlagDead));
  EXPECT_EQ(Cue(15), 0);
}

TEST_F(VortexTest, AtTheLimitItSwallowsOnceMoreThenNeitherSwallowsNorPullsAndOverloads) {
  EnemyType4* v = Vortex();
  // A strike also leaves active at 1; writing it directly keeps the hit points out of it.
  v->active = 1;
  // 12 is the last count at which it still swallows. The first pull takes it to 13, and from there
  // the second pull leaves an equally close hostile object untouched.
  v->hit_points = 12;
  TestEntity* first = NewTestEntity(ctx, 5.0f, 0.0f);
  first->base.base.flags |= kFlagHostile;
  EnemyType4::Pull(ctx, v);
  EXPECT_TRUE(first->base.base.Has(kFlagDead));
  EXPECT_EQ(int32_t(v->hit_points), 13);
  EXPECT_EQ(int32_t(v->absorbed_count), 1);
  EXPECT_EQ(v->absorb_event, 1);
  TestEntity* second = NewTestEntity(ctx, 0.0f, 6.0f);
  second->base.base.flags |= kFlagHostile;
  EnemyType4::Pull(ctx, v);
  EXPECT_FALSE(second->base.base.Has(kFlagDead));
  EXPECT_EQ(float(second->base.base.vx), 0.0f);
  EXPECT_EQ(float(second->base.base.vy), 0.0f);

  // Drops the cues recorded so far, so the counts below belong to the overload alone.
  ClearRecordedCalls();
  EnemyType4::Update(ctx, v);
  EXPECT_EQ(v->overloaded, 1);
  EXPECT_TRUE(Obj(v)->Has(kFlagNoPlayerContact));
  EXPECT_EQ(Cue(17), 1);
  EXPECT_FALSE(Obj(v)->Has(kFlagDead)) << "the next update removes it";
  // Rings of 7, 5 and 3, evenly spaced, each at its own speed: the drones are made in that order.
  std::vector<WorldObject*> drones;
  ForEachInList(kListWorldObjects, [&](WorldObject* o) {
    if (o->kind == kKindEnemyType13) drones.push_back(o);
  });
  // Stops the test on a wrong count, since the loop below indexes all 7 + 5 + 3 drones.
  ASSERT_EQ(drones.size(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    const float speed = std::hypot(float(drones[i]->vx), float(drones[i]->vy));
    // Indices 0 to 6 belong to the first ring, 7 to 11 to the second and 12 to 14 to the third.
    EXPECT_NEAR(speed, kVortexRingSpeeds[i < 7 ? 0 : i < 12 ? 1 : 2], 1e-3f) << i;
  }
  // Drones 1, 8 and 13 are the second of their rings, so each should fly one spacing round from
  // angle 0: about 0.898, 1.257 and 2.094 rad. All lie below pi, so atan2 does not wrap them to
  // negative angles.
  EXPECT_NEAR(std::atan2(float(drones[1]->vy), float(drones[1]->vx)), 6.2831855f / 7.0f, 1e-4f);
  EXPECT_NEAR(std::atan2(float(drones[8]->vy), float(drones[8]->vx)), 6.2831855f / 5.0f, 1e-4f);
  EXPECT_NEAR(std::atan2(float(drones[13]->vy), float(drones[13]->vx)), 6.2831855f / 3.0f, 1e-4f);
  EnemyType4::Update(ctx, v);
  EXPECT_TRUE(Obj(v)->Has(kFlagDead));
  EXPECT_EQ(Cue(16), 0) << "no death sound or award on the overload";
}

TEST_F(VortexTest, AWorldSpawnedVortexOverloadsWithoutReleasingAndWithoutTheCueSlot) {
  EnemyType4* v = Vortex();
  EnemyType4::InitWorldSpawned(v);
  v->hit_points = 14;  // several swallowed in one update
  EnemyType4::Update(ctx, v);
  EXPECT_EQ(v->overloaded, 1);
  EXPECT_EQ(Cue(17), 1);
  size_t drones = 0;
  ForEachInList(kListWorldObjects, [&](WorldObject* o) { drones += o->kind == kKindEnemyType13; });
  EXPECT_EQ(drones, 0u);
  for (const CueSlot& slot : *g_cue_slots) EXPECT_EQ(uint32_t(slot.id), 0u);
}

TEST_F(VortexTest, TheWarningCuePlaysEveryThirtyUpdatesAtTheLimitAndAgainOnReEntry) {
  EnemyType4* v = Vortex();
  v->hit_points = 12;
  for (int i = 0; i < 61; ++i) EnemyType4::Update(ctx, v);
  EXPECT_EQ(Cue(18), 3);  // counts 0, 30 and 60
  v->hit_points = 11;
  EnemyType4::Update(ctx, v);
  // Falling below the limit resets the count, which is why the next update at 12 plays the cue at
  // once instead of waiting out the thirty.
  EXPECT_EQ(int32_t(v->pulse_counter), 0);
  v->hit_points = 12;
  EnemyType4::Update(ctx, v);
  EXPECT_EQ(Cue(18), 4);
  // The glow at the limit pulses with the count, alpha included: the same amount on each of the four. The amounts
  // were worked out by hand: half of |sin| of the count taken in steps of 0.15 rad, so nothing at 0, the top near
  // count 10, next to nothing at 21 and high again by the next warning at 30.
  auto added = [&](int32_t count) {
    v->pulse_counter = count;
    v->hit_points = 12;
    EnemyType4::DrawGlow(v);
    // Copied out because the second DrawGlow overwrites the object's colour. Drawing at 12 and
    // then 11 with the same count leaves just the pulse in the difference.
    float pulsed[4];
    for (int i = 0; i < 4; ++i) pulsed[i] = Obj(v)->colour[i];
    v->hit_points = 11;
    EnemyType4::DrawGlow(v);
    for (int i = 1; i < 4; ++i)
      EXPECT_NEAR(pulsed[i] - float(Obj(v)->colour[i]), pulsed[0] - float(Obj(v)->colour[0]), 1e-5f) << i;
    return pulsed[3] - float(Obj(v)->colour[3]);
  };
  const struct {
    int32_t count;
    float added;
  } kCases[] = {{0, 0.0f}, {5, 0.3408f}, {10, 0.4987f}, {21, 0.0042f}, {30, 0.4888f}};
  // For example, count 5 gives 0.75 rad, whose sine is 0.6816, and half of that is 0.3408. Count
  // 30 gives 4.5 rad, sine -0.9775, and so 0.4888 once the sign is dropped.
  for (const auto& c : kCases) EXPECT_NEAR(added(c.count), c.added, 5e-4f) << "count " << c.count;
  // From count 21 the angle is past pi and the sine negative, so a pulse without the absolute
  // value would darken the glow and fail here.
  for (int32_t count = 1; count <= 30; ++count) EXPECT_GE(added(count), -1e-6f) << "count " << count;
}

TEST_F(VortexTest, ThePullTreatsShipsVorticesTheCentreAndTheReachByTheirRules) {
  EnemyType4* v = Vortex();
  v->active = 1;
  EnemyType4* other = Vortex(5.0f, 0.0f);  // inside the circle: never swallowed, pulled by the flagged rule
  TestShip* ship = NewTestShip(100.0f, 0.0f);
  TestEntity* centre = NewTestEntity(ctx, 0.0f, 0.0f);  // harmless, on the centre: left alone
  TestEntity* far = NewTestEntity(ctx, 151.0f, 0.0f);   // its cell is visited, but it is beyond the reach
  TestEntity* spiral = NewTestEntity(ctx, 0.0f, 100.0f);
  // Everything starts at rest, so after this single pull the sign of each velocity is the
  // direction of its force.
  EnemyType4::Pull(ctx, v);
  EXPECT_FALSE(Obj(other)->Has(kFlagDead));
  EXPECT_EQ(int32_t(v->hit_points), 6);
  EXPECT_LT(float(Obj(other)->vx), 0.0f);
  EXPECT_NE(float(Obj(other)->vy), 0.0f) << "the flagged rule spirals";
  WorldObject* s = &ship->ship.base.base;
  EXPECT_LT(float(s->vx), 0.0f);
  EXPECT_EQ(float(s->vy), 0.0f) << "ships are pulled straight in";
  EXPECT_EQ(float(centre->base.base.vx), 0.0f);
  EXPECT_EQ(float(centre->base.base.vy), 0.0f);
  EXPECT_EQ(float(far->base.base.vx), 0.0f);
  EXPECT_LT(float(spiral->base.base.vy), 0.0f);
  // Only a sideways part is required; which way round it spirals is left open.
  EXPECT_NE(float(spiral->base.base.vx), 0.0f);
}

TEST_F(VortexTest, ABulletFlyingAtTheCentreIsPushedSidewaysUnflippedAndOneCirclingIsFlipped) {
  EnemyType4* v = Vortex();
  auto* bullet = vos::GuestToHost<Bullet>(vos::GuestNew(sizeof(Bullet)));
  const be<float> at[2] = {50.0f, 0.0f}, velocity[2] = {-100.0f, 0.0f};
  Bullet::Construct(bullet, at, velocity, 0.0f, 0.0f, 0, 0);
  bullet->grid_push_radius = 10.0f;
  EnemyType4::Pull(ctx, v);
  EXPECT_EQ(float(bullet->base.vx), -100.0f);
  // The unit vector from the bullet to the vortex is (-1, 0), so (uy, -ux) is (0, 1). The flight
  // has no part along it, so the push keeps that sign.
  EXPECT_GT(float(bullet->base.vy), 0.0f) << "along (uy, -ux) = (0, 1)";
  bullet->base.vy = 0.0f;
  bullet->base.vx = 0.0f;
  bullet->base.vy = -100.0f;  // circling the other way round
  EnemyType4::Pull(ctx, v);
  // The velocity now runs against (0, 1), so the push turns to (0, -1). Unflipped, it would raise
  // vy above -100.
  EXPECT_LT(float(bullet->base.vy), -100.0f + 1e-3f);
}

TEST_F(VortexTest, InModeSevenOnlyTheWorldSpawnedVortexMoves) {
  g_game_object->rules.mode = 7;
  EnemyType4* v = Vortex();
  EnemyType4* w = Vortex(300.0f, 0.0f);
  EnemyType4::InitWorldSpawned(w);
  Obj(v)->vx = 40.0f;
  Obj(w)->vx = 40.0f;
  EnemyType4::Update(ctx, v);
  EnemyType4::Update(ctx, w);
  EXPECT_EQ(float(Obj(v)->vx), 0.0f);
  // The world-spawned one may be slowed by its update, so only its direction is checked, whereas
  // the other must stop dead.
  EXPECT_GT(float(Obj(w)->vx), 0.0f);
}

TEST_F(VortexTest, AnActiveVortexFollowsItsSizeInTheCueSlot) {
  EnemyType4* v = Vortex();
  // The strike makes the vortex active and leaves it 5 hit points, the value expected in the slot.
  Strike(v, NewWorldObject(30.0f, 0.0f));
  ClearRecordedCalls();
  EnemyType4::Update(ctx, v);
  const CueSlot& slot = (*g_cue_slots)[0];
  EXPECT_EQ(uint32_t(slot.id), vos::HostToGuest(v));
  EXPECT_EQ(int32_t(slot.value), 5);
  EXPECT_EQ(slot.active, 1);
  for (size_t i = 1; i < g_cue_slots->size(); ++i) EXPECT_EQ(uint32_t((*g_cue_slots)[i].id), 0u);
}

}  // namespace
}  // namespace ozu::test
