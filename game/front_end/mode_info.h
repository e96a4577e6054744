// The mode list (cursor slot 9, reached from the options) and the mode information pages: one page per game mode
// with its title, the menu user's controls panel, icon rows that pair a ship, an enemy or a zone with a
// paragraph, and bullet paragraphs. The mode select opens the same pages (X on a mode, and before a new mode's
// first game with one item that starts it).
#pragma once

#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr int32_t kSlotModeList = 9;
constexpr int32_t kModeListTitle = 66;
// The mode labels 28..33, one per game mode.
constexpr int32_t kFirstModeLabel = 28;
constexpr int32_t kModeInfoStartText = 52;  // the legend's text of a page's one item

// The legend glyphs of the pages: the confirm button of a page with an item, and the buttons that leave one without.
extern vos::GuestText kGlyphText7;
extern vos::GuestText kGlyphText8;

struct ModeListScreen {
  static void Open(vos::PPCContext& ctx, uint8_t reset);
  static void Reopen(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static uint8_t AlwaysEnabled(MenuItemRef* item);
};

struct ModeInfoScreen {
  static void OpenFromList(MenuInput* input, MenuItemRef* item);
  // Opens the page of the mode whose ModeMapA value is `mapped_mode` (0..5; anything else is ignored and the
  // current screen stays). `back_handler` leaves the page; with a `handler` the page has one item labelled
  // `label` that runs it (the mode select's start of a new mode).
  static void Open(int32_t mapped_mode, uint32_t back_handler, int32_t label, uint32_t handler);
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  static void BuildButtonLegend(TextBlock* block);
  static void DrawMode0Page(vos::PPCContext& ctx);
  static void DrawMode1Page(vos::PPCContext& ctx);
  static void DrawMode2Page(vos::PPCContext& ctx);
  static void DrawMode3Page(vos::PPCContext& ctx);
  static void DrawMode4Page(vos::PPCContext& ctx);
  static void DrawMode5Page(vos::PPCContext& ctx);
};

}  // namespace ozu
