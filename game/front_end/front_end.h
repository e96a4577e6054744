// The front end's shared pieces: the in-game screen, the way back to the mode select or the start menu after a
// game, the button legends every screen's footer uses, the forwarding callbacks and the UI pass of the frame.
// One screen is current at a time and there is no stack: every return calls the opener of its target.
#pragma once

#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The overlay's height (its width and middle are in ui/panel_drawer.h).
constexpr float kScreenHeight = 360.0f;
// A shared scale of the layout (also hundredths and percentages of the in-game display).
constexpr float kLayoutSpan = 100.0f;

// Cursor slots of the front end's screens; 0 is every transient screen's.
constexpr int32_t kSlotTransient = 0;
constexpr int32_t kSlotStartMenu = 1;
constexpr int32_t kSlotPauseMenu = 2;

// Titles and legend texts (string ids).
constexpr int32_t kNoticeTitle = 120;
constexpr int32_t kLegendSelectText = 44;
constexpr int32_t kLegendMoveText = 46;
constexpr int32_t kLegendBackText = 51;
constexpr int32_t kLegendContinueText = 6;

// The legends' glyph texts, drawn as formats without arguments.
extern vos::GuestText kGlyphText1;  // the confirm button
extern vos::GuestText kGlyphText2;  // the back button
extern vos::GuestText kGlyphText3;  // the stick
extern vos::GuestText kGlyphText4;  // the information button
extern vos::GuestText kGlyphText5;  // the swap button
extern vos::GuestText kGlyphText6;  // the select button of the mode grid
extern vos::GuestText kGlyphText9;  // left and right

// Gaps of the legend (overlay units): between a glyph and its text, and between two pairs.
constexpr float kLegendGlyphGap = 3.0f;
constexpr float kLegendPairGap = 18.0f;

struct HudScreen {
  // The screen that is current while a game is played: no items, no legend, the play display.
  static void Open();
  static void Draw(vos::PPCContext& ctx);
};

// After a game: the player set-up screen when the game came from it, else the mode select.
void ReturnToModeSelect(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
// The notice that a player signed out; any of A, Start, B and Back returns to the start menu.
void ReturnToStartNotice();

void BuildNoticeLegend(TextBlock* block);
void BuildStandardLegend(TextBlock* block);
void BuildListLegend(TextBlock* block);
// One legend pair: the glyph text, then the string; both in the disabled colour when `enabled` is false.
void AddLegendPair(TextBlock* block, const vos::GuestText& glyph, int32_t string_id, bool enabled = true);

// Starts a game of a mode's set-up routine for a controller as the mode select does: the in-game screen first,
// then the pending set-up and the start request.
void StartGameFromFrontEnd(uint32_t setup_routine, int32_t user);

// The frame renderer's UI pass: the current screen, the scripted mode's overlay, then the (empty) late hook.
void DrawUiLayer(vos::PPCContext& ctx);

}  // namespace ozu
