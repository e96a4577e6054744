// The options: the options menu (cursor slot 4) with the mode list, the controls page, the sound and display page
// and (outside a game) the scrolling text. The pages change the menu user's player slot at once; leaving the
// options menu after a change asks for the profile to be written and shows the profile prompt.
#pragma once

#include <cstdint>

#include "draw/text_block.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr int32_t kSlotOptions = 4;
constexpr int32_t kOptionsTitle = 5;
constexpr int32_t kSoundDisplayTitle = 18;
// Item labels.
constexpr int32_t kOptionsItemModes = 15;
constexpr int32_t kOptionsItemControls = 17;
constexpr int32_t kOptionsItemSoundDisplay = 18;
constexpr int32_t kOptionsItemScrollText = 19;
constexpr int32_t kOptionsItemMove = 12;
constexpr int32_t kOptionsItemAim = 13;
constexpr int32_t kOptionsItemBomb = 14;
constexpr int32_t kOptionsItemEffects = 11;
constexpr int32_t kOptionsItemMusic = 10;
constexpr int32_t kOptionsItemScoreTarget = 26;

// Volumes move by kVolumeStep between the slot's bounds (kVolumeLow, kVolumeHigh); they show as whole numbers
// 0..100.
constexpr float kVolumeStep = 0.125f;
constexpr double kVolumeDisplayScale = 100.0;
constexpr double kVolumeDisplayOffset = 0.5;

// 1 once a setting changed since the options were entered from the start or pause menu.
extern vos::GuestGlobal<uint8_t> g_options_changed;

struct OptionsScreen {
  static void Open(uint8_t reset);
  static void OnBack(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  // A setting changed that no save has been asked for since (any thread may ask).
  static bool ChangesUnsaved();
  // Asks for the menu user's profile to be written when a setting changed, as leaving the options menu does; true
  // when it asked.
  static bool SaveChanges();
  static void ReturnFromPage(MenuInput* input, MenuItemRef* item);
  static void OpenModeList(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void OpenScrollingText(MenuInput* input, MenuItemRef* item);
  static void Register(MenuInput* input, MenuItemRef* item);
  static void RegisterSoundDisplayPage(MenuInput* input, MenuItemRef* item);

  static void OnMoveStickItem(MenuInput* input, MenuItemRef* item);
  static void OnAimStickItem(MenuInput* input, MenuItemRef* item);
  static void OnBombButtonItem(MenuInput* input, MenuItemRef* item);
  static void OnEffectsVolumeItem(MenuInput* input, MenuItemRef* item);
  static void OnMusicVolumeItem(MenuInput* input, MenuItemRef* item);
  static void OnScoreTargetItem(MenuInput* input, MenuItemRef* item);
  static void DrawMoveStickValue(TextBlock* block);
  static void DrawAimStickValue(TextBlock* block);
  static void DrawBombButtonValue(TextBlock* block);
  static void DrawEffectsVolumeValue(vos::PPCContext& ctx, TextBlock* block);
  static void DrawMusicVolumeValue(vos::PPCContext& ctx, TextBlock* block);
  static void DrawScoreTargetValue(TextBlock* block);

  static void DrawControlsPage(vos::PPCContext& ctx);
  static void BuildPageLegend(TextBlock* block);  // front_end/lobby_drawing.cpp
  // A debug action: enters a made-up result of size class 0, 1 or 2 into the current mode's local table.
  static void AddRandomTestScore(uint32_t size_class);
};

// The number a volume shows (0..100), saturating.
int32_t VolumeDisplayNumber(float value);

}  // namespace ozu
