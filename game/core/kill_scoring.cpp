#include "core/kill_scoring.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/grouped_number.h"
#include "effects/popup_texts.h"
#include "entities/player_constants.h"
#include "entities/player_ship.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_director.h"
#include "spawner/spawn_pacing.h"
#include "state/game_object.h"
#include "state/high_scores.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "vos/crt/printf.h"

namespace ozu {

namespace {

constexpr int32_t kStagePoints[12] = {100, 300, 500, 700, 900, 1100, 1500, 1900, 2400, 2900, 3700, 4500};

template <typename T>
T Field(const WorldObject* object, uint32_t offset) {
  return *reinterpret_cast<const be<T>*>(reinterpret_cast<const uint8_t*>(object) + offset);
}

// Truncation toward zero to 64 bits; NaN gives the smallest value, overflow saturates.
int64_t TruncateToInt64(float q) {
  if (std::isnan(q)) return INT64_MIN;
  if (q >= 9223372036854775808.0f) return INT64_MAX;
  if (q < -9223372036854775808.0f) return INT64_MIN;
  return int64_t(q);
}

}  // namespace

int32_t KindPoints(const WorldObject* victim, int32_t chain_count) {
  switch (int32_t(victim->kind)) {
    case 2: case 4: case 10: case 31: case 37: return 50;
    case 3: {
      uint32_t stage = uint32_t(Field<int32_t>(victim, 156));
      return stage < 12 ? kStagePoints[stage] : 6000;
    }
    case 6: case 9: case 19: return 100;
    case 11: return 350;
    case 12: case 17: return 10;
    case 13: return 150;
    case 18: case 33: return 25;
    case 20: return 500;
    case 22: return reinterpret_cast<const uint8_t*>(victim)[148] ? 125 : 75;
    case 24: {
      int32_t m = chain_count < 1 ? 1 : chain_count > 5 ? 5 : chain_count;
      return 100 * m * m;
    }
    case 27: return 75;
    default: return 0;
  }
}

uint32_t IsShipScoring(const WorldObject* ship) {
  const GameObject& game = *g_game_object;
  switch (int32_t(game.rules.life_rule)) {
    case kLifeRuleLives: {
      int32_t s = reinterpret_cast<const PlayerShip*>(ship)->slot;
      if (s < 0 || s >= kMaxPlayers) return 0;
      const ScoreRecord& score = game.scores[s];
      if (score.lives > 0) return 1;
      for (int32_t k = 0; k < score.member_count && k < kMaxPlayers; ++k) {
        int32_t j = score.members[k];
        if (j < 0 || j >= kMaxPlayers) continue;
        const PlayerRecord& r = game.records[j];
        if (r.free_spawn) return 1;
        if (r.ship && !vos::GuestToHost<WorldObject>(r.ship)->Has(kFlagDead)) return 1;
      }
      return 0;
    }
    case kLifeRuleTimeLimit:
      return float(game.play_clock) < float(game.rules.time_limit) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// The kill into the player's and the game's counts by kind, and into the score's kills (a kind-14 victim and a
// kind-24 one without its mark do not count there).
void CountKill(GameObject& game, int32_t r, ScoreRecord& score, const WorldObject* victim) {
  int32_t kind = victim->kind;
  if (kind >= 0 && kind < kKillKinds) {
    game.kill_counts[r][kind] = game.kill_counts[r][kind] + 1u;
    game.kill_totals[kind] = game.kill_totals[kind] + 1u;
  }
  const uint8_t* victim_bytes = reinterpret_cast<const uint8_t*>(victim);
  if (kind != 14 && !(kind == 24 && victim_bytes[140] == 0)) score.kills = score.kills + 1;
}

// The kind's points by the multiplier, doubled in mode 5.
int64_t MultipliedPoints(const GameObject& game, int32_t base, const ScoreRecord& score) {
  float p = float(base) * float(int32_t(score.multiplier));
  float q = kScoreScale * p;
  int64_t points = TruncateToInt64(q);
  if (game.rules.mode == 5) points *= 2;
  return points;
}

// A kill made through certain sources is worth five times as much; a bonus shot's kill in a lone player's mode 0
// also counts toward the bonus shot award, each of the first 75 restarting the bonus timer. A cause without a
// source object earns no source bonus.
int64_t WithSourceBonus(GameObject& game, PlayerRecord& record, const EntityMessage* cause, int64_t award) {
  WorldObject* source = cause->source.get();
  switch (source ? int32_t(source->kind) : -1) {
    case 3:
    case 24:
      return award * 5;
    case 15: {
      int32_t variant = Field<int32_t>(source, 104);
      return variant == 1 || variant == 2 ? award * 5 : award;
    }
    case 5:
      if (!(Field<int32_t>(source, 160) > 0)) return award;
      if (!game.rules.multiplayer && game.rules.mode == 0) {
        record.bonus_shot_kills = record.bonus_shot_kills + 1;
        if (record.bonus_shot_kills <= 75) record.bonus_timer = kBonusTimerValue;
      }
      return award * 5;
    default:
      return award;
  }
}

struct Extras {
  bool life = false;
  bool bomb = false;
};

// A score past its next threshold earns an extra life or bomb (where the rules allow, up to the most a score
// holds), flashes it and sounds its cue; the threshold grows tenfold.
Extras GrantExtras(const GameObject& game, ScoreRecord& score) {
  Extras extras;
  if (!(game.rules.rule_flags & kRuleNoExtraLives) && score.score >= score.next_life_score) {
    if (score.lives <= kMaxLivesOrBombs - 1) score.lives = score.lives + 1;
    score.life_flash = 1.0f;
    score.next_life_score = score.next_life_score * 10;
    PlaySoundCue(kCueExtraLife);
    extras.life = true;
  }
  if (!(game.rules.rule_flags & kRuleNoExtraBombs) && score.score >= score.next_bomb_score) {
    if (score.bombs <= kMaxLivesOrBombs - 1) score.bombs = score.bombs + 1;
    score.bomb_flash = 1.0f;
    score.next_bomb_score = score.next_bomb_score * 10;
    PlaySoundCue(kCueExtraBomb);
    extras.bomb = true;
  }
  return extras;
}

// In the ship's colour: the extras' texts at the ship (one above the other when both), the points at the victim.
void ShowAwardPopups(const WorldObject* ship, const WorldObject* victim, Extras extras, int64_t award) {
  float offset = extras.life && extras.bomb ? kAwardPopupSpacing : 0.0f;
  int32_t colour = Field<int32_t>(ship, 160);
  if (extras.life) {
    const be<float> at[2] = {float(ship->x), float(ship->y) - offset};
    vos::crt::ValueArgs text{vos::HostToGuest(StringTable::Get(kExtraLifeText))};
    PopupTexts::AddWith(at, kAwardPopupScale, colour, kTextFormat.host(), text);
  }
  if (extras.bomb) {
    const be<float> at[2] = {float(ship->x), float(ship->y) + offset};
    vos::crt::ValueArgs text{vos::HostToGuest(StringTable::Get(kExtraBombText))};
    PopupTexts::AddWith(at, kAwardPopupScale, colour, kTextFormat.host(), text);
  }
  const be<float> at[2] = {float(victim->x), float(victim->y)};
  vos::crt::ValueArgs number{vos::HostToGuest(FormatGroupedNumber(award))};
  PopupTexts::AddNumberWith(at, 1.0f, colour, kTextFormat.host(), number);
}

}  // namespace

void AwardKill(const EntityMessage* cause, WorldObject* victim) {
  if (!cause || !victim || !cause->instigator) return;
  WorldObject* ship = cause->instigator.get();
  int32_t code = cause->code;
  if (ship->kind != kKindPlayerShip || code == 0 || code == 2 || code == 4) return;
  GameObject& game = *g_game_object;
  auto* player = reinterpret_cast<PlayerShip*>(ship);
  int32_t r = player->user, s = player->slot;
  if (r < 0 || r >= kMaxPlayers || s < 0 || s >= kMaxPlayers) return;
  PlayerRecord& record = game.records[r];
  ScoreRecord& score = game.scores[s];
  if (!IsShipScoring(ship)) return;

  CountKill(game, r, score, victim);
  int32_t base = KindPoints(victim, record.chain_count);
  if (victim->kind == 24 && record.chain_count >= 5) AnnounceAward(r, 0x1, 0);
  CountKillByKind(victim);
  ScriptedMode::CountKill(victim);

  const int64_t points = MultipliedPoints(game, base, score);
  if (points < 5) return;
  const int64_t award = WithSourceBonus(game, record, cause, points / 5 * 5);
  score.score = score.score + award;
  ShowAwardPopups(ship, victim, GrantExtras(game, score), award);
}

VOS_GUEST_FUNCTION(AwardKill);
VOS_GUEST_FUNCTION(IsShipScoring);

namespace {
const bool kKillScoredInstalled = g_kill_scored_hook.Install(&AwardKill);
}  // namespace

}  // namespace ozu
