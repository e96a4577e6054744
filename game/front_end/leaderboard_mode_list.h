// The leaderboard mode list (cursor slot 8): the six modes, locked ones too, each opening the score view of its
// board. Outside a game it shows the start screen layer and returns to the start menu; during a game it shows the
// play display and returns to the pause menu.
#pragma once

#include <cstdint>

#include "state/game_flow.h"
#include "ui/menu_system.h"

namespace ozu {

constexpr int32_t kSlotLeaderboardModeList = 8;
constexpr int32_t kLeaderboardModeListTitle = 4;
// The rows' minimum width.
constexpr float kLeaderboardModeListWidth = 260.0f;

struct LeaderboardModeList {
  // Every opener passes 0, so the list reopens on the mode last chosen.
  static void Open(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);  // front_end/front_end.cpp
  static void OnSelect(MenuInput* input, MenuItemRef* item);
};

}  // namespace ozu
