// The flow's record and what every layer asks of it or writes to it: the state queries, the menu user, the start
// request, the pending mode set-up and the end of a game. The flow's steps, which open the screens, are
// game/flow/'s.
#include "state/game_flow.h"

#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(GameFlow, g_game_flow);
OZU_FLAG_VARIABLE("03.core.flow.01", g_flow_pause_flag, "FlowPause", false);
OZU_FLAG_VARIABLE("03.core.flow.02", g_flow_view_run_flag, "FlowViewRun", false);
// The free view's switch (effects/view_from_pad.h), keyed among the renderer's tunables, where it was always built.
OZU_FLAG_VARIABLE("06.render.tunable.33", g_view_state, "ViewState", false);
OZU_INT_VARIABLE("03.core.flow.03", g_unlock_limit, "UnlockLimit", kDefaultUnlockLimit);

void SetPendingModeSetup(uint32_t routine) { g_game_flow->pending_setup = routine; }

void GameFlow::RequestStart(int32_t user) {
  GameFlow* flow = g_game_flow.get();
  if (flow->state != kFlowFrontEnd || uint32_t(user) > 3) return;
  flow->state = kFlowStartRequested;
  flow->game_user = user;
}

uint32_t GameFlow::IsInGame() {
  int32_t state = g_game_flow->state;
  return state == kFlowPlaying || state == kFlowPaused ? 1 : 0;
}

uint32_t GameFlow::IsMenuActive() {
  int32_t state = g_game_flow->state;
  return state == kFlowFrontEnd || state == kFlowPaused ? 1 : 0;
}

uint32_t GameFlow::IsEnding() {
  return g_game_flow->state == kFlowGameOver || g_game_flow->end_countdown > 0.0f ? 1 : 0;
}

uint32_t GameFlow::IsPaused() {
  if (g_game_flow->state == kFlowPaused) return 1;
  if (g_flow_pause_flag->value) return 1;
  // The camera's view toggle stops the world unless the world is told to run under it.
  if (g_view_state->value) return g_flow_view_run_flag->value ? 0 : 1;
  return 0;
}

void GameFlow::EndGame(int32_t reason) {
  GameFlow* flow = g_game_flow.get();
  if (flow->state != kFlowPlaying && flow->state != kFlowPaused) return;
  if (reason == kEndPlayedOut) flow->fade_level = 0.0f;
  flow->end_countdown = 0.0f;
  flow->state = kFlowGameOver;
  flow->end_reason = reason;
}

int32_t GameFlow::GetGameUser() { return g_game_flow->game_user; }
int32_t GameFlow::GetMenuUser() { return g_game_flow->menu_user; }
void GameFlow::SetMenuUser(int32_t user) { g_game_flow->menu_user = user; }
void GameFlow::ClearMenuUser() { g_game_flow->menu_user = -1; }
int32_t GameFlow::GetLimitVariable() { return g_unlock_limit->value; }

VOS_GUEST_FUNCTION(SetPendingModeSetup);
VOS_GUEST_FUNCTION(GameFlow::RequestStart);
VOS_GUEST_FUNCTION(GameFlow::EndGame);
VOS_GUEST_FUNCTION(GameFlow::IsInGame);
VOS_GUEST_FUNCTION(GameFlow::IsMenuActive);
VOS_GUEST_FUNCTION(GameFlow::IsEnding);
VOS_GUEST_FUNCTION(GameFlow::IsPaused);
VOS_GUEST_FUNCTION(GameFlow::GetGameUser);
VOS_GUEST_FUNCTION(GameFlow::GetMenuUser);
VOS_GUEST_FUNCTION(GameFlow::SetMenuUser);
VOS_GUEST_FUNCTION(GameFlow::ClearMenuUser);
VOS_GUEST_FUNCTION(GameFlow::GetLimitVariable);

}  // namespace ozu
