// Every class of the second family in one headless world with a player ship, stepped through the real frame
// step for ten seconds: each spawns in, moves, stays finite and inside the arena, and the gunner shoots.
#include <cmath>

#include "effects/arena_bounds.h"
#include "enemies/second_family_fixture.h"
#include "enemies_b/bow_tie_enemy.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/charger_enemy.h"
#include "enemies_b/cog_enemy.h"
#include "enemies_b/dodger_enemy.h"
#include "enemies_b/drone_enemy.h"
#include "enemies_b/gunner_enemy.h"
#include "enemies_b/pinwheel_enemy.h"
#include "enemies_b/shadow_enemy.h"
#include "enemies_b/shover_enemy.h"
#include "enemies_b/shuttle_enemy.h"
#include "enemies_b/snake_enemy.h"
#include "enemies_b/spiraller_enemy.h"
#include "entities/entity_lists.h"

namespace ozu::test {
namespace {

// Puts thirteen enemies of the second family and one player ship into a single world, runs 600
// frames and then checks every enemy's flags, position and velocity. The constructor sets the
// arena limits to 640 and 360 before anything is placed, and the final bounds checks use the same
// numbers. Enemies are kept in a list in the order they are added, which pairs each with its
// starting x and lets the snake be found by index.
class SecondFamilyWorldTest : public SecondFamilyTest {
 protected:
  SecondFamilyWorldTest() {
    *g_arena_extent = 640.0f;
    *g_arena_bounds = 360.0f;
  }
};

TEST_F(SecondFamilyWorldTest, EveryClassLivesThroughTenSecondsOfPlay) {
  NewTestShip(0.0f, 0.0f);
  std::vector<WorldObject*> enemies;
  // The cast relies on each class having its WorldObject at the very start.
  auto add = [&](auto* object) { enemies.push_back(reinterpret_cast<WorldObject*>(object)); };
  add(Make<EnemyType13>(&EnemyType13::Construct, -400.0f, 200.0f, 0.5f, kEnemy13FactorySpeed));
  add(Make<EnemyType3>(&EnemyType3::Construct, -200.0f, 200.0f));
  add(Make<EnemyType2>(&EnemyType2::Construct, 200.0f, 200.0f));
  add(Make<EnemyType14>(&EnemyType14::Construct, 400.0f, 200.0f));
  add(Make<EnemyType0>(&EnemyType0::Construct, -400.0f, -200.0f));
  add(Make<EnemyType20>(&EnemyType20::Construct, -200.0f, -200.0f));
  add(Make<EnemyType5>(&EnemyType5::Construct, 200.0f, -200.0f));
  add(Make<EnemyType11>(&EnemyType11::Construct, 400.0f, -200.0f, uint8_t(1), 1.0f));
  add(Make<GunnerEnemy>(&GunnerEnemy::Construct, 500.0f, 0.0f));
  add(Make<EnemyType16>(&EnemyType16::Construct, -500.0f, 0.0f));
  add(Make<EnemyType24>(&EnemyType24::Construct, 0.0f, 300.0f));
  // The snake has to remain at index 11, because the segment check after the run finds the head by
  // that index.
  add(Make<EnemyType7>(&EnemyType7::Construct, 0.0f, -300.0f));
  const be<float> rest[2] = {0.0f, 0.0f};
  add(Make<EntityKind10>(&EntityKind10::Construct, 300.0f, 0.0f, rest, 0.0f, 100.0f));
  std::vector<float> start_x;
  for (WorldObject* o : enemies) start_x.push_back(o->x);

  for (int frame = 0; frame < 600; ++frame) Step();

  for (size_t i = 0; i < enemies.size(); ++i) {
    const WorldObject* o = enemies[i];
    SCOPED_TRACE(int32_t(o->kind));
    EXPECT_FALSE(o->Has(kFlagDead));
    // Nothing here calls Spawned, so the appearing phase has to end through the frame step itself.
    EXPECT_FALSE(o->Has(kFlagMaterialising));
    EXPECT_TRUE(std::isfinite(float(o->x)) && std::isfinite(float(o->y)));
    EXPECT_TRUE(std::isfinite(float(o->vx)) && std::isfinite(float(o->vy)));
    EXPECT_LE(std::fabs(float(o->x)), 640.0f);
    EXPECT_LE(std::fabs(float(o->y)), 360.0f);
    // These two kinds are exempt from the movement check. For the rest only x is compared, so an
    // enemy that moved purely in y would fail.
    if (o->kind != kKindGunnerEnemy && o->kind != kKindEnemyType16) {
      EXPECT_NE(float(o->x), start_x[i]) << "moved";
    }
  }
  int attached = 0;
  // Each segment names its head as owner, and the comparison adds 1 for every match.
  for (WorldObject* s : OnList(kListEnemyType7Segments)) attached += s->owner_player.get() == enemies[11];
  EXPECT_EQ(attached, 23);
  for (const int64_t cue : Cues()) EXPECT_NE(cue, 2) << "nothing died";
  int shots = 0;
  for (const int64_t cue : Cues()) shots += cue == 61;
  // Eight shots in 600 frames is a lower bound of one per 75 frames on average, not an exact
  // count.
  EXPECT_GE(shots, 8);
}

}  // namespace
}  // namespace ozu::test
