#include "entities/game_events.h"

namespace ozu {

constinit Hook<KillHandler> g_kill_scored_hook("game event: kill scored");
constinit Hook<AwardHandler> g_award_hook("game event: award");
constinit Hook<KillHandler> g_kill_drops_hook("game event: kill drops");
constinit Hook<PacingHandler> g_bomb_pacing_hook("game event: bomb pacing");
constinit Hook<PacingHandler> g_player_lost_hook("game event: player lost");
constinit Hook<CollectedHandler> g_collected_hook("game event: collected");

}  // namespace ozu
