// The game flow's steps: once per frame the flow turns the pads into one menu-input record and runs the step of its
// state (the menus, a round start, the play checks, the game-over step); a state step that changes the state is
// followed by the new state's step in the same frame. The record they work on, with what every layer asks of it, is
// state/game_flow.h. The guest knows these steps as members of that record ("GameFlow::Step" and so on): they are
// registered under those names.
#pragma once

#include <cstdint>

#include "state/game_flow.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct ScoreRecord;

// Start-up: the game object reset, the splash screen, then the --start_mode switch.
void InitGameFlow();
void StepGameFlow(vos::PPCContext& ctx);
// From play into the pause menu (nothing outside play).
void PauseGame();
void UpdateMenus(vos::PPCContext& ctx, MenuInput* input);
float MenuAxisValue(float value);
// Diagnostic names of state codes 0..7 and of kind codes 1..37.
uint32_t NameOfStateCode(int32_t code);
uint32_t NameOfKindCode(int32_t code);

// Round start and the per-frame play checks (flow/round_flow.cpp).
void BeginRound(vos::PPCContext& ctx, MenuInput* input);
void UpdatePlaying(MenuInput* input);
// Score records: lives and bombs from the rules, member ships and their distinct slots.
void PrepareScoreRecords();
void AddUniqueSlot(ScoreRecord* record, int32_t slot);

// The game-over step: records, unlocks and the way back to the front end (flow/game_over.cpp).
void UpdateGameOver(vos::PPCContext& ctx, MenuInput* input);
// 1 when it newly sets the unlock bit of `bit_index` in the user's slot.
uint32_t UnlockModeForPlayer(int32_t user, int32_t bit_index);

// Our own start-up switch: begins a round of this mode as the front end would (-1 = off). Out of the presets'
// range it ends the program at start-up (flow/start_mode.cpp).
void ApplyStartModeFlag();

}  // namespace ozu
