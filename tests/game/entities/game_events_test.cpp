// The play field announces kills, awards, drops and the pacing nudges through hooks: the layers above have
// installed them as soon as the game library is loaded, so a test that runs a death needs no start-up.
#include <gtest/gtest.h>

#include "core/kill_scoring.h"
#include "entities/game_events.h"
#include "online/achievement_tasks.h"
#include "pickups/collectible.h"
#include "spawner/spawn_director.h"

namespace {

using namespace ozu;

TEST(GameEventsTest, TheLayersAboveInstallTheirHandlersWhenTheGameLoads) {
  EXPECT_EQ(g_kill_scored_hook.Handler(), &AwardKill);
  EXPECT_EQ(g_award_hook.Handler(), &AwardAchievement);
  EXPECT_EQ(g_kill_drops_hook.Handler(), &DropCollectibles);
  EXPECT_EQ(g_bomb_pacing_hook.Handler(), &SpawnDirector::EaseOff);
  EXPECT_EQ(g_player_lost_hook.Handler(), &SpawnDirector::OnPlayerLost);
  EXPECT_NE(g_collected_hook.Handler(), nullptr);
}

}  // namespace
