// The player ship's view of the game object: its stats live in the ship's ScoreRecord (`slot`), its per-ship
// record in the PlayerRecord (`user`). The ship code names some of their fields its own way; the accessors here
// say which field each name is, so both subsystems read one record.
#pragma once

#include "state/game_object.h"

namespace ozu {

// Out-of-range indices give null: the records have four entries and nothing else checks.
inline ScoreRecord* PlayerStatsOf(int32_t slot) {
  return slot >= 0 && slot < kMaxPlayers ? &g_game_object->scores[slot] : nullptr;
}
inline PlayerRecord* PlayerRecordOf(int32_t user) {
  return user >= 0 && user < kMaxPlayers ? &g_game_object->records[user] : nullptr;
}

// ScoreRecord fields under the ship code's names.
inline be<int32_t>& Deaths(ScoreRecord& s) { return s.word_3c; }
inline uint8_t& WeaponUsed(ScoreRecord& s) { return s.award_flag_a; }
inline uint8_t& ShieldContact(ScoreRecord& s) { return s.award_flag_b; }
inline be<int32_t>& ShieldKills(ScoreRecord& s) { return s.word_68; }
inline be<int32_t>& Rank(ScoreRecord& s) { return s.word_6c; }
inline uint8_t& Tied(ScoreRecord& s) { return s.flag_70; }

// PlayerRecord fields under the ship code's names. The death position is where the next spawn happens.
inline be<float>& DeathStamp(PlayerRecord& r) { return r.start_value; }
inline Vector2& DeathPosition(PlayerRecord& r) { return r.spawn_point; }
inline uint8_t& LabelRequest(PlayerRecord& r) { return r.flag_38; }
inline be<int32_t>& ProgressCounter(PlayerRecord& r) { return r.bonus_shot_kills; }
inline be<float>& ProgressTimer(PlayerRecord& r) { return r.bonus_timer; }
inline be<int32_t>& VolleySound(PlayerRecord& r) { return r.voice_index; }

// Game object fields under the ship code's names.
inline uint8_t NoAwards() { return g_game_object->rules.multiplayer; }
inline int32_t GameMode() { return g_game_object->rules.mode; }
inline be<float>& RankRefreshTimer() { return g_game_object->ship_order_value; }
inline int32_t BulletRule() { return g_game_object->rules.split_rule; }

}  // namespace ozu
