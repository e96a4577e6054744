/*
 * Holds the current menu screen in one shared guest record and runs its input. A screen is built
 * by GoToScreen, which clears the record, followed by AddItem and the setters; calling those first
 * would lose their values. Each frame Update advances the timers and the fade and hands the input
 * to the screen's callback or to Run, which moves the cursor past disabled items and calls item,
 * back or alternative handlers by guest address. The cursor is kept per slot, so a screen can find
 * its old position when it is opened again.
 */
#include "ui/menu_system.h"

#include <algorithm>
#include <cmath>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(MenuState, g_menu_state);

namespace {

// A slot outside the table would index past saved_cursor into the rest of the record.
int32_t CheckedSlot(int32_t slot) { return uint32_t(slot) < uint32_t(kMenuCursorSlots) ? slot : 0; }

// Returns a reference into the record, so assigning to it stores the cursor of the current slot.
be<int32_t>& Cursor(MenuState* s) { return s->saved_cursor[CheckedSlot(s->slot)]; }

// Passes the handler a short-lived item reference in the guest frame. Index -1 with label 0 means
// that no item is meant, as for the back handler.
void CallHandler(vos::PPCContext& ctx, uint32_t handler, MenuInput* input, int32_t index, int32_t label_id) {
  vos::GuestLocal<MenuItemRef> ref(ctx);
  ref->index = index;
  ref->label_id = label_id;
  vos::CallGuest<void>(ctx, handler, input, ref.get());
}

// The step of up (-1) or down (+1) for n items.
void MoveCursor(vos::PPCContext& ctx, MenuState* s, int32_t n, int32_t& c, int32_t direction) {
  // A single item has nowhere to go, so there is no sound and the pulse runs on.
  if (n == 1) {
    c = 0;
    return;
  }
  if (n == 2) {
    // Two items do not wrap: up means the first and down the second, and a press towards the
    // current one is silent.
    int32_t target = direction < 0 ? 0 : 1;
    if (c == target) return;
    c = target;
  } else {
    for (int32_t k = 0; k < n; ++k) {
      // Adding n - 1 steps back without a negative remainder: with n = 5, up from 0 gives 4. The
      // loop ends after n steps, back at the start, if no item is enabled.
      c = (c + (direction < 0 ? n - 1 : 1)) % n;
      if (MenuSystem::IsItemEnabled(ctx, c)) break;
    }
  }
  s->highlight_timer = 0.0f;
  PlaySoundCue(kMenuCueMove);
}

}  // namespace

void LogScreen(const char* name) { vos::logging::Core()->info("Screen: {}", name); }

void MenuSystem::GoToScreen(int32_t slot, uint32_t back_handler, uint32_t screen_draw, uint8_t reset_cursor,
                            uint32_t update_callback, int32_t title_id) {
  MenuState* s = g_menu_state.get();
  // The slot is corrected before it is stored, because it indexes saved_cursor directly at the
  // end.
  if (CheckedSlot(slot) != slot) {
    vos::logging::Core()->warn("Menu cursor slot {} is out of range; slot 0 is used", slot);
    slot = 0;
  }
  s->highlight_timer = 0.0f;
  s->min_item_width = 0.0f;
  s->screen_timer = 0.0f;
  s->item_count = 0;
  s->slot = slot;
  s->update_callback = update_callback;
  s->screen_draw = screen_draw;
  s->back_handler = back_handler;
  s->title_id = title_id;
  s->alt_handler = 0u;
  s->prompt_filler = 0u;
  s->item_drawer = 0u;
  s->draw_flag_a = 0;
  s->draw_flag_b = 0;
  s->draw_flag_c = 0;
  // Slot 0 never remembers a position; other slots keep theirs unless the caller asks for a reset.
  if (reset_cursor || slot == 0) s->saved_cursor[slot] = 0;
}

void MenuSystem::AddItem(int32_t label_id, uint32_t handler, uint32_t label_filler, uint8_t adjustable,
                         uint32_t predicate, int32_t description_id, uint32_t description_filler) {
  MenuState* s = g_menu_state.get();
  int32_t n = s->item_count;
  // An item beyond the table is dropped without notice, and the count stays as it was.
  if (n < 0 || n >= kMenuMaxItems) return;
  MenuItem& item = s->items[n];
  item.label_id = label_id;
  item.description_id = description_id;
  item.handler = handler;
  item.label_filler = label_filler;
  item.predicate = predicate;
  item.adjustable = adjustable;
  item.description_filler = description_filler;
  s->item_count = n + 1;
}

void MenuSystem::SetMinItemWidth(float width) { g_menu_state->min_item_width = width; }
void MenuSystem::SetPromptFiller(uint32_t filler) { g_menu_state->prompt_filler = filler; }
void MenuSystem::SetAltHandler(uint32_t handler) { g_menu_state->alt_handler = handler; }
void MenuSystem::SetItemDrawer(uint32_t drawer) { g_menu_state->item_drawer = drawer; }
void MenuSystem::SetDrawFlagA(uint8_t value) { g_menu_state->draw_flag_a = value; }
void MenuSystem::SetDrawFlagB(uint8_t value) { g_menu_state->draw_flag_b = value; }
void MenuSystem::SetDrawFlagC(uint8_t value) { g_menu_state->draw_flag_c = value; }
void MenuSystem::SetTitleId(int32_t id) { g_menu_state->title_id = id; }
void MenuSystem::RestartHighlight() { g_menu_state->highlight_timer = 0.0f; }

int32_t MenuSystem::GetScreenSlot() { return g_menu_state->slot; }
int32_t MenuSystem::GetCursor() { return Cursor(g_menu_state.get()); }
int32_t MenuSystem::GetItemCount() { return g_menu_state->item_count; }
uint32_t MenuSystem::GetBackHandler() { return g_menu_state->back_handler; }

// Gives 0 for an index outside the current items, including any index on an empty screen.
int32_t MenuSystem::GetItemId(int32_t n) {
  const MenuState* s = g_menu_state.get();
  return n >= 0 && n < s->item_count ? int32_t(s->items[n].label_id) : 0;
}

int32_t MenuSystem::GetSelectedItemId() { return GetItemId(GetCursor()); }

// An index out of range counts as disabled and an item without a predicate as enabled. The
// predicate is guest code that runs on every call, several times a frame from both input and
// drawing, so it should be cheap and free of side effects.
bool MenuSystem::IsItemEnabled(vos::PPCContext& ctx, int32_t n) {
  const MenuState* s = g_menu_state.get();
  if (n < 0 || n >= s->item_count || n >= kMenuMaxItems) return false;
  uint32_t predicate = s->items[n].predicate;
  if (!predicate) return true;
  vos::GuestLocal<MenuItemRef> ref(ctx);
  ref->index = n;
  ref->label_id = s->items[n].label_id;
  return vos::CallGuest<bool>(ctx, predicate, ref.get());
}

// Refuses a disabled or missing item and then leaves the cursor where it was.
bool MenuSystem::SetCursor(vos::PPCContext& ctx, int32_t n) {
  if (!IsItemEnabled(ctx, n)) return false;
  Cursor(g_menu_state.get()) = n;
  vos::logging::Core()->debug("Menu cursor: item {}", n);
  return true;
}

void MenuSystem::Update(vos::PPCContext& ctx, MenuInput* input) {
  // Every frame a control is down, and the frame it comes up, for a driver that presses keys and needs to know
  // the frames saw them (the walk, at whatever frame rate the machine draws).
  static uint32_t logged_held = 0;
  const uint32_t held = input->held;
  if (held != 0 || logged_held != 0) vos::logging::Core()->debug("Menu input: held 0x{:x}", held);
  logged_held = held;

  MenuState* s = g_menu_state.get();
  s->screen_timer = s->screen_timer + *g_frame_delta;
  // A callback replaces Run for the frame, so a screen with one gets the standard cursor and
  // button handling only if the callback calls Run itself.
  if (uint32_t callback = s->update_callback)
    vos::CallGuest<void>(ctx, callback, input);
  else
    Run(ctx, input);
  GameFlow* flow = g_game_flow.get();
  // The fade grows by a fixed step per call, not by elapsed time, and stops at 1.
  flow->fade_level = std::min(flow->fade_level + kMenuFadeStep, 1.0f);
  // q counts whole wraps. Taking off the nearest whole number keeps the timer within half a wrap
  // of 0, so it cannot grow without end: q = 1.25 leaves 0.25 and q = 1.75 leaves -0.25.
  double q = (double(float(s->highlight_timer)) + double(*g_frame_delta) * double(kHighlightSpeed)) *
             kHighlightWrapInverse;
  s->highlight_timer = float(kHighlightWrap * (q - std::nearbyint(q)));
}

void MenuSystem::Run(vos::PPCContext& ctx, MenuInput* input) {
  MenuState* s = g_menu_state.get();
  int32_t n = std::min(int32_t(s->item_count), kMenuMaxItems);
  uint32_t p = input->pressed;
  // A screen without items still answers buttons: confirm calls the alternative handler, or the
  // back handler if there is none, and back calls the back handler.
  if (n <= 0) {
    uint32_t alt = s->alt_handler, back = s->back_handler;
    if (p & kMenuButtonConfirm) {
      if (uint32_t handler = alt ? alt : back) {
        PlaySoundCue(kMenuCueSelect);
        CallHandler(ctx, handler, input, -1, 0);
      }
    } else if ((p & kMenuButtonBack) && back) {
      PlaySoundCue(kMenuCueBack);
      CallHandler(ctx, back, input, -1, 0);
    }
    return;
  }

  int32_t c = Cursor(s);
  // The saved position may come from a time when the screen had more items, so one that no longer
  // fits starts again at the first.
  if (c >= n || c < 0) c = 0;
  if (!IsItemEnabled(ctx, c)) {
    // n steps back come round to the start when nothing is enabled.
    for (int32_t k = 0; k < n; ++k) {
      c = (c + n - 1) % n;
      if (IsItemEnabled(ctx, c)) break;
    }
  }
  if (p & kMenuButtonUp) MoveCursor(ctx, s, n, c, -1);
  if (p & kMenuButtonDown) MoveCursor(ctx, s, n, c, +1);
  // Stored before any handler runs, because a handler may open another screen and so change the
  // slot this would write to.
  Cursor(s) = c;
  if (p & (kMenuButtonUp | kMenuButtonDown)) vos::logging::Core()->debug("Menu cursor: item {}", c);

  const MenuItem& item = s->items[c];
  // One action at most is taken per call, with confirm before back and back before left or right.
  if (p & kMenuButtonConfirm) {
    uint32_t handler = item.handler;
    // Checked again because the cursor can rest on a disabled item, for instance when none is
    // enabled.
    if (!handler || !IsItemEnabled(ctx, c)) return;
    // Adjustable items get no sound here, and an item whose handler is the back handler sounds
    // like back.
    if (!item.adjustable) PlaySoundCue(handler == uint32_t(s->back_handler) ? kMenuCueBack : kMenuCueSelect);
    CallHandler(ctx, handler, input, c, item.label_id);
  } else if (p & kMenuButtonBack) {
    if (uint32_t back = s->back_handler) {
      PlaySoundCue(kMenuCueBack);
      CallHandler(ctx, back, input, -1, 0);
    }
  } else if (p & kMenuButtonHorizontal) {
    uint32_t handler = item.handler;
    // Left and right reach the same handler as confirm; the input is passed along so that it can
    // tell them apart.
    if (item.adjustable && handler && IsItemEnabled(ctx, c)) CallHandler(ctx, handler, input, c, item.label_id);
  }
}

VOS_GUEST_FUNCTION(MenuSystem::GoToScreen);
VOS_GUEST_FUNCTION(MenuSystem::AddItem);
VOS_GUEST_FUNCTION(MenuSystem::SetMinItemWidth);
VOS_GUEST_FUNCTION(MenuSystem::SetPromptFiller);
VOS_GUEST_FUNCTION(MenuSystem::SetAltHandler);
VOS_GUEST_FUNCTION(MenuSystem::SetItemDrawer);
VOS_GUEST_FUNCTION(MenuSystem::SetDrawFlagA);
VOS_GUEST_FUNCTION(MenuSystem::SetDrawFlagB);
VOS_GUEST_FUNCTION(MenuSystem::SetDrawFlagC);
VOS_GUEST_FUNCTION(MenuSystem::SetTitleId);
VOS_GUEST_FUNCTION(MenuSystem::RestartHighlight);
VOS_GUEST_FUNCTION(MenuSystem::GetScreenSlot);
VOS_GUEST_FUNCTION(MenuSystem::GetCursor);
VOS_GUEST_FUNCTION(MenuSystem::GetItemCount);
VOS_GUEST_FUNCTION(MenuSystem::GetBackHandler);
VOS_GUEST_FUNCTION(MenuSystem::GetItemId);
VOS_GUEST_FUNCTION(MenuSystem::GetSelectedItemId);
VOS_GUEST_FUNCTION(MenuSystem::IsItemEnabled);
VOS_GUEST_FUNCTION(MenuSystem::SetCursor);
VOS_GUEST_FUNCTION(MenuSystem::Update);
VOS_GUEST_FUNCTION(MenuSystem::Run);

}  // namespace ozu
