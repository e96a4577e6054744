// The profile prompt: between a game (or the start menu, or the options) and what follows, it keeps the previous
// screen's drawing on show and waits until task worker B has finished the profile write or the achievement award
// it was asked to await; then it runs its continuation, or shows a small menu when the save failed, the awards
// were not recorded or the player's saved data could not be loaded. Every choice reopens the prompt, so a retry
// waits again and a failure shows its menu again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

// Titles and items of the prompt's screens (string ids).
constexpr int32_t kPromptSaveFailedTitle = 116;
constexpr int32_t kPromptAwardFailedTitle = 117;
constexpr int32_t kPromptLoadFailedTitle = 118;
constexpr int32_t kPromptFirstSaveFailedTitle = 119;
constexpr int32_t kPromptWaitTitle = 129;
constexpr int32_t kPromptRetryItem = 20;
constexpr int32_t kPromptSkipItem = 21;
constexpr int32_t kPromptResetItem = 27;

// Seconds: how long a quiet prompt stays silent, ending as soon as it can, before it shows its waiting title; and
// the times a prompt may end from once the title is up (at the earliest after one second; after kPromptTitleHold
// at kPromptLateLimit).
constexpr float kPromptQuietTime = 0.5f;
constexpr float kPromptTitleHold = 2.0f;
constexpr float kPromptLateLimit = 2.0f;

struct ProfilePromptState {
  /* 0x00 */ uint8_t first_save;     // the awaited write is the first save of a profile that had none
  /* 0x01 */ uint8_t check_pending;  // the next refresh examines the menu user's slot flags
  /* 0x02 */ uint8_t quiet_start;    // silent for kPromptQuietTime before the waiting title (else title at once)
  /* 0x03 */ uint8_t pad_03;
  /* 0x04 */ be<float> elapsed;
  /* 0x08 */ gaddr underlying_draw;  // the screen shown behind the prompt, 0 for none
  /* 0x0C */ gaddr continuation;     // runs when the prompt is done; also its menus' back handler
  /* 0x10 */ uint8_t save_requested;
  /* 0x11 */ uint8_t awards_requested;
  /* 0x12 */ uint8_t pad_12[2];
};
static_assert(offsetof(ProfilePromptState, elapsed) == 4);
static_assert(offsetof(ProfilePromptState, underlying_draw) == 8);
static_assert(offsetof(ProfilePromptState, continuation) == 12);
static_assert(offsetof(ProfilePromptState, save_requested) == 16);
static_assert(offsetof(ProfilePromptState, awards_requested) == 17);
static_assert(sizeof(ProfilePromptState) == 20);

extern vos::GuestGlobal<ProfilePromptState> g_profile_prompt;

struct ProfilePrompt {
  static void SetFlagA();  // a profile write is awaited
  static void SetFlagB();  // an achievement award is awaited
  static void Open(vos::PPCContext& ctx, uint32_t continuation, uint32_t underlying_draw, uint8_t quiet);
  static void OpenFromMenu(vos::PPCContext& ctx, uint32_t continuation, uint32_t underlying_draw);
  static void Draw(vos::PPCContext& ctx);
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  static void Refresh(vos::PPCContext& ctx, MenuInput* input);

  // Menu choices.
  static void RetryAwards(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void SkipAwards(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void RetrySave(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void SkipSave(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void RetryLoad(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void ContinueWithoutProfile(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
  static void ResetAndSave(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item);
};

}  // namespace ozu
