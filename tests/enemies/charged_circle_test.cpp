// EnemyType9: the edge break below the threshold, the bounce otherwise and always in mode 7, bullet pushes,
// spin and charge, the strike's routing and the count.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/enemy_test_support.h"
#include "enemies_a/charged_circle_enemy.h"
#include "enemies_a/tunables.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

class EnemyType9Test : public WorldTest {
 protected:
  EnemyType9Test() {
    AddClassRecord("EnemyType9");
    *g_enemy_type9_count = 0;
  }
  EnemyType9* Enemy(float x = 0.0f, float y = 0.0f) { return Appeared(Make<EnemyType9>(ctx, x, y)); }
};

TEST_F(EnemyType9Test, AtTheEdgeItBreaksBelowTheThresholdAndBouncesOtherwise) {
  struct Row {
    float charge;
    int32_t mode;
    bool breaks;
  };
  const Row rows[] = {{kEnemyType9BreakThreshold - 0.01f, 0, true},
                      {kEnemyType9BreakThreshold, 0, false},  // exactly at it: bounces
                      {kEnemyType9ChargeMax, 0, false},
                      {0.0f, 7, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.charge << " mode " << row.mode);
    g_game_object->rules.mode = row.mode;
    EnemyType9* e = Enemy();
    TestShip* shooter = NewTestShip(300.0f, 300.0f);
    Obj(e)->owner_player = &shooter->ship.base.base;
    e->charge = row.charge;
    Obj(e)->vx = -50.0f;
    Obj(e)->vy = 10.0f;
    ClearRecordedCalls();
    const size_t markers = OnList(kListDeathMarkers).size();
    const be<float> normal[2] = {1.0f, 0.0f};
    EnemyType9::OnArenaEdge(ctx, e, normal);
    EXPECT_EQ(Obj(e)->Has(kFlagDead), row.breaks);
    if (row.breaks) {
      EXPECT_EQ(Cue(2), 1);
      EXPECT_EQ(OnList(kListDeathMarkers).size(), markers + 1) << "the common death";
    } else {
      EXPECT_GT(float(Obj(e)->vx), 0.0f) << "reflected";
      EXPECT_FLOAT_EQ(float(Obj(e)->vy), 8.0f) << "the tangent kept, times the restitution";
    }
  }
}

TEST_F(EnemyType9Test, ABulletThroughTheCentrePushesAlongItsPathWithoutSpinAndDrainsOneUnit) {
  EnemyType9* e = Enemy();
  WorldObject* bullet = NewWorldObject(-30.0f, 0.0f);
  bullet->vx = 600.0f;
  EnemyType9::OnBulletHit(e, bullet);
  EXPECT_FLOAT_EQ(float(Obj(e)->vx), kEnemyType9Push * 600.0f);
  EXPECT_EQ(float(Obj(e)->vy), 0.0f);
  EXPECT_EQ(float(e->spin), 0.0f);
  EXPECT_EQ(float(e->flash), 1.0f);
  EXPECT_EQ(float(e->charge), kEnemyType9ChargeMax - 1.0f);
  // Off-centre: a spin; many hits in a frame floor the charge.
  bullet->y = -10.0f;
  for (int i = 0; i < 8; ++i) EnemyType9::OnBulletHit(e, bullet);
  EXPECT_NE(float(e->spin), 0.0f);
  EXPECT_EQ(float(e->charge), 0.0f);
  // A bullet without speed gives no direction: nothing but the flash and the drain.
  WorldObject* still = NewWorldObject(0.0f, 0.0f);
  const float vx = Obj(e)->vx;
  EnemyType9::OnBulletHit(e, still);
  EXPECT_EQ(float(Obj(e)->vx), vx);
  EXPECT_FALSE(std::isnan(float(e->spin)));
}

TEST_F(EnemyType9Test, InModeSevenTheStrikeResponseSetsThePushAndTheUpdateNeverDamps) {
  g_game_object->rules.mode = 7;
  EnemyType9* e = Enemy();
  WorldObject* bullet = NewWorldObject(-30.0f, 0.0f);
  bullet->vx = 100.0f;
  EnemyType9::OnBulletHit(e, bullet);
  EXPECT_FLOAT_EQ(float(Obj(e)->vx), float(g_enemy_type9_strike_response->value) * 100.0f);
  const float vx = Obj(e)->vx;
  EnemyType9::Update(e);
  EXPECT_EQ(float(Obj(e)->vx), vx);
}

// Mode 7 alone: the charge comes back at its own, slower rate, the drift keeps its speed and the edge never breaks
// it. Mode 6 (the other split arena) plays as the rest.
TEST_F(EnemyType9Test, OnlyModeSevenRechargesSlowerKeepsItsDriftAndBouncesWhenDrained) {
  auto play = [&](int32_t mode, float* gain, float* vx, bool* breaks) {
    g_game_object->rules.mode = mode;
    EnemyType9* e = Enemy(80.0f * float(mode) - 300.0f, 0.0f);  // far from the others' pushes
    e->charge = 1.0f;
    Obj(e)->vx = 100.0f;
    for (int i = 0; i < 10; ++i) EnemyType9::Update(e);
    *gain = float(e->charge) - 1.0f;
    *vx = Obj(e)->vx;
    e->charge = 0.0f;
    const be<float> normal[2] = {1.0f, 0.0f};
    EnemyType9::OnArenaEdge(ctx, e, normal);
    *breaks = Obj(e)->Has(kFlagDead);
  };
  float gain0, gain6, gain7, vx0, vx6, vx7;
  bool breaks0, breaks6, breaks7;
  play(0, &gain0, &vx0, &breaks0);
  play(6, &gain6, &vx6, &breaks6);
  play(7, &gain7, &vx7, &breaks7);
  EXPECT_GT(gain7, 0.0f);
  EXPECT_LT(gain7, gain0);
  EXPECT_EQ(gain6, gain0);
  EXPECT_EQ(vx7, 100.0f);
  EXPECT_LT(vx6, 100.0f);
  EXPECT_EQ(vx6, vx0);
  EXPECT_TRUE(breaks0);
  EXPECT_TRUE(breaks6);
  EXPECT_FALSE(breaks7);
}

TEST_F(EnemyType9Test, WithoutAShipItDriftsDampedSpinsDownAndRecharges) {
  EnemyType9* e = Enemy();
  Obj(e)->vx = 100.0f;
  e->spin = 0.5f;
  e->charge = 1.0f;
  EnemyType9::Update(e);
  EXPECT_LT(float(Obj(e)->vx), 100.0f);
  EXPECT_LT(float(e->spin), 0.5f);
  EXPECT_GT(float(e->charge), 1.0f);
  // Low charge shows red, full charge blue.
  EXPECT_GT(float(Obj(e)->colour[0]), float(Obj(e)->colour[2]));
  e->charge = kEnemyType9ChargeMax;
  EnemyType9::Update(e);
  EXPECT_GT(float(Obj(e)->colour[2]), float(Obj(e)->colour[0]));
}

TEST_F(EnemyType9Test, AShotRoutesToTheBulletHandlerAndAnythingElseToTheMessage) {
  EnemyType9* e = Enemy();
  TestShip* ship = NewTestShip(200.0f, 0.0f);
  WorldObject* bullet = NewWorldObject(-30.0f, 0.0f);
  bullet->vx = 100.0f;
  SendEntityMessage(ctx, EntitySlot::kOnHit, Obj(e), bullet, &ship->ship.base.base, kMessageBulletHit);
  EXPECT_EQ(Obj(e)->owner_player.get(), &ship->ship.base.base);
  EXPECT_EQ(float(e->charge), kEnemyType9ChargeMax - 1.0f);
  // A credited object that is not a player ship leaves the target alone but still hits.
  WorldObject* stranger = NewWorldObject(0.0f, 50.0f);
  SendEntityMessage(ctx, EntitySlot::kOnHit, Obj(e), bullet, stranger, kMessageBulletHit);
  EXPECT_EQ(Obj(e)->owner_player.get(), &ship->ship.base.base);
  EXPECT_EQ(float(e->charge), kEnemyType9ChargeMax - 2.0f);
  EXPECT_FALSE(Obj(e)->Has(kFlagDead));
  for (int32_t code : {kMessageBlast, kMessageBomb}) {
    EnemyType9* other = Enemy(100.0f, 0.0f);
    Message(Obj(other), bullet, code, EntitySlot::kOnHit);
    EXPECT_TRUE(Obj(other)->Has(kFlagDead)) << code;
  }
}

TEST_F(EnemyType9Test, TheCountHoldsUntilDeletion) {
  EnemyType9* a = Enemy();
  Enemy(50.0f, 0.0f);
  EXPECT_EQ(*g_enemy_type9_count, 2);
  EntityManager::Kill(Obj(a));
  EXPECT_EQ(*g_enemy_type9_count, 2);
  Flush();
  EXPECT_EQ(*g_enemy_type9_count, 1);
}

}  // namespace
}  // namespace ozu::test
