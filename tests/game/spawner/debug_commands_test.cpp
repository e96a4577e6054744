// The debug spawn commands and the spawner's tunables.
#include "spawner/debug_spawn_commands.h"
#include "spawner/spawner_tunables.h"
#include "spawner_fixture.h"

namespace ozu::test {
namespace {

using DebugCommandsTest = SpawnerTest;

TEST_F(DebugCommandsTest, TunablesAfterStartUp) {
  EXPECT_EQ(g_debug_spawn_count->value, 1);
  EXPECT_EQ(g_debug_spawn_count->min, 1);
  EXPECT_EQ(g_debug_spawn_count->max, 250);
  EXPECT_TRUE(g_debug_spawn_count->base.flags & RegisteredVariable::kRangeSetFlag);
  EXPECT_EQ(g_debug_spawn_type->value, 19);
  EXPECT_EQ(g_spawn_type5_forced_only->value, 0);
  EXPECT_EQ(g_spawning_suspended->value, 0);
  // The command stores the guest address of its function, so it is compared with that address and
  // not with a host pointer.
  EXPECT_EQ(uint32_t(g_cmd_mode1_level_up->function), vos::GuestAddressOf<&SpawnDirector::Mode1LevelUp>());
  SpawnDirector::Mode1LevelUp();
  EXPECT_GT(SpawnDirector::GetMode1Level(), 0.0f);
}

TEST_F(DebugCommandsTest, RingsAndRows) {
  g_debug_spawn_type->value = 1;
  DebugSpawnRings(ctx);
  DebugSpawnFacingRows(ctx);
  EXPECT_TRUE(MadeObjects().empty());  // no ship
  NewTestShip(0.0f, 0.0f);
  struct Case {
    int32_t n;
    size_t rings, rows;
  };
  // Rows make two objects per count, such as 6 for 3. Rings make three per count at 2 and 3, but
  // 24 at 1.
  for (const Case c : {Case{1, 24, 2}, Case{3, 9, 6}, Case{2, 6, 4}}) {
    g_debug_spawn_count->value = c.n;
    // The record adds up over calls, so it is cleared before each command to count that command
    // alone.
    ClearRecordedCalls();
    DebugSpawnRings(ctx);
    EXPECT_EQ(MadeObjects().size(), c.rings) << c.n;
    ClearRecordedCalls();
    DebugSpawnFacingRows(ctx);
    EXPECT_EQ(MadeObjects().size(), c.rows) << c.n;
  }
}

TEST_F(DebugCommandsTest, ForcedCommandsPassTheTypeFiveSwitch) {
  g_spawn_type5_forced_only->value = 1;
  // Both switches are on, yet the forced commands still spawn. Type 5 is recorded under the class
  // name EnemyType4.
  g_spawning_suspended->value = 1;
  g_debug_spawn_type->value = 5;
  g_debug_spawn_count->value = 3;
  NewTestShip(0.0f, 0.0f);
  DebugSpawnAwayFromPlayers(ctx);
  EXPECT_EQ(MadeClasses(), std::vector<std::string>(3, "EnemyType4"));
  ClearRecordedCalls();
  DebugSpawnWallNegX(ctx);
  EXPECT_FALSE(MadeObjects().empty());
  ClearRecordedCalls();
  DebugSpawnRings(ctx);  // rings pass force 0
  DebugSpawnFacingRows(ctx);
  // A ship exists here, so the empty result comes from the switches and not from a missing player.
  EXPECT_TRUE(MadeObjects().empty());
}

}  // namespace
}  // namespace ozu::test
