// The one global record of a game: the high-score tables, the kill counters, the player slots, one record per
// ship, the score records and the rules of the chosen mode, with the round's clocks and flags. The world update,
// the scoring, the spawner, the entities and the play display read and write it in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/high_scores.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

struct Vector2 {
  /* 0x0 */ be<float> x;
  /* 0x4 */ be<float> y;

  static void Construct(Vector2* self);  // Vector2::Vector2
};
static_assert(offsetof(Vector2, y) == 4);
static_assert(sizeof(Vector2) == 8);

constexpr int kMaxPlayers = 4;  // slots, ships and score records each
constexpr int kKillKinds = 38;

// A controller user and the ship it steers; -1, -1 when empty.
struct GameSlot {
  /* 0x0 */ be<int32_t> user;
  /* 0x4 */ be<int32_t> record;

  static void Reset(GameSlot* self);
};
static_assert(offsetof(GameSlot, record) == 4);
static_assert(sizeof(GameSlot) == 8);

// One per ship.
struct PlayerRecord {
  /* 0x00 */ be<uint32_t> ship;  // the live PlayerShip, 0 when none
  /* 0x04 */ be<float> respawn_timer;
  /* 0x08 */ be<uint32_t> achievement_bits;  // awarded this round
  /* 0x0C */ Vector2 spawn_point;
  /* 0x14 */ Vector2 camera_trail[3];
  /* 0x2C */ uint8_t free_spawn;  // the next spawn costs no life
  /* 0x2D */ uint8_t pad_2d[3];
  /* 0x30 */ be<float> start_value;
  /* 0x34 */ be<int32_t> chain_count;
  /* 0x38 */ uint8_t flag_38;
  /* 0x39 */ uint8_t pad_39[3];
  /* 0x3C */ be<int32_t> bonus_shot_kills;
  /* 0x40 */ be<float> bonus_timer;
  /* 0x44 */ uint8_t confined;  // held inside zone_min..zone_max
  /* 0x45 */ uint8_t flag_45;
  /* 0x46 */ uint8_t pad_46[2];
  /* 0x48 */ Vector2 zone_min;
  /* 0x50 */ Vector2 zone_max;
  /* 0x58 */ be<int32_t> slot_a;  // role 1 of a shared ship, -1 none
  /* 0x5C */ be<int32_t> slot_b;  // role 2; equal to slot_a when one user drives
  /* 0x60 */ be<int32_t> score_index;
  /* 0x64 */ be<int32_t> group_plus_one;  // lobby group + 1, 0 outside lobby games
  /* 0x68 */ be<int32_t> voice_index;     // lobby user of the ship's lower controller

  static void Reset(PlayerRecord* self);
};
static_assert(offsetof(PlayerRecord, respawn_timer) == 4);
static_assert(offsetof(PlayerRecord, achievement_bits) == 8);
static_assert(offsetof(PlayerRecord, spawn_point) == 12);
static_assert(offsetof(PlayerRecord, camera_trail) == 20);
static_assert(offsetof(PlayerRecord, free_spawn) == 44);
static_assert(offsetof(PlayerRecord, start_value) == 48);
static_assert(offsetof(PlayerRecord, chain_count) == 52);
static_assert(offsetof(PlayerRecord, flag_38) == 56);
static_assert(offsetof(PlayerRecord, bonus_shot_kills) == 60);
static_assert(offsetof(PlayerRecord, bonus_timer) == 64);
static_assert(offsetof(PlayerRecord, confined) == 68);
static_assert(offsetof(PlayerRecord, flag_45) == 69);
static_assert(offsetof(PlayerRecord, zone_min) == 72);
static_assert(offsetof(PlayerRecord, zone_max) == 80);
static_assert(offsetof(PlayerRecord, slot_a) == 88);
static_assert(offsetof(PlayerRecord, slot_b) == 92);
static_assert(offsetof(PlayerRecord, score_index) == 96);
static_assert(offsetof(PlayerRecord, group_plus_one) == 100);
static_assert(offsetof(PlayerRecord, voice_index) == 104);
static_assert(sizeof(PlayerRecord) == 108);

// One per scoring player or team.
struct ScoreRecord {
  /* 0x00 */ be<int32_t> member_count;  // ships scoring here
  /* 0x04 */ be<int32_t> members[kMaxPlayers];
  /* 0x14 */ be<int32_t> slot_member_count;
  /* 0x18 */ be<int32_t> slot_members[kMaxPlayers];
  /* 0x28 */ be<int64_t> score;
  /* 0x30 */ be<int32_t> lives;
  /* 0x34 */ be<int32_t> bombs;
  /* 0x38 */ be<int32_t> kills;
  /* 0x3C */ be<int32_t> word_3c;
  /* 0x40 */ be<int32_t> multiplier;
  /* 0x44 */ be<int32_t> next_multiplier_milestone;
  /* 0x48 */ be<int64_t> next_bomb_score;
  /* 0x50 */ be<int64_t> next_life_score;
  /* 0x58 */ be<float> bomb_flash;
  /* 0x5C */ be<float> life_flash;
  /* 0x60 */ uint8_t award_flag_a;  // read with award_flag_b and award_counter by the mode-3 and mode-5 awards
  /* 0x61 */ uint8_t award_flag_b;
  /* 0x62 */ uint8_t pad_62[2];
  /* 0x64 */ be<int32_t> award_counter;
  /* 0x68 */ be<int32_t> word_68;
  /* 0x6C */ be<int32_t> word_6c;
  /* 0x70 */ uint8_t flag_70;
  /* 0x71 */ uint8_t pad_71[7];

  static void Reset(ScoreRecord* self);
};
static_assert(offsetof(ScoreRecord, members) == 4);
static_assert(offsetof(ScoreRecord, slot_member_count) == 20);
static_assert(offsetof(ScoreRecord, slot_members) == 24);
static_assert(offsetof(ScoreRecord, score) == 40);
static_assert(offsetof(ScoreRecord, lives) == 48);
static_assert(offsetof(ScoreRecord, bombs) == 52);
static_assert(offsetof(ScoreRecord, kills) == 56);
static_assert(offsetof(ScoreRecord, word_3c) == 60);
static_assert(offsetof(ScoreRecord, multiplier) == 64);
static_assert(offsetof(ScoreRecord, next_multiplier_milestone) == 68);
static_assert(offsetof(ScoreRecord, next_bomb_score) == 72);
static_assert(offsetof(ScoreRecord, next_life_score) == 80);
static_assert(offsetof(ScoreRecord, bomb_flash) == 88);
static_assert(offsetof(ScoreRecord, life_flash) == 92);
static_assert(offsetof(ScoreRecord, award_flag_a) == 96);
static_assert(offsetof(ScoreRecord, award_flag_b) == 97);
static_assert(offsetof(ScoreRecord, award_counter) == 100);
static_assert(offsetof(ScoreRecord, word_68) == 104);
static_assert(offsetof(ScoreRecord, word_6c) == 108);
static_assert(offsetof(ScoreRecord, flag_70) == 112);
static_assert(sizeof(ScoreRecord) == 120);

// `rule_flags` bits.
constexpr uint32_t kRuleNoExtraLives = 0x1;
constexpr uint32_t kRuleNoExtraBombs = 0x2;
constexpr uint32_t kRuleSplitArena = 0x4;

// `life_rule` values.
constexpr int32_t kLifeRuleLives = 0;
constexpr int32_t kLifeRuleUnlimited = 1;
constexpr int32_t kLifeRuleTimeLimit = 2;

struct GameRules {
  /* 0x00 */ be<int32_t> split_rule;  // 0 one arena; 1, 2 the split-arena presets
  /* 0x04 */ be<int32_t> life_rule;
  /* 0x08 */ be<int32_t> director_count;
  /* 0x0C */ be<int32_t> mode;  // 0..5 from the menus, 6 and 7 split arena
  /* 0x10 */ be<float> time_limit;
  /* 0x14 */ be<float> stage_duration;
  /* 0x18 */ be<int32_t> word_18;
  /* 0x1C */ be<int32_t> start_lives;
  /* 0x20 */ be<int32_t> start_bombs;
  /* 0x24 */ be<uint32_t> rule_flags;
  /* 0x28 */ be<float> lobby_rules_value;
  /* 0x2C */ uint8_t trail_update_flag;
  /* 0x2D */ uint8_t multiplayer;  // a lobby game
  /* 0x2E */ uint8_t lobby_preset_applied;
  /* 0x2F */ uint8_t pad_2f;

  static void Reset(GameRules* self);
};
static_assert(offsetof(GameRules, life_rule) == 4);
static_assert(offsetof(GameRules, director_count) == 8);
static_assert(offsetof(GameRules, mode) == 12);
static_assert(offsetof(GameRules, time_limit) == 16);
static_assert(offsetof(GameRules, stage_duration) == 20);
static_assert(offsetof(GameRules, word_18) == 24);
static_assert(offsetof(GameRules, start_lives) == 28);
static_assert(offsetof(GameRules, start_bombs) == 32);
static_assert(offsetof(GameRules, rule_flags) == 36);
static_assert(offsetof(GameRules, lobby_rules_value) == 40);
static_assert(offsetof(GameRules, trail_update_flag) == 44);
static_assert(offsetof(GameRules, multiplayer) == 45);
static_assert(offsetof(GameRules, lobby_preset_applied) == 46);
static_assert(sizeof(GameRules) == 48);

struct GameObject {
  /* 0x0000 */ HighScoreTable high_scores[kHighScoreTables];
  /* 0x3700 */ be<uint32_t> kill_counts[kMaxPlayers][kKillKinds];  // by player record and victim kind
  /* 0x3960 */ be<uint32_t> kill_totals[kKillKinds];
  /* 0x39F8 */ be<float> play_clock;
  /* 0x39FC */ be<float> stage_clock;
  /* 0x3A00 */ uint8_t zones_pending;
  /* 0x3A01 */ uint8_t end_request;
  /* 0x3A02 */ uint8_t end_countdown_enabled;
  /* 0x3A03 */ uint8_t round_over;
  /* 0x3A04 */ uint8_t end_cues_played;
  /* 0x3A05 */ uint8_t pad_3a05[3];
  /* 0x3A08 */ be<int32_t> leader;  // score-record index, -1 none
  /* 0x3A0C */ uint8_t last_stand_cue_played;
  /* 0x3A0D */ uint8_t clear_board_request;
  /* 0x3A0E */ uint8_t pad_3a0e[2];
  /* 0x3A10 */ be<int32_t> mode_counter;
  /* 0x3A14 */ be<float> ship_order_value;
  /* 0x3A18 */ be<float> spawner_value;
  /* 0x3A1C */ be<int32_t> slot_count;
  /* 0x3A20 */ GameSlot slots[kMaxPlayers];
  /* 0x3A40 */ be<int32_t> record_count;
  /* 0x3A44 */ PlayerRecord records[kMaxPlayers];
  /* 0x3BF4 */ be<int32_t> score_count;
  /* 0x3BF8 */ ScoreRecord scores[kMaxPlayers];
  /* 0x3DD8 */ GameRules rules;

  static void Construct(GameObject* self);  // GameObject::GameObject
  static void Reset(GameObject* self, uint32_t keep_tables);
};
static_assert(offsetof(GameObject, kill_counts) == 14080);
static_assert(offsetof(GameObject, kill_totals) == 14688);
static_assert(offsetof(GameObject, play_clock) == 14840);
static_assert(offsetof(GameObject, stage_clock) == 14844);
static_assert(offsetof(GameObject, zones_pending) == 14848);
static_assert(offsetof(GameObject, end_request) == 14849);
static_assert(offsetof(GameObject, end_countdown_enabled) == 14850);
static_assert(offsetof(GameObject, round_over) == 14851);
static_assert(offsetof(GameObject, end_cues_played) == 14852);
static_assert(offsetof(GameObject, leader) == 14856);
static_assert(offsetof(GameObject, last_stand_cue_played) == 14860);
static_assert(offsetof(GameObject, clear_board_request) == 14861);
static_assert(offsetof(GameObject, mode_counter) == 14864);
static_assert(offsetof(GameObject, ship_order_value) == 14868);
static_assert(offsetof(GameObject, spawner_value) == 14872);
static_assert(offsetof(GameObject, slot_count) == 14876);
static_assert(offsetof(GameObject, slots) == 14880);
static_assert(offsetof(GameObject, record_count) == 14912);
static_assert(offsetof(GameObject, records) == 14916);
static_assert(offsetof(GameObject, score_count) == 15348);
static_assert(offsetof(GameObject, scores) == 15352);
static_assert(offsetof(GameObject, rules) == 15832);
static_assert(offsetof(GameObject, rules) + offsetof(GameRules, mode) == 15844);
static_assert(offsetof(GameObject, rules) + offsetof(GameRules, start_lives) == 15860);
static_assert(offsetof(GameObject, rules) + offsetof(GameRules, multiplayer) == 15877);
static_assert(offsetof(GameObject, records) + offsetof(PlayerRecord, achievement_bits) == 14924);
static_assert(offsetof(GameObject, scores) + offsetof(ScoreRecord, score) == 15392);
static_assert(offsetof(GameObject, scores) + offsetof(ScoreRecord, kills) == 15408);
static_assert(offsetof(GameObject, scores) + offsetof(ScoreRecord, multiplier) == 15416);
static_assert(sizeof(GameObject) == 15880);

extern vos::GuestGlobal<GameObject> g_game_object;

void ResetGameObject(uint32_t keep_tables);
// One row of kill counters (38 words) to 0.
void ClearKindCounters(be<uint32_t>* row);
// The 4 x 38 rows and the 38 totals that follow them.
void ClearKillCounters(be<uint32_t>* counters);

// Game data: the delay before a round's first spawn, the start value of the records' word +48, and the spawn
// director's start value.
constexpr float kFirstSpawnDelay = 1.0f;
constexpr float kRecordStartValue = 1.0f;
constexpr float kSpawnerStartValue = 1.0f;

}  // namespace ozu
