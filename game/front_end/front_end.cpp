/*
 * Joins the front end's screens together: it fills the button legends, handles the ways back to
 * earlier menus, starts a game and draws the UI layer. The legend builders all go through
 * AddLegendPair, which appends to the caller's text block, so call order is display order. Two
 * hooks installed during static initialization let other code reach DrawUiLayer and
 * ReturnToStartNotice.
 */
#include "front_end/front_end.h"

#include "draw/ui_palette.h"
#include "foundation/shared_routines.h"
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "front_end/pause_menu.h"
#include "front_end/play_display.h"
#include "front_end/start_menu.h"
#include "online/sign_in.h"
#include "render/frame_hooks.h"
#include "spawner/scripted_mode.h"
#include "state/game_object.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_TEXT(kGlyphText1, "(A)");
VOS_GUEST_TEXT(kGlyphText2, "(B)");
VOS_GUEST_TEXT(kGlyphText3, "(STICK)");
VOS_GUEST_TEXT(kGlyphText4, "(X)");
VOS_GUEST_TEXT(kGlyphText5, "(Y)");
VOS_GUEST_TEXT(kGlyphText6, "(A)");
VOS_GUEST_TEXT(kGlyphText9, "(<>)");

// Appends two lines, the glyph and then its label. The glyph is passed as a format without
// arguments, so it must contain no percent conversions.
void AddLegendPair(TextBlock* block, const vos::GuestText& glyph, int32_t string_id, bool enabled) {
  const UiColour* palette = g_ui_style->colours;
  // Read before anything is added, since adding the glyph line would change the count. Only a pair
  // that opens the block goes without a leading gap.
  const bool first = block->line_count == 0;
  vos::crt::ValueArgs none{};
  const UiColour* glyph_colour = &palette[enabled ? kUiAccentColour : kUiHighlightColour];
  // When no line comes back only the spacing is skipped; the label is still added.
  if (TextLine* line = TextBlock::AddFormattedLineWith(block, glyph_colour, glyph.host(), none)) {
    line->space_before = first ? 0.0f : kLegendPairGap;
    line->space_after = kLegendGlyphGap;
  }
  TextBlock::AddStringLine(block, &palette[enabled ? kUiTextColour : kUiHighlightColour], string_id);
}

void HudScreen::Open() {
  LogScreen("play");
  MenuSystem::GoToScreen(kSlotTransient, 0, vos::GuestAddressOf<&PlayDisplay::Draw>(), 0, 0, 0);
}

void HudScreen::Draw(vos::PPCContext& ctx) { PlayDisplay::Draw(ctx); }

// Either flag alone is enough for the lobby: a game that is not multiplayer but has a lobby preset
// applied goes there too.
void ReturnToModeSelect(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  // The set-up screen's game marker and the byte after it.
  const GameRules& rules = g_game_object->rules;
  if (rules.multiplayer || rules.lobby_preset_applied)
    LobbyScreen::Register(0);
  else
    MainMenu::Build(ctx, 1);
}

void ReturnToStartNotice() {
  LogScreen("notice");
  // No draw routine is given, and StartMenu::Reopen serves both as this handler and as the
  // alternate one set below.
  MenuSystem::GoToScreen(kSlotTransient, vos::GuestAddressOf<&StartMenu::Reopen>(), 0, 0, 0, kNoticeTitle);
  MenuSystem::SetPromptFiller(vos::GuestAddressOf<&BuildNoticeLegend>());
  MenuSystem::SetAltHandler(vos::GuestAddressOf<&StartMenu::Reopen>());
}

void BuildNoticeLegend(TextBlock* block) { AddLegendPair(block, kGlyphText1, kLegendContinueText); }

void BuildStandardLegend(TextBlock* block) {
  AddLegendPair(block, kGlyphText1, kLegendSelectText);
  AddLegendPair(block, kGlyphText2, kLegendBackText);
}

// Adds to the standard legend, so a change to that one shows up here as well.
void BuildListLegend(TextBlock* block) {
  BuildStandardLegend(block);
  AddLegendPair(block, kGlyphText3, kLegendMoveText);
}

void MainMenu::Reopen(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) { MainMenu::Build(ctx, 0); }
void MainMenu::BuildAndRefresh(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  MainMenu::Build(ctx, 1);
}
void LeaderboardModeList::Reopen(MenuInput*, MenuItemRef*) { LeaderboardModeList::Open(0); }

// The set-up routine is stored before the start is requested, so it is already pending when the
// request is made.
void StartGameFromFrontEnd(uint32_t setup_routine, int32_t user) {
  HudScreen::Open();
  SetPendingModeSetup(setup_routine);
  GameFlow::RequestStart(user);
}

// The scripted mode's overlay is submitted after the menus.
void DrawUiLayer(vos::PPCContext& ctx) {
  MenuSystem::Draw(ctx);
  ScriptedMode::DrawOverlayEntry();
  EmptyFunction();
}

VOS_GUEST_FUNCTION(HudScreen::Open);
VOS_GUEST_FUNCTION(HudScreen::Draw);
VOS_GUEST_FUNCTION(ReturnToModeSelect);
VOS_GUEST_FUNCTION(ReturnToStartNotice);
VOS_GUEST_FUNCTION(BuildNoticeLegend);
VOS_GUEST_FUNCTION(BuildStandardLegend);
VOS_GUEST_FUNCTION(BuildListLegend);
VOS_GUEST_FUNCTION(MainMenu::Reopen);
VOS_GUEST_FUNCTION(MainMenu::BuildAndRefresh);
VOS_GUEST_FUNCTION(LeaderboardModeList::Reopen);
VOS_GUEST_FUNCTION(StartGameFromFrontEnd);
VOS_GUEST_FUNCTION(DrawUiLayer);

namespace {
// These constants exist for the side effect of their initializers; removing them as unused would
// leave both hooks uninstalled.
const bool kUiLayerInstalled = g_ui_layer_hook.Install(&DrawUiLayer);
const bool kSignOutNoticeInstalled = g_sign_out_notice_hook.Install(&ReturnToStartNotice);
}  // namespace

}  // namespace ozu
