// GunnerEnemy: one shot per elapsed interval while a player lives, at most one per update, intervals spent
// without a target, the cue when no bullet could be made, and what its shots are.
#include "enemies_b/gunner_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies/second_family_fixture.h"
#include "entities/entity_lists.h"

namespace ozu::test {
namespace {

class GunnerEnemyTest : public SecondFamilyTest {
 protected:
  GunnerEnemy* Gunner(float x, float y) {
    GunnerEnemy* g = Make<GunnerEnemy>(&GunnerEnemy::Construct, x, y);
    Spawned(&g->base.base);
    g->fire_timer = 0.0f;
    return g;
  }
  size_t Shots() { return OnList(kListBullets).size(); }
};

TEST_F(GunnerEnemyTest, WithoutATargetEachIntervalIsSpentSilently) {
  GunnerEnemy* g = Gunner(0.0f, 0.0f);
  g->fire_timer = 0.99f;
  *g_frame_delta = 0.02f;
  GunnerEnemy::Update(g);
  EXPECT_NEAR(float(g->fire_timer), 0.01f, 1e-6f);
  EXPECT_EQ(Shots(), 0u);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(GunnerEnemyTest, ALongFrameFiresOnceAndTheRestCarriesOver) {
  NewTestShip(0.0f, 200.0f);
  GunnerEnemy* g = Gunner(0.0f, 0.0f);
  *g_frame_delta = 2.5f;  // two and a half intervals
  GunnerEnemy::Update(g);
  EXPECT_EQ(Shots(), 1u);
  EXPECT_FLOAT_EQ(float(g->fire_timer), 1.5f);
  *g_frame_delta = 0.0f;
  GunnerEnemy::Update(g);
  GunnerEnemy::Update(g);
  EXPECT_EQ(Shots(), 2u) << "the remainder gives one more shot, then falls below the interval";
  EXPECT_EQ(Cues(), (std::vector<int64_t>{61, 61}));
  // An aimed enemy shot: straight at the ship, flagged so blasts remove it, crediting nobody.
  WorldObject* shot = OnList(kListBullets).front();
  EXPECT_TRUE(shot->Has(kFlagHostileShot));
  EXPECT_NEAR(float(shot->vx), 0.0f, 1e-3f);
  EXPECT_NEAR(float(shot->vy), float(g_gunner_shot_speed->value), 1e-3f);
  EXPECT_EQ(shot->owner_player.get(), nullptr);
}

TEST_F(GunnerEnemyTest, TheCuePlaysEvenWhenNoBulletCanBeMade) {
  NewTestShip(0.0f, 200.0f);
  GunnerEnemy* g = Gunner(0.0f, 0.0f);
  g->fire_timer = 1.0f;
  ExhaustHeap();
  GunnerEnemy::Update(g);
  Release();
  EXPECT_EQ(Shots(), 0u);
  EXPECT_EQ(Cues(), std::vector<int64_t>{61});
}

TEST_F(GunnerEnemyTest, ItsDrawnAngleNeverTurnsTowardItsTarget) {
  NewTestShip(0.0f, 200.0f);
  GunnerEnemy* g = Make<GunnerEnemy>(&GunnerEnemy::Construct, 0.0f, 0.0f);
  Spawned(&g->base.base);
  const float angle = g->base.base.angle;
  *g_frame_delta = 1.0f;
  GunnerEnemy::Update(g);
  EXPECT_FLOAT_EQ(float(g->base.base.angle), angle);
  EXPECT_EQ(int32_t(g->base.base.kind), 27);
}

}  // namespace
}  // namespace ozu::test
