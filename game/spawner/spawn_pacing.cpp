/*
 * Keeps the shared pacing record in step with what happens in play. Kills and pick-ups add to its
 * running sums, while a bomb or a lost ship clears those sums, holds back the next wave and lowers
 * the intensity. The three constants at the end install the handlers in the game's event hooks
 * during static initialisation, so events reach this code without a direct call.
 */
#include "spawner/spawn_pacing.h"

#include <algorithm>

#include "entities/game_events.h"
#include "entities/spawner_constants.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_director.h"
#include "state/game_object.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(SpawnPacing, g_spawner_pacing);

namespace {
// A kind without a case weighs 0, so a new entity kind leaves the sum unchanged until it is listed
// here.
int32_t KillWeight(int32_t kind) {
  switch (kind) {
    case 2:
    case 22:
      return 2;
    case 6:
    case 9:
      return 4;
    case 13:
      return 8;
    case 18:
    case 33:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

void CountKillByKind(WorldObject* victim) {
  if (!victim) return;
  g_spawner_pacing->kill_weight = g_spawner_pacing->kill_weight + KillWeight(victim->kind);
}

// The introduced bytes are left alone here, as are the two wave cooldowns.
void SpawnDirector::ResetPacing() {
  SpawnPacing& p = *g_spawner_pacing;
  p.wave_timer = 0.0f;
  p.start_delay = 1.0f;
  p.kill_weight = 0;
  p.collected = 0;
  p.intensity = 0;
  p.wave_count = 0;
  p.spare_flag = 0;
  p.spare_word = 0;
  p.total_budget = 0;
}

void SpawnDirector::AddToCounter(int32_t value) { g_spawner_pacing->collected = g_spawner_pacing->collected + value; }

void SpawnDirector::EaseOff() {
  SpawnPacing& p = *g_spawner_pacing;
  p.wave_timer = 0.0f;
  p.start_delay = kEaseOffDelay;
  p.kill_weight = 0;
  p.collected = 0;
  // The conversion drops the fraction and the cut is at most 10: intensity 12 gives 4.8, so 4 is
  // taken and 8 remains, while 60 gives 24 and loses only 10.
  int32_t k = vos::GuestFctiwz(float(p.intensity) * kEaseOffShare);
  p.intensity = std::max(0, p.intensity - std::min(k, 10));
}

void SpawnDirector::OnPlayerLost() {
  GameObject& game = *g_game_object;
  SpawnPacing& p = *g_spawner_pacing;
  // A slot without a ship counts as lost, and so does a game with no records at all.
  bool all_lost = true;
  int32_t records = std::clamp<int32_t>(game.record_count, 0, kMaxPlayers);
  for (int32_t i = 0; i < records; ++i) {
    uint32_t ship = game.records[i].ship;
    if (ship && !(vos::GuestToHost<WorldObject>(ship)->flags & kFlagDead)) {
      all_lost = false;
      break;
    }
  }
  // Here 20 is the least cut, not the most: intensity 100 drops to 50, and 30 drops to 10. The
  // early return leaves the timers and sums as they were.
  if (game.rules.multiplayer && all_lost) {
    int32_t k = vos::GuestFctiwz(0.5f * float(p.intensity));
    p.intensity = std::max(0, p.intensity - std::max(k, 20));
    return;
  }
  float time_left = float(game.rules.time_limit) - float(game.play_clock);
  p.kill_weight = 0;
  p.wave_timer = 0.0f;
  p.collected = 0;
  p.start_delay = kRecoveryDelay;
  // The tests are strict, so exactly 90 left takes the middle share. At 60 left, intensity 100
  // would lose 55 but is held to a cut of 30, leaving 70; at 100 left, intensity 40 loses 10.
  float share = time_left > kTimeLeftHigh  ? kLossShareHigh
                : time_left > kTimeLeftMid ? kLossShareMid
                : time_left > kTimeLeftLow ? 0.5f
                                           : kLossShareLow;
  int32_t k = vos::GuestFctiwz(share * float(p.intensity));
  p.intensity = std::max(0, p.intensity - std::min(k, 30));
}

VOS_GUEST_FUNCTION(CountKillByKind);
VOS_GUEST_FUNCTION(SpawnDirector::ResetPacing);
VOS_GUEST_FUNCTION(SpawnDirector::AddToCounter);
VOS_GUEST_FUNCTION(SpawnDirector::EaseOff);
VOS_GUEST_FUNCTION(SpawnDirector::OnPlayerLost);

namespace {
// A collected value counts toward the mode-0 director and toward the scripted mode's current slot.
void CountCollected(int32_t value) {
  SpawnDirector::AddToCounter(value);
  ScriptedMode::AddToCurrentSlot(value);
}
const bool kBombPacingInstalled = g_bomb_pacing_hook.Install(&SpawnDirector::EaseOff);
const bool kPlayerLostInstalled = g_player_lost_hook.Install(&SpawnDirector::OnPlayerLost);
const bool kCollectedInstalled = g_collected_hook.Install(&CountCollected);
}  // namespace

}  // namespace ozu
