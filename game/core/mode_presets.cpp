/*
 * Fills the shared game object with the slots, player records, scores and rules of one of eight
 * modes. Modes 0 to 5 start from OnePlayer and modes 6 and 7 from SplitArena, and each preset then
 * sets its own rules on top. A preset writes only the fields in which its mode differs, so it
 * counts on the game object having been reset before. Presets are reached by guest address through
 * ModePresetAddress, or by a lobby choice through ApplyModeChoice.
 */
#include "core/mode_presets.h"

#include "effects/arena_bounds.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/lobby_state.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// The one-player part every preset of modes 0..5 starts with.
void OnePlayer(GameObject* game) {
  // One slot, one record and one score. Both of the record's slot fields name slot 0, which means
  // a ship with a single user; AwardPlacingPoints compares the two fields so as not to credit that
  // user twice.
  game->slot_count = 1;
  game->slots[0].user = GameFlow::GetGameUser();
  game->slots[0].record = 0;
  game->record_count = 1;
  game->records[0].slot_a = 0;
  game->records[0].slot_b = 0;
  game->score_count = 1;
}

// Ships 0 and 1 each keep to one half of the arena and score together.
void SplitArena(GameObject* game) {
  // The two zones meet at x = 0 and together cover the arena: left runs from -extent to 0, right
  // from 0 to extent, both over the full height.
  float extent = *g_arena_extent;
  float bounds = *g_arena_bounds;
  game->slot_count = 2;
  for (int i = 0; i < 2; ++i) {
    // Users 0 and 1 are fixed here, whereas OnePlayer asks GameFlow for the user.
    game->slots[i].user = i;
    game->slots[i].record = i;
  }
  game->record_count = 2;
  PlayerRecord& left = game->records[0];
  left.zone_min.x = -extent;
  left.zone_min.y = -bounds;
  left.zone_max.x = 0.0f;
  left.zone_max.y = bounds;
  left.slot_a = 0;
  left.slot_b = 0;
  left.confined = 1;
  PlayerRecord& right = game->records[1];
  right.zone_min.x = 0.0f;
  right.zone_min.y = -bounds;
  right.zone_max.x = extent;
  right.zone_max.y = bounds;
  right.slot_a = 1;
  right.slot_b = 1;
  right.confined = 1;
  game->score_count = 1;
  game->rules.start_lives = 0;
  game->rules.start_bombs = 0;
  // The flags are added to those already present, so bits left from an earlier round would stay
  // set without a reset.
  game->rules.rule_flags |= kRuleNoExtraLives | kRuleNoExtraBombs | kRuleSplitArena;
}

}  // namespace


void ApplyModePresetCommon() { OnePlayer(g_game_object.get()); }

void ApplyModePreset0() {
  GameObject* game = g_game_object.get();
  OnePlayer(game);
  game->rules.mode = 0;
  game->rules.life_rule = kLifeRuleTimeLimit;
  // OutOfLivesOrTime ends the round once play_clock reaches this value.
  game->rules.time_limit = kTimeLimitMode0;
  game->rules.start_lives = 0;
  game->rules.start_bombs = 3;
  game->rules.rule_flags |= kRuleNoExtraLives;
}

void ApplyModePreset1() {
  GameObject* game = g_game_object.get();
  OnePlayer(game);
  game->rules.mode = 1;
  // life_rule is not written here, so the mode plays under the value the reset left.
  game->rules.start_lives = 3;
  game->rules.start_bombs = 3;
}

// The scripted mode ends when its stages are over, not by the end countdown.
void ApplyModePreset2() {
  GameObject* game = g_game_object.get();
  OnePlayer(game);
  game->rules.mode = 2;
  game->rules.stage_duration = kStageDuration;
  game->rules.start_lives = 3;
  game->rules.start_bombs = 3;
  // EndRound still marks the round over and plays its cues, but then skips clearing the board, the
  // placing points and the countdown.
  game->end_countdown_enabled = 0;
}

namespace {
// Modes 3, 4 and 5 last as long as the first ship: no lives, no bombs, none earned.
void OneShip(int32_t mode) {
  GameObject* game = g_game_object.get();
  OnePlayer(game);
  game->rules.mode = mode;
  game->rules.start_lives = 0;
  game->rules.start_bombs = 0;
  game->rules.rule_flags |= kRuleNoExtraLives | kRuleNoExtraBombs;
}
}  // namespace

void ApplyModePreset3() { OneShip(3); }
void ApplyModePreset4() { OneShip(4); }
void ApplyModePreset5() { OneShip(5); }

void ApplyModePreset6() {
  GameObject* game = g_game_object.get();
  SplitArena(game);
  game->rules.mode = 6;
  game->rules.split_rule = 1;
  game->rules.life_rule = kLifeRuleUnlimited;
}

void ApplyModePreset7() {
  GameObject* game = g_game_object.get();
  SplitArena(game);
  game->rules.mode = 7;
  game->rules.split_rule = 2;
  game->rules.director_count = 1;
}

namespace {
using Preset = void (*)();
// Indexed by mode number, so the order must match the modes and the address table in
// ModePresetAddress.
constexpr Preset kPresets[kModePresetCount] = {&ApplyModePreset0, &ApplyModePreset1, &ApplyModePreset2,
                                               &ApplyModePreset3, &ApplyModePreset4, &ApplyModePreset5,
                                               &ApplyModePreset6, &ApplyModePreset7};
}  // namespace

uint32_t ModePresetAddress(int32_t mode) {
  static const uint32_t kAddresses[kModePresetCount] = {
      vos::GuestAddressOf<&ApplyModePreset0>(), vos::GuestAddressOf<&ApplyModePreset1>(),
      vos::GuestAddressOf<&ApplyModePreset2>(), vos::GuestAddressOf<&ApplyModePreset3>(),
      vos::GuestAddressOf<&ApplyModePreset4>(), vos::GuestAddressOf<&ApplyModePreset5>(),
      vos::GuestAddressOf<&ApplyModePreset6>(), vos::GuestAddressOf<&ApplyModePreset7>()};
  // The unsigned comparison covers both ends: -1 turns into 4294967295 and yields 0, as 8 does.
  return uint32_t(mode) < uint32_t(kModePresetCount) ? kAddresses[mode] : 0u;
}

void ApplyModeChoice(int32_t choice) {
  // Two steps: the choice picks a mode, the mode picks the preset. Choice 1 reads 5 from
  // kModeChoicePresets and runs ApplyModePreset5. Modes 6 and 7 are not in that table.
  if (uint32_t(choice) < uint32_t(kModeChoices)) kPresets[kModeChoicePresets[choice]]();
}

void ApplyLobbyModePreset() {
  ApplyModeChoice(*g_start_preset);
  g_game_object->rules.lobby_preset_applied = 1;
}

VOS_GUEST_FUNCTION(ApplyModePresetCommon);
VOS_GUEST_FUNCTION(ApplyModePreset0);
VOS_GUEST_FUNCTION(ApplyModePreset1);
VOS_GUEST_FUNCTION(ApplyModePreset2);
VOS_GUEST_FUNCTION(ApplyModePreset3);
VOS_GUEST_FUNCTION(ApplyModePreset4);
VOS_GUEST_FUNCTION(ApplyModePreset5);
VOS_GUEST_FUNCTION(ApplyModePreset6);
VOS_GUEST_FUNCTION(ApplyModePreset7);
VOS_GUEST_FUNCTION(ApplyLobbyModePreset);

}  // namespace ozu
