// The pause menu (cursor slot 2) over a running game and its quit confirmation; both draw the play display under
// themselves. Leaving happens only by resuming or by quitting the game.
#pragma once

#include <cstdint>

#include "state/game_flow.h"
#include "ui/menu_system.h"

namespace ozu {

constexpr int32_t kPauseTitle = 68;
constexpr int32_t kQuitConfirmTitle = 114;
constexpr int32_t kPauseItemResume = 8;
constexpr int32_t kPauseItemQuit = 9;

struct PauseMenu {
  static void Open(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);
  static void OnResume(MenuInput* input, MenuItemRef* item);
};

struct QuitConfirm {
  static void Open(MenuInput* input, MenuItemRef* item);
  static void OnQuit(MenuInput* input, MenuItemRef* item);
};

// The flow's way back from the pause menu, its one caller: the play display again, and play.
void ResumeGame();

}  // namespace ozu
