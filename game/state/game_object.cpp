/*
 * Puts the single global game object into its starting state, in place. ResetGameObject hands
 * g_game_object to GameObject::Reset, which resets each slot, ship record and score record, then
 * the clocks and flags, the high-score tables, the kill counters and, last, the rules. A mode or
 * rule chosen before a reset is therefore lost and has to be written after it. Construction is a
 * separate, lighter step run by a static initializer.
 */
#include "state/game_object.h"

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(GameObject, g_game_object);

void Vector2::Construct(Vector2* self) {
  self->x = 0.0f;
  self->y = 0.0f;
}

void GameSlot::Reset(GameSlot* self) {
  self->user = -1;
  self->record = -1;
}

void PlayerRecord::Reset(PlayerRecord* self) {
  self->ship = 0u;
  self->respawn_timer = kFirstSpawnDelay;
  self->achievement_bits = 0u;
  Vector2::Construct(&self->spawn_point);
  for (Vector2& point : self->camera_trail) Vector2::Construct(&point);
  Vector2::Construct(&self->zone_min);
  Vector2::Construct(&self->zone_max);
  self->free_spawn = 1;
  self->start_value = kRecordStartValue;
  self->chain_count = 0;
  self->flag_38 = 0;
  self->bonus_shot_kills = 0;
  self->bonus_timer = 0.0f;
  self->confined = 0;
  self->flag_45 = 0;
  // -1 marks an empty slot link, while score_index 0 is a real index: a freshly reset record
  // points at score record 0 until another index is stored.
  self->slot_a = -1;
  self->slot_b = -1;
  self->score_index = 0;
  self->group_plus_one = 0;
  self->voice_index = 0;
}

void ScoreRecord::Reset(ScoreRecord* self) {
  self->member_count = 0;
  for (auto& member : self->members) member = -1;
  self->slot_member_count = 0;
  for (auto& slot : self->slot_members) slot = -1;
  self->score = 0;
  // Lives and bombs start at 0 here; the starting amounts, 3 and 3, are held in GameRules, so this
  // reset alone does not stock a player.
  self->lives = 0;
  self->bombs = 0;
  self->kills = 0;
  self->word_3c = 0;
  self->multiplier = 1;
  self->next_multiplier_milestone = 10;
  self->next_bomb_score = 100000;
  self->next_life_score = 100000;
  self->bomb_flash = 0.0f;
  self->life_flash = 0.0f;
  self->award_flag_a = 0;
  self->award_flag_b = 0;
  self->award_counter = 0;
  self->word_68 = 0;
  self->word_6c = 0;
  self->flag_70 = 1;
}

void GameRules::Reset(GameRules* self) {
  self->time_limit = 0.0f;
  self->stage_duration = 0.0f;
  self->split_rule = 0;
  self->life_rule = kLifeRuleLives;
  self->director_count = 0;
  self->mode = 0;
  self->lobby_rules_value = 1.0f;
  self->word_18 = 0;
  self->rule_flags = 0u;
  self->trail_update_flag = 1;
  self->multiplayer = 0;
  self->start_lives = 3;
  self->start_bombs = 3;
  self->lobby_preset_applied = 0;
}

void ClearKindCounters(be<uint32_t>* row) {
  for (int kind = 0; kind < kKillKinds; ++kind) row[kind] = 0u;
}

// Treats kill_counts as one flat run and carries on into kill_totals: (4 + 1) x 38 = 190 words,
// 152 by player and 38 totals. A field placed between the two arrays would be cleared in place of
// the last totals.
void ClearKillCounters(be<uint32_t>* counters) {
  for (int i = 0; i < (kMaxPlayers + 1) * kKillKinds; ++i) counters[i] = 0u;
}

// Zeroes just the vectors in the ship records; counts, -1 markers and rules get their starting
// values from Reset.
void GameObject::Construct(GameObject* self) {
  for (PlayerRecord& record : self->records) {
    Vector2::Construct(&record.spawn_point);
    for (Vector2& point : record.camera_trail) Vector2::Construct(&point);
    Vector2::Construct(&record.zone_min);
    Vector2::Construct(&record.zone_max);
  }
}

void GameObject::Reset(GameObject* self, uint32_t keep_tables) {
  for (GameSlot& slot : self->slots) GameSlot::Reset(&slot);
  for (PlayerRecord& record : self->records) PlayerRecord::Reset(&record);
  for (ScoreRecord& score : self->scores) ScoreRecord::Reset(&score);
  self->play_clock = 0.0f;
  self->stage_clock = 0.0f;
  self->ship_order_value = 0.0f;
  self->zones_pending = 1;
  self->end_request = 0;
  self->end_countdown_enabled = 1;
  self->round_over = 0;
  self->end_cues_played = 0;
  self->spawner_value = kSpawnerStartValue;
  self->leader = -1;
  self->last_stand_cue_played = 0;
  self->clear_board_request = 0;
  self->mode_counter = 0;
  self->slot_count = 0;
  self->record_count = 0;
  self->score_count = 0;
  // keep_tables affects nothing but the high scores; the kill counters are cleared either way.
  // ResetDefaults takes no object and writes through g_game_object, so self has to be that object.
  HighScoreTable::ResetDefaults(keep_tables);
  ClearKillCounters(&self->kill_counts[0][0]);
  GameRules::Reset(&self->rules);
}

void ResetGameObject(uint32_t keep_tables) { GameObject::Reset(g_game_object.get(), keep_tables); }

namespace {
void ConstructGameObject() { GameObject::Construct(g_game_object.get()); }
}  // namespace

VOS_GUEST_FUNCTION(Vector2::Construct);
VOS_GUEST_FUNCTION(GameSlot::Reset);
VOS_GUEST_FUNCTION(PlayerRecord::Reset);
VOS_GUEST_FUNCTION(ScoreRecord::Reset);
VOS_GUEST_FUNCTION(GameRules::Reset);
VOS_GUEST_FUNCTION(ClearKindCounters);
VOS_GUEST_FUNCTION(ClearKillCounters);
VOS_GUEST_FUNCTION(GameObject::Construct);
VOS_GUEST_FUNCTION(GameObject::Reset);
VOS_GUEST_FUNCTION(ResetGameObject);
VOS_GUEST_FUNCTION(ConstructGameObject);
VOS_STATIC_INITIALIZER("03.core.flow.00", ConstructGameObject);

}  // namespace ozu
