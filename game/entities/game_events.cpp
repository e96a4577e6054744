/*
 * Defines the six hooks behind the Announce functions; scoring and drops have separate hooks, so
 * one kill can reach two handlers.
 */
#include "entities/game_events.h"

namespace ozu {

VOS_HOOK(KillHandler, g_kill_scored_hook, "game event: kill scored");
VOS_HOOK(AwardHandler, g_award_hook, "game event: award");
VOS_HOOK(KillHandler, g_kill_drops_hook, "game event: kill drops");
VOS_HOOK(PacingHandler, g_bomb_pacing_hook, "game event: bomb pacing");
VOS_HOOK(PacingHandler, g_player_lost_hook, "game event: player lost");
VOS_HOOK(CollectedHandler, g_collected_hook, "game event: collected");

}  // namespace ozu
