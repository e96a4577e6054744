// Bullets: construction by mode and style, the path hit test, reactions by kind, the edge and beam reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "enemies_a/linked_pair_enemy.h"
#include "entities/bullet.h"
#include "entities/player_constants.h"
#include "entities/player_ship.h"
#include "state/game_object.h"
#include "support/world_fixture.h"
#include "vos/chrono/clock.h"

namespace ozu::test {
namespace {

class BulletTest : public WorldTest {
 protected:
  BulletTest() {
    vos::chrono::Clock::SetSourceForTesting([this] { return now_ms * 1'000'000ull; });
    ClearRecordedCalls();
    CollectParticles();
  }
  ~BulletTest() override { vos::chrono::Clock::SetSourceForTesting(nullptr); }

  Bullet* Fire(float x, float y, float angle, float speed, int32_t mode = kBulletModeStraight, int32_t style = 0,
               float bvx = 0.0f, float bvy = 0.0f) {
    auto* bullet = vos::GuestToHost<Bullet>(vos::GuestNew(sizeof(Bullet)));
    const be<float> position[2] = {x, y}, velocity[2] = {bvx, bvy};
    Bullet::Construct(bullet, position, velocity, angle, speed, mode, style);
    return bullet;
  }
  // A bullet whose path this frame ran from (x0, y0) to (x1, y1).
  Bullet* OnPath(float x0, float y0, float x1, float y1, int32_t mode = kBulletModeStraight) {
    Bullet* b = Fire(x1, y1, 0.0f, 0.0f, mode);
    b->base.x = x1;
    b->base.y = y1;
    b->prev_x = x0;
    b->prev_y = y0;
    Bullet::UpdateCell(b);
    return b;
  }
  TestEntity* Enemy(float x, float y, float radius = 10.0f, int32_t kind = kTestKind) {
    TestEntity* e = NewTestEntity(ctx, x, y, kind, radius);
    e->base.base.flags |= kFlagHostile;
    return e;
  }
  std::vector<int64_t> Cues() const {
    return CueDouble::Cues();
  }

  uint64_t now_ms = 1000;
};

TEST_F(BulletTest, ConstructionByModeAndStyle) {
  Bullet* b = Fire(0.0f, 0.0f, 0.0f, 100.0f, kBulletModeStraight, 2, 0.0f, 50.0f);
  WorldObject& o = b->base;
  EXPECT_EQ(uint32_t(o.flags), 0x1000808u);
  EXPECT_FLOAT_EQ(float(o.vx), 100.0f);
  EXPECT_FLOAT_EQ(float(o.vy), 50.0f);  // the base velocity is added
  EXPECT_FLOAT_EQ(float(o.angle), std::atan2(50.0f, 100.0f));
  EXPECT_FLOAT_EQ(float(o.x), kMuzzleOffset);  // along the angle argument
  EXPECT_EQ(float(o.radius), kBulletRadius);
  EXPECT_EQ(float(o.colour[2]), 1.0f);  // style 2 overrides the mode's colour
  EXPECT_EQ(uint32_t(o.line_count), 6u);
  EXPECT_EQ(int32_t(b->grid_node.cell), CellIndex(o.x, o.y));
  EXPECT_EQ(OnList(kListBullets), std::vector<WorldObject*>{&o});

  Bullet* h = Fire(0.0f, 0.0f, 0.0f, 100.0f, kBulletModeHostile, 0, 0.0f, 50.0f);
  EXPECT_TRUE(h->base.Has(kFlagHostileShot));
  EXPECT_FLOAT_EQ(float(h->base.vy), 0.0f);  // ignores the base velocity
  EXPECT_EQ(float(h->base.x), 0.0f);         // no muzzle offset
  EXPECT_EQ(float(h->base.radius), 1.0f);
  EXPECT_EQ(uint32_t(h->base.line_count), 10u);
  EXPECT_EQ(*g_ring_bullet_points_ready, 1);
  EXPECT_NEAR(float((*g_ring_bullet_points)[0]), kBulletRingRadius, 1e-4f);

  // The hostile shot keeps exactly its speed.
  h->base.vx = 3.0f;
  h->base.vy = 4.0f;
  Bullet::Update(h);
  EXPECT_FLOAT_EQ(std::hypot(float(h->base.vx), float(h->base.vy)), 100.0f);

  // The destructor leaves the bullet grid.
  EntityManager::ClearAll(ctx);
  CellNode* head = &g_bullet_cells->get()[CellIndex(kMuzzleOffset, 0.0f)];
  EXPECT_EQ(head->next.get(), head);
}

TEST_F(BulletTest, HitsAreStrictAtTheSumOfRadiiAndFollowThePath) {
  const float reach = 10.0f + kBulletRadius;
  struct Case {
    const char* what;
    float ex, ey;
    float x0, y0, x1, y1;
    bool hit;
  } cases[] = {
      {"touching", 50.0f, reach, 0.0f, 0.0f, 100.0f, 0.0f, false},
      {"just inside", 50.0f, std::nextafter(reach, 0.0f), 0.0f, 0.0f, 100.0f, 0.0f, true},
      {"beyond the end", 105.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, true},
      {"behind the start", -13.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, false},
      {"zero-length path", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    EntityManager::ClearAll(ctx);
    TestEntity* e = Enemy(c.ex, c.ey);
    Bullet* b = OnPath(c.x0, c.y0, c.x1, c.y1);
    UpdateBullets(ctx);
    EXPECT_EQ(e->base.base.Has(kFlagDead), c.hit) << c.what;
    EXPECT_EQ(b->base.Has(kFlagDead), c.hit) << c.what;
  }
  // A hit beyond the end places the bullet at the end point.
  EntityManager::ClearAll(ctx);
  Enemy(105.0f, 0.0f);
  Bullet* b = OnPath(0.0f, 0.0f, 100.0f, 0.0f);
  b->base.x = 100.0f;
  UpdateBullets(ctx);
  EXPECT_EQ(float(b->base.x), 100.0f);
}

TEST_F(BulletTest, WhoEachKindOfShotHits) {
  TestShip* ship = NewTestShip(50.0f, 30.0f);
  TestEntity* enemy = Enemy(50.0f, -30.0f);
  // A player's shot never hits a player ship, nor its own ship.
  Bullet* mine = OnPath(50.0f, 100.0f, 50.0f, 20.0f);
  mine->base.owner_player = &ship->ship.base.base;
  UpdateBullets(ctx);
  EXPECT_TRUE(WorldEvents().empty());
  EXPECT_FALSE(mine->base.Has(kFlagDead));
  // A hostile shot passes through enemies and hits player ships, with no instigator.
  Bullet* hostile = OnPath(50.0f, -100.0f, 50.0f, 40.0f, kBulletModeHostile);
  UpdateBullets(ctx);
  EXPECT_FALSE(enemy->base.base.Has(kFlagDead));
  EXPECT_TRUE(hostile->base.Has(kFlagDead));  // the ship's kind kills it

  // Bullet rule 1 with no owner (an enemy shot): nothing is called on the entity, yet the bullet reacts by kind.
  g_game_object->rules.split_rule = 1;
  Bullet* unowned = OnPath(0.0f, -30.0f, 100.0f, -30.0f);
  UpdateBullets(ctx);
  EXPECT_FALSE(enemy->base.base.Has(kFlagDead));
  EXPECT_TRUE(unowned->base.Has(kFlagDead));
}

TEST_F(BulletTest, ReactionsByKindAndRicochetCues) {
  // A splitter takes the message and the bullet flies on.
  TestEntity* splitter = Enemy(50.0f, 0.0f, 10.0f, kKindSplitterEnemy);
  Bullet* b = OnPath(0.0f, 0.0f, 100.0f, 0.0f);
  UpdateBullets(ctx);
  EXPECT_TRUE(splitter->base.base.Has(kFlagDead));
  EXPECT_FALSE(b->base.Has(kFlagDead));

  // Deflections off a live kind 31: the cue pair alternates, at most one per 35 ms.
  EntityManager::ClearAll(ctx);
  ClearRecordedCalls();
  TestEntity* deflector = Enemy(0.0f, 0.0f, 10.0f, kKindEnemyType19);
  auto bounce = [&] {
    Bullet* shot = Fire(-11.0f, 0.0f, 0.0f, 0.0f);
    shot->base.x = -11.0f;
    shot->base.vx = 100.0f;
    Bullet::OnContact(shot, &deflector->base.base);
    return shot;
  };
  Bullet* first = bounce();
  EXPECT_LT(float(first->base.vx), 0.0f);  // turned back
  EXPECT_FLOAT_EQ(float(first->base.x), -(10.0f + kBulletRadius + 0.5f));
  now_ms += 34;
  bounce();
  now_ms += 1;
  bounce();
  now_ms += 35;
  bounce();
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kCueRicochetA, kCueRicochetB, kCueRicochetA}));

  // Moving away: no change, no sound. Dead kind 31, or any other kind: the bullet is killed.
  ClearRecordedCalls();
  Bullet* away = Fire(-11.0f, 0.0f, 0.0f, 0.0f);
  away->base.x = -11.0f;
  away->base.vx = -5.0f;
  Bullet::OnContact(away, &deflector->base.base);
  EXPECT_EQ(float(away->base.vx), -5.0f);
  EXPECT_TRUE(Cues().empty());
  EntityManager::Kill(&deflector->base.base);
  Bullet::OnContact(away, &deflector->base.base);
  EXPECT_TRUE(away->base.Has(kFlagDead));
}

TEST_F(BulletTest, TheArenaEdgeEndsTheBulletInItsNextUpdate) {
  Bullet* b = Fire(0.0f, 0.0f, 0.0f, 100.0f);
  const be<float> correction[2] = {-1.0f, 0.0f};
  Bullet::OnArenaEdge(b, correction);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueBulletEdge});
  EXPECT_FALSE(b->base.Has(kFlagDead));
  Bullet::Update(b);
  EXPECT_TRUE(b->base.Has(kFlagDead));
}

TEST_F(BulletTest, BeamsReflectBulletsBackToTheSideTheyCameFrom) {
  auto post = [&](float x, float y) {
    auto* p = vos::GuestToHost<EnemyType15>(vos::GuestNew(sizeof(EnemyType15)));
    std::memset(p, 0, sizeof(EnemyType15));
    const be<float> position[2] = {x, y};
    Entity::Construct(&p->base, position, 24, "pair");
    p->pair_node.owner = &p->base.base;
    ListNode::LinkAtTail(&p->pair_node, EntityListHead(kListEnemyType15));
    p->prev_x = x;
    p->prev_y = y;
    return p;
  };
  EnemyType15* leader = post(0.0f, -50.0f);
  EnemyType15* partner = post(0.0f, 50.0f);
  leader->is_leader = 1;
  leader->partner = partner;
  for (float dir : {1.0f, -1.0f}) {
    Bullet* b = OnPath(-10.0f * dir, 0.0f, 10.0f * dir, 0.0f);
    b->base.vx = 100.0f * dir;
    b->edge_hit = 1;
    ReflectBulletOffBeams(b);
    EXPECT_FLOAT_EQ(float(b->base.x), -kBulletRadius * dir) << dir;
    EXPECT_FLOAT_EQ(float(b->base.vx), -100.0f * dir) << dir;
    EXPECT_EQ(b->edge_hit, 0);
  }
  EXPECT_EQ(float(leader->beam_flash), 1.0f);
  // Posts less than a unit apart span no beam.
  partner->base.base.y = -49.5f;
  partner->prev_y = -49.5f;
  Bullet* c = OnPath(-10.0f, -49.8f, 10.0f, -49.8f);
  ReflectBulletOffBeams(c);
  EXPECT_EQ(float(c->base.x), 10.0f);
}

}  // namespace
}  // namespace ozu::test
