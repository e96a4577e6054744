// The start menu (cursor slot 1): the parent of every front-end screen, with the exit confirmation, and the start
// screen layer (pulsing banner and badge, optional band and text) that other screens draw under themselves.
#pragma once

#include <cstdint>

#include "foundation/registered_variable.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// Items (label string ids) and titles.
constexpr int32_t kStartItemSelectMode = 1;
constexpr int32_t kStartItemPlay = 2;
constexpr int32_t kStartItemLeaderboards = 4;
constexpr int32_t kStartItemAchievements = 16;
constexpr int32_t kStartItemOptions = 5;
constexpr int32_t kStartItemExit = 7;
constexpr int32_t kConfirmItemNo = 23;
constexpr int32_t kConfirmItemYes = 22;
constexpr int32_t kExitConfirmTitle = 115;

// Layout of the start screen layer (overlay units).
constexpr float kStartBandTop = 134.0f;  // upper edge of the band and of the bar panel
constexpr float kStartTextOffset = -8.0f;
constexpr float kPulsePhaseScale = 1.0f;
constexpr uint32_t kStartBarPanelStyle = 15;  // the bottom edge only

// The banner's and the badge's brightness phases; advanced only while drawn.
extern vos::GuestGlobal<be<float>> g_banner_pulse_phase;
extern vos::GuestGlobal<be<float>> g_badge_pulse_phase;

// The start screen layer's tunables.
extern vos::GuestGlobal<FlagVariable> g_start_panel_visible;
extern vos::GuestGlobal<FlagVariable> g_start_text_visible;
extern vos::GuestGlobal<FlagVariable> g_start_banner_visible;
extern vos::GuestGlobal<FlagVariable> g_start_bar_visible;
extern vos::GuestGlobal<FlagVariable> g_start_badge_visible;
extern vos::GuestGlobal<FlagVariable> g_start_images_flagged;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_left;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_top;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_height;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_level;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_pulse;
extern vos::GuestGlobal<FloatRangeVariable> g_start_banner_pulse_speed;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_x;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_y;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_level;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_pulse;
extern vos::GuestGlobal<FloatRangeVariable> g_start_badge_pulse_speed;
// Debug unlock actions (levels 2, 1, 0) and three tunables nothing reads.
extern vos::GuestGlobal<CallbackVariable> g_debug_unlock_2;
extern vos::GuestGlobal<CallbackVariable> g_debug_unlock_1;
extern vos::GuestGlobal<CallbackVariable> g_debug_unlock_0;
extern vos::GuestGlobal<FloatRangeVariable> g_spare_tunable_a;
extern vos::GuestGlobal<FloatRangeVariable> g_spare_tunable_b;
extern vos::GuestGlobal<FloatRangeVariable> g_spare_tunable_c;

struct StartMenu {
  // Builds the menu; any controller drives it until an item binds the menus to the controller that chose it.
  static void Open(uint8_t reset);
  static void Reopen(MenuInput* input, MenuItemRef* item);
  static void OnSelectMode(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void OnPlay(MenuInput* input, MenuItemRef* item);
  static void OnLeaderboards(MenuInput* input, MenuItemRef* item);
  static void OnAchievements(MenuInput* input, MenuItemRef* item);
  static void OnOptions(MenuInput* input, MenuItemRef* item);
  static void OnExit(MenuInput* input, MenuItemRef* item);
  static void Draw();
  static void DrawShapeLayer();
  // The start screen's two logo lines with their glow copies, centred on x.
  static void DrawLogoText(float x, float y);
};

struct ExitConfirm {
  static void Open();
};

// Leaves the title for the console's system menu.
void ExitToSystemMenu(MenuInput* input, MenuItemRef* item);

// The sign-in gate of the menus' handlers: the controller that chose, or -1 when the handler must stop (no
// controller, or none signed in: then the sign-in panel opens and the screen stays).
int32_t SignedInMenuUser(const MenuInput* input);

}  // namespace ozu
