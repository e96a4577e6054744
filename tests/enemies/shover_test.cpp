// EnemyType16: the vulnerable arc at its exact edge, bullets that are absorbed, deaths by other sources, the
// entry point of a path, and the shove.
#include "enemies_b/shover_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"

namespace ozu::test {
namespace {

class EnemyType16Test : public SecondFamilyTest {
 protected:
  EnemyType16* Shover(float x, float y, float angle) {
    EnemyType16* e = Make<EnemyType16>(&EnemyType16::Construct, x, y);
    e->base.base.angle = angle;
    Spawned(&e->base.base);
    return e;
  }
  // A player bullet whose last frame ran from (x, y) with velocity (vx, vy).
  Bullet* Shot(float x, float y, float vx, float vy) {
    auto* b = vos::GuestToHost<Bullet>(vos::GuestNew(sizeof(Bullet)));
    const be<float> position[2] = {x, y}, rest[2] = {0.0f, 0.0f};
    Bullet::Construct(b, position, rest, float(std::atan2(vy, vx)), std::hypot(vx, vy), kBulletModeStraight, 0);
    b->base.vx = vx;  // exactly, without the rounding of a sine and cosine
    b->base.vy = vy;
    b->prev_x = x;
    b->prev_y = y;
    return b;
  }
};

// A bullet coming in along -x enters at bearing 0: destroyed when |0 - angle| is at most the half-arc.
TEST_F(EnemyType16Test, TheVulnerableArcIncludesItsEdge) {
  struct Case {
    float angle;
    bool dies;
  };
  const float edge = kEnemy16VulnerableHalfArc;
  for (const Case& c : {Case{0.0f, true}, Case{edge, true}, Case{-edge, true}, Case{std::nextafter(edge, 10.0f), false},
                        Case{float(M_PI), false}}) {
    SCOPED_TRACE(c.angle);
    ClearRecordedCalls();
    EnemyType16* e = Shover(0.0f, 0.0f, c.angle);
    Bullet* b = Shot(60.0f, 0.0f, -3000.0f, 0.0f);  // covers 50 units in the frame
    Message(&e->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
    EXPECT_EQ(e->base.base.Has(kFlagDead), c.dies);
    if (c.dies) {
      EXPECT_EQ(Cues(), std::vector<int64_t>{2});
      EXPECT_FALSE(OnList(kListCollectibles).empty()) << "a scoring death pays drops";
    } else {
      EXPECT_FLOAT_EQ(float(e->flash), 1.0f);
      EXPECT_FLOAT_EQ(float(e->base.base.radius), kEnemy16Radius + float(g_enemy_type16_growth->value));
      EXPECT_FLOAT_EQ(float(e->base.base.scale_x), kEnemy16ScalePerRadius * float(e->base.base.radius));
      EXPECT_TRUE(Cues().empty());
      EXPECT_TRUE(OnList(kListCollectibles).empty());
    }
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(EnemyType16Test, APathThatNeverReachesTheCircleIsAbsorbedAndGrowthHasNoLimit) {
  EnemyType16* e = Shover(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 20; ++i) {
    Bullet* b = Shot(200.0f, 0.0f, -600.0f, 0.0f);  // ends 190 units short
    Message(&e->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
  }
  EXPECT_FALSE(e->base.base.Has(kFlagDead));
  EXPECT_FLOAT_EQ(float(e->base.base.radius), kEnemy16Radius + 20.0f * float(g_enemy_type16_growth->value));
}

TEST_F(EnemyType16Test, AnyOtherSourceDestroysItWithoutABurstOrMarker) {
  EnemyType16* e = Shover(0.0f, 0.0f, 0.0f);
  WorldObject* blast = NewWorldObject(10.0f, 0.0f, kKindBlast);
  Message(&e->base.base, blast, kMessageBlast, EntitySlot::kOnHit);
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
  EXPECT_EQ(CollectedParticles(), 0);
  EXPECT_TRUE(OnList(kListDeathMarkers).empty());
  EXPECT_EQ(Cues(), std::vector<int64_t>{2});
  // A second strike in the same frame finds it dead: no second award, drop or cue.
  const size_t drops = OnList(kListCollectibles).size();
  EXPECT_GT(drops, 0u);
  Message(&e->base.base, blast, kMessageBlast, EntitySlot::kOnHit);
  EXPECT_EQ(OnList(kListCollectibles).size(), drops);
  EXPECT_EQ(Cues(), std::vector<int64_t>{2});
}

TEST_F(EnemyType16Test, TheEntryPointOfAPath) {
  const be<float> centre[2] = {0.0f, 0.0f};
  struct Case {
    const char* name;
    float sx, sy, ex, ey;
    bool hit;
    float px, py;
  };
  const Case cases[] = {
      {"entering", 20.0f, 0.0f, 0.0f, 0.0f, true, 10.0f, 0.0f},
      {"starting inside: the exit", 0.0f, 0.0f, 0.0f, 20.0f, true, 0.0f, 10.0f},
      {"wholly inside: the midpoint", -4.0f, 0.0f, 4.0f, 2.0f, true, 0.0f, 1.0f},
      {"short of it", 40.0f, 0.0f, 20.0f, 0.0f, false, 0.0f, 0.0f},
      {"beyond it", -20.0f, 0.0f, -40.0f, 0.0f, false, 0.0f, 0.0f},
      {"tangent", -20.0f, 10.0f, 20.0f, 10.0f, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const be<float> start[2] = {c.sx, c.sy}, end[2] = {c.ex, c.ey};
    be<float> p[2] = {-99.0f, -99.0f};
    EXPECT_EQ(SegmentCircleEntryPoint(centre, start, end, 10.0f, p), c.hit);
    EXPECT_FLOAT_EQ(float(p[0]), c.hit ? c.px : -99.0f);
    EXPECT_FLOAT_EQ(float(p[1]), c.hit ? c.py : -99.0f);
  }
}

// Overlapping entities of any kind, players and killed ones included, are pushed; its own velocity is not.
TEST_F(EnemyType16Test, TheShoveMovesOnlyTheOthers) {
  EnemyType16* e = Shover(0.0f, 0.0f, 0.0f);
  TestShip* ship = NewTestShip(20.0f, 0.0f, 10.0f);
  TestEntity* dead = NewTestEntity(ctx, 0.0f, -20.0f, kTestKind, 10.0f);
  dead->base.base.flags |= kFlagDead;
  TestEntity* far = NewTestEntity(ctx, 60.0f, 0.0f, kTestKind, 10.0f);
  EnemyType16::Update(e);
  const float push = 0.5f * kEnemy16ShoveStrength * ((kEnemy16Radius + 10.0f) - 20.0f);
  EXPECT_FLOAT_EQ(float(ship->ship.base.base.vx), push);
  EXPECT_FLOAT_EQ(float(dead->base.base.vy), -push);
  EXPECT_FLOAT_EQ(float(far->base.base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 0.0f);
}

TEST_F(EnemyType16Test, TheFlashShowsBeforeItDecays) {
  EnemyType16* e = Shover(0.0f, 0.0f, 0.0f);
  e->flash = 1.0f;
  EnemyType16::Update(e);
  EXPECT_FLOAT_EQ(float(e->base.base.colour[1]), 2.0f);
  EXPECT_FLOAT_EQ(float(e->flash), kEnemy16FlashDecay);
}

}  // namespace
}  // namespace ozu::test
