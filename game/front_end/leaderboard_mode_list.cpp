/*
 * Lists the modes and opens the score view of the chosen one. Whether a game is running decides
 * the back target and the display behind the list. A selected item's label is turned into a board,
 * and the score view gets the list's reopen function as its way back.
 */
#include "front_end/leaderboard_mode_list.h"

#include "front_end/front_end.h"
#include "front_end/mode_select.h"
#include "front_end/pause_menu.h"
#include "front_end/score_view.h"
#include "front_end/start_menu.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

void LeaderboardModeList::Open(uint8_t reset) {
  LogScreen("leaderboard modes");
  const bool in_game = GameFlow::IsInGame();
  const uint32_t back = in_game ? vos::GuestAddressOf<&PauseMenu::Reopen>() : vos::GuestAddressOf<&StartMenu::Reopen>();
  const uint32_t draw =
      in_game ? vos::GuestAddressOf<&HudScreen::Draw>() : vos::GuestAddressOf<&StartMenu::DrawShapeLayer>();
  // The screen change comes first, since the width, legend and items that follow belong to the new
  // screen.
  MenuSystem::GoToScreen(kSlotLeaderboardModeList, back, draw, reset, 0, kLeaderboardModeListTitle);
  MenuSystem::SetMinItemWidth(kLeaderboardModeListWidth);
  MenuSystem::SetPromptFiller(vos::GuestAddressOf<&BuildListLegend>());
  // The same order as the mode select; locked modes are listed and selectable.
  for (int32_t label : kModeItemLabels)
    MenuSystem::AddItem(label, vos::GuestAddressOf<&LeaderboardModeList::OnSelect>(), 0, 0, 0, 0, 0);
}

void LeaderboardModeList::OnSelect(MenuInput*, MenuItemRef* item) {
  // The opener of the list made the sign-in test.
  const int32_t board = BoardFromItemLabel(item->label_id);
  // A negative board ends the selection here, and the list stays the current screen.
  if (board < 0) return;
  ScoreViewScreen::Open(board, vos::GuestAddressOf<&LeaderboardModeList::Reopen>(), 0);
}

VOS_GUEST_FUNCTION(LeaderboardModeList::Open);
VOS_GUEST_FUNCTION(LeaderboardModeList::OnSelect);

}  // namespace ozu
