#include "entities/round_end.h"

#include "entities/player_ship.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Achievement bits of the online record that the end-of-game awards look at.
constexpr uint32_t kAchievementMode0Award = 0x200;
constexpr uint32_t kAchievementMode4AwardA = 0x400;
constexpr uint32_t kAchievementMode4AwardB = 0x800;
constexpr int32_t kMode4AwardRounds = 25;
constexpr int32_t kMode5AwardCount = 10;
constexpr int32_t kMode3AwardCount = 4;

// Whether a mode award the player can still earn is due when the game ends: it gets a second more to show.
bool AwardDueAtEnd(const GameObject& game, int32_t game_user) {
  uint32_t held = OnlineServices::GetPlayerRecord(game_user)->achievements_online;
  const ScoreRecord& first = game.scores[0];
  switch (int32_t(game.rules.mode)) {
    case 5: return first.award_flag_a && first.award_flag_b && first.award_counter >= kMode5AwardCount;
    case 3: return first.award_flag_a && first.award_flag_b && game.mode_counter >= kMode3AwardCount;
    case 0: return !(held & kAchievementMode0Award) && game.records[0].bonus_timer > 0.0f;
    case 4:
      return *g_edge_run_count >= kMode4AwardRounds &&
             (!(held & kAchievementMode4AwardA) || !(held & kAchievementMode4AwardB));
    default: return false;
  }
}

}  // namespace

void StartEndCountdown(int32_t reason) {
  GameFlow* flow = g_game_flow.get();
  if (flow->state != kFlowPlaying && flow->state != kFlowPaused) return;
  if (flow->end_countdown > 0.0f) return;  // a running countdown is never restarted
  flow->end_countdown = kEndCountdownLength;
  flow->end_reason = reason;
  const GameObject& game = *g_game_object;
  if (!game.rules.multiplayer && AwardDueAtEnd(game, flow->game_user))
    flow->end_countdown = flow->end_countdown + kPendingAwardExtraTime;
}

VOS_GUEST_FUNCTION_NAMED("GameFlow::StartEndCountdown", StartEndCountdown);

}  // namespace ozu
