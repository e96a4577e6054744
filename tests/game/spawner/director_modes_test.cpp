// The fixed recipes of modes 3 to 6 past their first step: mode 3's cluster branch at the corners nearest the
// player, mode 4's far corner early in a solo game, and the low limits of every mode's interval.
#include <map>
#include <set>

#include "effects/arena_bounds.h"
#include "entities/spawner_constants.h"
#include "spawner/spawn_pacing.h"
#include "spawner_fixture.h"
#include "state/game_object.h"
#include "vos/crt/rand.h"

namespace ozu::test {
namespace {

class DirectorModesTest : public SpawnerTest {
 protected:
  DirectorModesTest() {
    g_game_object->rules.time_limit = 1000.0f;
    vos::crt::Srand(1);
  }
  // One step of the mode at a level; returns the next interval.
  float Step(int32_t mode, float level, int32_t collected = 0) {
    SpawnDirector::Reset();
    g_spawner_pacing->collected = collected;
    ClearRecordedCalls();
    g_game_object->rules.mode = mode;
    g_mode1_state->level = level;
    g_mode1_state->interval_timer = -0.1f;
    SpawnDirector::UpdateMode1(ctx, g_mode1_state.get());
    return g_mode1_state->interval_timer;
  }
  static int Count(const std::string& cls) {
    int n = 0;
    for (const Made& m : MadeObjects()) n += m.cls == cls;
    return n;
  }
};

TEST_F(DirectorModesTest, ModeThreeWithManyPickupsClustersAtTheCornerNearestThePlayer) {
  NewTestShip(500.0f, -250.0f);  // nearest corner (600, -320)
  struct Case {
    float level;
    int type2, type3, type16;  // EnemyType1, EnemyType2 and EnemyType15 made beside the corner's EnemyType21
    float interval;
  };
  const Case cases[] = {
      {3.0f, 0, 0, 0, 2.5f - 3.0f * kMode3Slope},
      {7.0f, 1, 1, 0, 2.5f - 7.0f * kMode3Slope},
      {10.0f, 1, 1, 1, 2.5f - 10.0f * kMode3Slope},
      {40.0f, 1, 1, 1, float(kMode3MinInterval)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // A ratio of 10 pickups a level, past the limit.
    EXPECT_NEAR(Step(3, c.level, int32_t(10.0f * (1.0f + c.level))), c.interval, 1e-5f);
    EXPECT_EQ(float(g_mode1_state->level), c.level + 1.0f);
    EXPECT_EQ(Count("EnemyType1"), c.type2);
    EXPECT_EQ(Count("EnemyType2"), c.type3);
    EXPECT_EQ(Count("EnemyType15"), 2 * c.type16);  // a linked pair each
    int at_corner = 0;
    for (const Made& m : MadeObjects())
      if (m.cls == "EnemyType21" || m.cls == "EnemyType1" || m.cls == "EnemyType2")
        at_corner += std::abs(m.x - 600) <= int64_t(kMode3Spread) && std::abs(m.y + 320) <= int64_t(kMode3Spread);
    EXPECT_EQ(at_corner, 1 + c.type2 + c.type3);
    EXPECT_EQ(Cues().back(), 56);
  }
}

TEST_F(DirectorModesTest, ModeFourEarlyInASoloGameClustersAtACornerOutsideThePlayersQuadrant) {
  NewTestShip(100.0f, -100.0f);
  // The corner of each step's cluster, by the signs of its position.
  auto corner = [&](float level) {
    Step(4, level);
    std::set<std::pair<bool, bool>> corners;
    for (const Made& m : MadeObjects())
      if (m.cls == "EnemyType1") corners.insert({m.x > 0, m.y > 0});
    EXPECT_EQ(corners.size(), 1u);
    return corners.empty() ? std::pair{false, false} : *corners.begin();
  };
  std::map<std::pair<bool, bool>, int> early;
  std::set<std::pair<bool, bool>> late, lobby;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RandomGenerator::Seed(g_random.get(), seed);
    ++early[corner(0.0f)];
    late.insert(corner(kMode4FarCornerLevel));
    g_game_object->rules.multiplayer = 1;
    lobby.insert(corner(0.0f));
    g_game_object->rules.multiplayer = 0;
  }
  // Early, never its own corner; any other stops the draws, so the two beside it come twice as often as the one
  // across (a draw that had to differ on both axes would nearly always end across).
  const std::pair<bool, bool> own{true, false}, across{false, true}, left{false, false}, above{true, true};
  EXPECT_EQ(early.count(own), 0u);
  EXPECT_GT(early[left] + early[above], early[across]);
  EXPECT_TRUE(late.count(own));
  EXPECT_TRUE(lobby.count(own));
}

TEST_F(DirectorModesTest, EveryIntervalStopsAtItsLowLimit) {
  NewTestShip(0.0f, 0.0f);
  struct Case {
    int32_t mode;
    float level;
    float interval;
    int32_t collected = 0;  // mode 3: many pick-ups take the cluster branch
  };
  const Case cases[] = {
      {3, 45.0f, float(kMode3MinInterval)},  // the recipe's 0.75, in the low limit's test
      {3, 40.0f, float(kMode3MinInterval)},
      {3, 30.0f, 3.0f - 30.0f * kMode3Slope},
      {3, 35.0f, float(kMode3MinInterval), 1000},
      {3, 20.0f, 2.5f - 20.0f * kMode3Slope, 1000},
      {6, 40.0f, float(kMode6MinInterval)},
      {6, 20.0f, float(kMode6MinInterval)},  // at the floor test itself
      {6, 10.0f, 3.0f - 10.0f * kMode6Slope},
      {4, 10.0f, float(kMode45MinInterval)},
      {4, 3.0f, 1.5f},
      {5, 10.0f, kMode5IntervalScale * float(kMode45MinInterval)},
      {5, 3.0f, kMode5IntervalScale * 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
    EXPECT_NEAR(Step(c.mode, c.level, c.collected), c.interval, 1e-5f);
  }
}

}  // namespace
}  // namespace ozu::test
