// The menu framework: exactly one current screen, held in g_menu_state, with up to 24 items, a cursor remembered
// per cursor slot, the back and alternate handlers and optional callbacks that take over the update or add to the
// drawing. A screen is opened by GoToScreen followed by AddItem and the setters; there is no stack of screens.
// Callbacks are guest function addresses (0 = none), called through the function table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/text_block.h"
#include "foundation/registered_variable.h"
#include "state/game_flow.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

constexpr int32_t kMenuMaxItems = 24;
constexpr int32_t kMenuCursorSlots = 10;

// Sound cues of the menus.
constexpr uint32_t kMenuCueMove = 22;
constexpr uint32_t kMenuCueBack = 23;
constexpr uint32_t kMenuCueSelect = 24;

// Callback kinds (guest addresses):
//   MenuHandler(MenuInput*, MenuItemRef*)       item selection and adjustment, back, alternate
//   MenuPredicate(MenuItemRef*) -> bool         the item is enabled
//   TextFiller(TextBlock*)                      appends lines to a block the caller has just emptied
//   ItemDrawer(MenuItemRef*, bool selected, bool disabled)
//   ScreenCallback()                            the screen's own drawing, once per frame
//   UpdateCallback(MenuInput*)                  replaces the default runner

struct MenuItem {
  /* 0x00 */ be<int32_t> label_id;
  /* 0x04 */ be<int32_t> description_id;
  /* 0x08 */ gaddr handler;  // none: the item cannot be selected
  /* 0x0C */ gaddr label_filler;
  /* 0x10 */ gaddr predicate;  // none: always enabled
  /* 0x14 */ uint8_t adjustable;  // left and right call the handler; selecting it plays no cue
  /* 0x15 */ uint8_t pad[3];
  /* 0x18 */ gaddr description_filler;
};
static_assert(offsetof(MenuItem, description_id) == 4);
static_assert(offsetof(MenuItem, handler) == 8);
static_assert(offsetof(MenuItem, label_filler) == 12);
static_assert(offsetof(MenuItem, predicate) == 16);
static_assert(offsetof(MenuItem, adjustable) == 20);
static_assert(offsetof(MenuItem, description_filler) == 24);
static_assert(sizeof(MenuItem) == 28);

struct MenuState {
  /* 0x000 */ be<float> screen_timer;  // in g_frame_delta units since the screen opened
  /* 0x004 */ uint8_t draw_flag_a;     // no name banner
  /* 0x005 */ uint8_t draw_flag_b;     // narrow title between two spinners
  /* 0x006 */ uint8_t draw_flag_c;     // the selected item's description under its row
  /* 0x007 */ uint8_t pad_07;
  /* 0x008 */ be<float> min_item_width;
  /* 0x00C */ be<float> highlight_timer;  // pulse phase of the selected row
  /* 0x010 */ be<int32_t> title_id;       // 0 or less: no title
  /* 0x014 */ be<float> layout_y;         // top of what Draw has placed so far this frame
  /* 0x018 */ gaddr item_drawer;
  /* 0x01C */ gaddr prompt_filler;
  /* 0x020 */ gaddr back_handler;
  /* 0x024 */ gaddr alt_handler;
  /* 0x028 */ gaddr screen_draw;
  /* 0x02C */ gaddr update_callback;
  /* 0x030 */ be<int32_t> saved_cursor[kMenuCursorSlots];
  /* 0x058 */ be<int32_t> slot;
  /* 0x05C */ be<int32_t> item_count;
  /* 0x060 */ MenuItem items[kMenuMaxItems];
};
static_assert(offsetof(MenuState, draw_flag_a) == 0x04);
static_assert(offsetof(MenuState, draw_flag_c) == 0x06);
static_assert(offsetof(MenuState, min_item_width) == 0x08);
static_assert(offsetof(MenuState, highlight_timer) == 0x0C);
static_assert(offsetof(MenuState, title_id) == 0x10);
static_assert(offsetof(MenuState, layout_y) == 0x14);
static_assert(offsetof(MenuState, item_drawer) == 0x18);
static_assert(offsetof(MenuState, prompt_filler) == 0x1C);
static_assert(offsetof(MenuState, back_handler) == 0x20);
static_assert(offsetof(MenuState, alt_handler) == 0x24);
static_assert(offsetof(MenuState, screen_draw) == 0x28);
static_assert(offsetof(MenuState, update_callback) == 0x2C);
static_assert(offsetof(MenuState, saved_cursor) == 0x30);
static_assert(offsetof(MenuState, slot) == 0x58);
static_assert(offsetof(MenuState, item_count) == 0x5C);
static_assert(offsetof(MenuState, items) == 0x60);
static_assert(sizeof(MenuState) == 0x60 + kMenuMaxItems * 28);

extern vos::GuestGlobal<MenuState> g_menu_state;

// Which item a callback serves; {-1, 0} for the back and alternate handlers.
struct MenuItemRef {
  /* 0x0 */ be<int32_t> index;
  /* 0x4 */ be<int32_t> label_id;
};
static_assert(offsetof(MenuItemRef, label_id) == 4);
static_assert(sizeof(MenuItemRef) == 8);

// Game-image constants of the menu update.
constexpr float kMenuFadeStep = 0.03125f;  // per update, not scaled by the frame time
constexpr float kHighlightSpeed = 6.0f;    // radians per unit of g_frame_delta
constexpr double kHighlightWrap = 6.283185307179586;
constexpr double kHighlightWrapInverse = 1.0 / kHighlightWrap;

struct MenuSystem {
  static void GoToScreen(int32_t slot, uint32_t back_handler, uint32_t screen_draw, uint8_t reset_cursor,
                         uint32_t update_callback, int32_t title_id);
  static void AddItem(int32_t label_id, uint32_t handler, uint32_t label_filler, uint8_t adjustable,
                      uint32_t predicate, int32_t description_id, uint32_t description_filler);

  static void SetMinItemWidth(float width);
  static void SetPromptFiller(uint32_t filler);
  static void SetAltHandler(uint32_t handler);
  static void SetItemDrawer(uint32_t drawer);
  static void SetDrawFlagA(uint8_t value);
  static void SetDrawFlagB(uint8_t value);
  static void SetDrawFlagC(uint8_t value);
  static void SetTitleId(int32_t id);
  static void RestartHighlight();

  static int32_t GetScreenSlot();
  static int32_t GetCursor();
  static int32_t GetItemCount();
  static uint32_t GetBackHandler();
  static int32_t GetItemId(int32_t n);
  static int32_t GetSelectedItemId();
  static bool IsItemEnabled(vos::PPCContext& ctx, int32_t n);
  // Moves the cursor to an enabled item n without a cue or a highlight restart; false leaves it.
  static bool SetCursor(vos::PPCContext& ctx, int32_t n);

  // The per-frame step while the flow is in the front end or paused.
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  // The default runner: cursor, select, back, adjust and the cues.
  static void Run(vos::PPCContext& ctx, MenuInput* input);
  // Draws the current screen (the renderer's UI pass, every frame).
  static void Draw(vos::PPCContext& ctx);
  // Appends an option row (name at the left, markers and value at the right) to a label filler's block.
  static void DrawItemValue(TextBlock* block, const char* name, const char* value, uint8_t has_previous,
                            uint8_t has_next);
};

// Names the screen just opened in the log ("Screen: <name>"), so a run can be followed screen by screen.
void LogScreen(const char* name);

// Registered variables of the menu drawing.
extern vos::GuestGlobal<FlagVariable> g_menu_prompt_bar;
extern vos::GuestGlobal<FlagVariable> g_menu_side_panels;
extern vos::GuestGlobal<FloatRangeVariable> g_menu_text_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_menu_side_level;
extern vos::GuestGlobal<FloatRangeVariable> g_menu_spare_scale;

}  // namespace ozu
