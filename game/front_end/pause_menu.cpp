/*
 * Builds two menu screens from guest addresses of handlers, so control comes back through the menu
 * system and not through calls made here. Resume goes through ResumeGame, which acts only while
 * the flow is paused; No leads back through Reopen, and Yes ends the game toward mode select. The
 * order of the AddItem calls follows GoToScreen, which has to name the screen first.
 */
#include "front_end/pause_menu.h"

#include "front_end/front_end.h"
#include "front_end/start_menu.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

void PauseMenu::Open(uint8_t reset) {
  LogScreen("pause menu");
  using vos::GuestAddressOf;
  MenuSystem::GoToScreen(kSlotPauseMenu, GuestAddressOf<&PauseMenu::OnResume>(), GuestAddressOf<&HudScreen::Draw>(),
                         reset, 0, kPauseTitle);
  MenuSystem::SetPromptFiller(GuestAddressOf<&BuildStandardLegend>());
  MenuSystem::AddItem(kPauseItemResume, GuestAddressOf<&PauseMenu::OnResume>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemOptions, GuestAddressOf<&StartMenu::OnOptions>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemLeaderboards, GuestAddressOf<&StartMenu::OnLeaderboards>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemAchievements, GuestAddressOf<&StartMenu::OnAchievements>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kPauseItemQuit, GuestAddressOf<&QuitConfirm::Open>(), 0, 0, 0, 0, 0);
}

void PauseMenu::Reopen(MenuInput*, MenuItemRef*) { Open(0); }

void ResumeGame() {
  GameFlow* flow = g_game_flow.get();
  // A resume outside the paused state changes nothing, so it can neither open the play display nor
  // force the flow into play.
  if (flow->state != kFlowPaused) return;
  HudScreen::Open();
  flow->state = kFlowPlaying;
}

void PauseMenu::OnResume(MenuInput*, MenuItemRef*) { ResumeGame(); }

void QuitConfirm::Open(MenuInput*, MenuItemRef*) {
  LogScreen("quit confirmation");
  using vos::GuestAddressOf;
  // Reopen is both the screen's first callback and the No item, so either way lands on the pause
  // menu with reset 0.
  MenuSystem::GoToScreen(kSlotTransient, GuestAddressOf<&PauseMenu::Reopen>(), GuestAddressOf<&HudScreen::Draw>(), 0,
                         0, kQuitConfirmTitle);
  MenuSystem::SetPromptFiller(GuestAddressOf<&BuildStandardLegend>());
  MenuSystem::AddItem(kConfirmItemNo, GuestAddressOf<&PauseMenu::Reopen>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kConfirmItemYes, GuestAddressOf<&QuitConfirm::OnQuit>(), 0, 0, 0, 0, 0);
}

void QuitConfirm::OnQuit(MenuInput*, MenuItemRef*) { GameFlow::EndGame(kEndToModeSelect); }

VOS_GUEST_FUNCTION_NAMED("GameFlow::Resume", ResumeGame);
VOS_GUEST_FUNCTION(PauseMenu::Open);
VOS_GUEST_FUNCTION(PauseMenu::Reopen);
VOS_GUEST_FUNCTION(PauseMenu::OnResume);
VOS_GUEST_FUNCTION(QuitConfirm::Open);
VOS_GUEST_FUNCTION(QuitConfirm::OnQuit);

}  // namespace ozu
