// The mode set-up routines: each fills the freshly reset game object with the players and rules of one mode. The
// front end stores one as the pending routine of the next round start; the lobby's routine applies a preset and
// then puts the lobby's users in place of its one player.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

void ApplyModePresetCommon();
void ApplyModePreset0();
void ApplyModePreset1();
void ApplyModePreset2();
void ApplyModePreset3();
void ApplyModePreset4();
void ApplyModePreset5();
void ApplyModePreset6();
void ApplyModePreset7();
void ApplyLobbyModePreset();
void StartGameFromMenu();

constexpr int kModePresetCount = 8;
// The guest address of mode m's preset (m = 0..7).
uint32_t ModePresetAddress(int32_t mode);

// The lobby's mode choices 0..5 name these game modes.
constexpr int kModeChoices = 6;
constexpr int32_t kModeChoicePresets[kModeChoices] = {0, 5, 1, 4, 3, 2};
// Runs the preset of a mode choice; any other choice runs none.
void ApplyModeChoice(int32_t choice);

// The lobby's mode choice and its score rule (every ship into score record 0 unless the left block started it)
// are g_start_preset and g_lobby_left_block of state/lobby_state.h.

// Game data: seconds of play in mode 0 and the length of a stage of mode 2; the two non-zero coordinates of the
// lobby's start grid and the lobby rules value of mode 2.
constexpr float kTimeLimitMode0 = 120.0f;
constexpr float kStageDuration = 45.0f;
constexpr float kGridOffsetA = -240.0f;
constexpr float kGridOffsetB = 240.0f;
constexpr float kLobbyRulesValueMode2 = 2.0f;

}  // namespace ozu
