// The game flow's record: its state, the menu input it hands to every state step, and what every layer asks of it
// or writes to it (the state queries, the menu user, the start request, the end of a game). The flow's steps, which
// open the screens, are flow/'s (flow/flow_steps.h); the resume is the pause menu's, the end countdown the play
// field's (entities/round_end.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

enum FlowState : int32_t {
  kFlowFrontEnd = 0,
  kFlowStartRequested = 1,
  kFlowPlaying = 2,
  kFlowPaused = 3,
  kFlowGameOver = 4,
};

// Why a game ended, and where the game-over step leads.
enum EndReason : int32_t {
  kEndToStartMenu = 0,
  kEndToModeSelect = 1,
  kEndPlayedOut = 2,  // records, prompts, leaderboard
  kEndSignInChange = 3,
};

enum MenuButton : uint32_t {
  kMenuButtonStart = 0x1,
  kMenuButtonA = 0x2,
  kMenuButtonUp = 0x4,
  kMenuButtonDown = 0x8,
  kMenuButtonLeft = 0x10,
  kMenuButtonRight = 0x20,
  kMenuButtonBack = 0x40,
  kMenuButtonLeftShoulder = 0x80,
  kMenuButtonRightShoulder = 0x100,
  kMenuButtonLeftTrigger = 0x200,
  kMenuButtonRightTrigger = 0x400,
  kMenuButtonX = 0x800,
  kMenuButtonY = 0x1000,
  kMenuButtonRightStickUp = 0x2000,
  kMenuButtonRightStickDown = 0x4000,
  kMenuButtonRightStickLeft = 0x8000,
  kMenuButtonRightStickRight = 0x10000,
};
constexpr uint32_t kMenuButtonVertical = kMenuButtonUp | kMenuButtonDown;
constexpr uint32_t kMenuButtonHorizontal = kMenuButtonLeft | kMenuButtonRight;
constexpr uint32_t kMenuButtonConfirm = kMenuButtonStart | kMenuButtonA;

// The per-frame input record that the flow hands to every state step and to the menus.
struct MenuInput {
  /* 0x00 */ be<int32_t> pad;  // the last scanned pad holding Start or A, -1 none
  /* 0x04 */ be<uint32_t> held;
  /* 0x08 */ be<uint32_t> pressed;      // new since the last state step, after the axis locks
  /* 0x0C */ be<uint32_t> pressed_raw;  // the same before the locks
  /* 0x10 */ be<float> left_y;
  /* 0x14 */ be<float> right_y;
  /* 0x18 */ be<float> left_trigger;
  /* 0x1C */ be<float> right_trigger;
};
static_assert(offsetof(MenuInput, held) == 4);
static_assert(offsetof(MenuInput, pressed) == 8);
static_assert(offsetof(MenuInput, pressed_raw) == 12);
static_assert(offsetof(MenuInput, left_y) == 16);
static_assert(offsetof(MenuInput, right_y) == 20);
static_assert(offsetof(MenuInput, left_trigger) == 24);
static_assert(offsetof(MenuInput, right_trigger) == 28);
static_assert(sizeof(MenuInput) == 32);

struct GameFlow {
  /* 0x00 */ be<uint32_t> pending_setup;  // mode set-up routine of the next round start, 0 none
  /* 0x04 */ be<float> fade_level;        // animated by the front-end screens
  /* 0x08 */ be<float> end_countdown;     // seconds before a decided end, 0.0 when none runs
  /* 0x0C */ be<int32_t> end_reason;
  /* 0x10 */ be<int32_t> menu_user;  // -1 any pad
  /* 0x14 */ be<int32_t> horizontal_lock;
  /* 0x18 */ be<int32_t> vertical_lock;
  /* 0x1C */ be<uint32_t> previous_held;
  /* 0x20 */ be<int32_t> game_user;
  /* 0x24 */ be<int32_t> state;

  static void RequestStart(int32_t user);
  static void EndGame(int32_t reason);

  static uint32_t IsInGame();
  static uint32_t IsMenuActive();
  static uint32_t IsEnding();
  static uint32_t IsPaused();
  static int32_t GetGameUser();
  static int32_t GetMenuUser();
  static void SetMenuUser(int32_t user);
  static void ClearMenuUser();
  static int32_t GetLimitVariable();
};
static_assert(offsetof(GameFlow, fade_level) == 4);
static_assert(offsetof(GameFlow, end_countdown) == 8);
static_assert(offsetof(GameFlow, end_reason) == 12);
static_assert(offsetof(GameFlow, menu_user) == 16);
static_assert(offsetof(GameFlow, horizontal_lock) == 20);
static_assert(offsetof(GameFlow, vertical_lock) == 24);
static_assert(offsetof(GameFlow, previous_held) == 28);
static_assert(offsetof(GameFlow, game_user) == 32);
static_assert(offsetof(GameFlow, state) == 36);
static_assert(sizeof(GameFlow) == 40);

extern vos::GuestGlobal<GameFlow> g_game_flow;
extern vos::GuestGlobal<FlagVariable> g_flow_pause_flag;
extern vos::GuestGlobal<FlagVariable> g_flow_view_run_flag;
// The free view: play pauses under it unless g_flow_view_run_flag lets the world run; the camera, the pad view
// and the player ship read it too.
extern vos::GuestGlobal<FlagVariable> g_view_state;
extern vos::GuestGlobal<IntRangeVariable> g_unlock_limit;

void SetPendingModeSetup(uint32_t routine);

// Game data of the menu input: press thresholds, the analog dead zone and the clamp values.
constexpr float kMenuPositiveThreshold = 0.5f;
constexpr float kMenuNegativeThreshold = -0.5f;
constexpr float kMenuDeadZone = 0.2f;
constexpr float kMenuAxisLowLimit = -1.0f;
constexpr double kMenuAxisLowValue = -1.0;
constexpr double kMenuAxisHighValue = 1.0;
constexpr int32_t kAxisLockFrames = 6;
// Seconds from a decided end to the game-over step.
constexpr float kEndCountdownLength = 3.0f;
constexpr float kPendingAwardExtraTime = 1.0f;
constexpr uint32_t kPauseCue = 24;
constexpr int32_t kDefaultUnlockLimit = 400;

}  // namespace ozu
