/*
 * Turns the state of the game into sound parameters once a frame and starts the music of the front
 * end or of a mode. UpdateSound first passes on a pause change, then reads the player slot, entity
 * lists, scores and clocks, and lets the engine run last so that it sees this frame's values.
 * UpdateCueSlots feeds the slot levels separately from the world update. A thread of its own polls
 * the music player and publishes the result in g_music_player_status, which UpdateSound reads to
 * decide whether the game's music is heard.
 */
#include "core/sound_update.h"

#include <algorithm>
#include <cmath>

#include "cue/cue_banks.h"
#include "cue/cue_playback.h"
#include "cue/reverb_bridge.h"
#include "enemies_a/hopper_enemy.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/blast.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "sound/api/object_manager.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/sound_engine.h"
#include "spawner/scripted_mode.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/player_slots.h"
#include "vos/kernel/system_library.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/thread_context.h"

namespace ozu {

VOS_GUEST_GLOBAL(uint8_t, g_sound_paused);
// Written by MusicStatusThread and read by UpdateSound on another thread, so both sides use atomic
// access.
VOS_GUEST_GLOBAL(be<uint32_t>, g_music_player_status);

namespace {

namespace k = vos::kernel;
using ES = SoundEngineSlot;

constexpr uint32_t kMusicStatusProcessor = 3;
// Pause between two queries in milliseconds, which makes at most about 50 queries a second.
constexpr uint32_t kMusicStatusPeriodMs = 20;

bool Live(const WorldObject* object) { return !object->Has(kFlagDead); }

// The ship's reward time: the power-up rewards it collected itself still running.
bool HasRewardTime(const PlayerShip* ship) {
  return ship->speed_timer > 0.0f || ship->power_timer > 0.0f || ship->shield_grant_timer > 0.0f ||
         ship->pickup_timer > 0.0f;
}

}  // namespace

int32_t ClockSecondsLeft(float limit_seconds, float elapsed_seconds) {
  // Both times are truncated before the subtraction, so the result changes when the elapsed time
  // crosses a whole second. A limit of 120 with 30.9 elapsed gives 120 - 30 = 90; a limit of 45
  // with -2 elapsed gives 47, held to 45.
  const int32_t limit = SaturatingFloatToInt32(limit_seconds);
  const int32_t elapsed = SaturatingFloatToInt32(elapsed_seconds);
  // In 64 bits: a negative elapsed time against a large limit must not wrap.
  const int64_t left = int64_t(limit) - int64_t(elapsed);
  if (left < 0) return 0;
  return left > limit ? limit : int32_t(left);
}

void ApplySoundPause(vos::PPCContext& ctx) {
  const uint8_t paused = GameFlow::IsPaused() ? 1 : 0;
  // The engine hears of a change only, not of the state on each frame.
  if (paused == *g_sound_paused) return;
  *g_sound_paused = paused;
  const uint32_t engine = *g_cue_engine;
  if (!engine) return;
  for (int32_t b = 0; b < kNumberedBankCount; ++b) {
    const uint32_t instance = CueBank(b)->instance;
    // A bank without an instance has nothing to pause.
    if (!instance) continue;
    const uint32_t manager = CallVirtual<uint32_t>(ctx, engine, ES::kGetObjectManager);
    CallVirtual<uint32_t>(ctx, manager, SoundObjectManagerSlot::SetPaused, instance, uint32_t(paused));
  }
}

void UpdateSound(vos::PPCContext& ctx) {
  // The volumes come from the user who is playing, or in the menus from the user who controls
  // them.
  const int32_t user = GameFlow::IsInGame() ? GameFlow::GetGameUser() : GameFlow::GetMenuUser();
  const PlayerSlot* slot = PlayerSlots::Get(user);
  ApplySoundPause(ctx);
  SetSoundParameter(ctx, kParamPaused, GameFlow::IsPaused() ? 1.0f : 0.0f);
  const float sfx = slot->sfx_volume;
  // The volume setting is squared before it is sent, so a setting of 0.5 gives 0.25. Music volume
  // is treated alike below.
  SetSoundParameter(ctx, kParamSfxVolume, sfx * sfx);
  SetSoundParameter(ctx, kParamHopperCount, float(int32_t(*g_enemy_type6_count)));

  // The search starts at the cap, so a nearest zone further away than 1000 is reported as 1000
  // too.
  float zone_distance = kZoneDistanceCap;
  ForEachInList(kListZones, [&](WorldObject* zone) {
    if (!Live(zone)) return;
    ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
      if (!Live(ship)) return;
      const float dx = float(ship->x) - float(zone->x);
      const float dy = float(ship->y) - float(zone->y);
      // Distance to the zone's rim, not its centre: a ship 30 across and 40 up from a zone of
      // radius 20 is 50 - 20 = 30 away. Inside the zone the value would be negative and is held at
      // 0.
      float d = std::sqrt(dx * dx + dy * dy) - float(zone->radius);
      if (d < 0.0f) d = 0.0f;
      if (d < zone_distance) zone_distance = d;
    });
  });
  SyncReverbSettings(ctx, CueBank(kMasterBank));
  SetSoundParameter(ctx, kParamZoneDistance, zone_distance);
  const float music = slot->music_volume;
  // The game's music falls silent while the user's own music plays or the mute is on; the cue
  // itself is not stopped.
  SetSoundParameter(ctx, kParamMusicVolume,
                    vos::AtomicLoad(*g_music_player_status) != 0u && !g_music_mute->value ? music * music : 0.0f);

  const GameObject& game = *g_game_object;
  int64_t best_score = 0;
  int32_t best_multiplier = 0;
  // Score and multiplier are maximised separately and may come from different records. Both start
  // at 0, so nothing below 0 is sent.
  for (int32_t i = 0; i < game.score_count && i < kMaxPlayers; ++i) {
    best_score = std::max<int64_t>(best_score, game.scores[i].score);
    best_multiplier = std::max<int32_t>(best_multiplier, game.scores[i].multiplier);
  }
  int32_t ships = 0;
  float level_sum = 0.0f;
  bool reward = false;
  const WorldObject* first = nullptr;
  ForEachInList(kListPlayerShips, [&](WorldObject* object) {
    if (!Live(object)) return;
    const PlayerShip* ship = AsPlayerShip(object);
    ++ships;
    level_sum += float(ship->thrust);
    reward = reward || HasRewardTime(ship);
    // The position sent is that of the first live ship in list order, while the level is the mean
    // over the live ships.
    if (!first) first = object;
  });
  // Without a live ship the mean would be 0 divided by 0.
  const float mean_level = ships > 0 ? level_sum / float(ships) : 0.0f;

  SetSoundParameter(ctx, kParamShipLevel, mean_level);
  SetSoundParameter(ctx, kParamShipX, first ? float(first->x) : 0.0f);
  SetSoundParameter(ctx, kParamShipY, first ? float(first->y) : 0.0f);
  SetSoundParameter(ctx, kParamStageState, float(ScriptedMode::GetState()));
  SetSoundParameter(ctx, kParamBestMultiplier, float(best_multiplier));
  SetSoundParameter(ctx, kParamBestScore, float(best_score));
  SetSoundParameter(ctx, kParamEnemyCount, float(int32_t(*g_live_enemy_count)));
  SetSoundParameter(ctx, kParamPlaySecondsLeft, float(ClockSecondsLeft(game.rules.time_limit, game.play_clock)));
  SetSoundParameter(ctx, kParamStageSecondsLeft,
                    float(ClockSecondsLeft(game.rules.stage_duration, game.stage_clock)));
  SetSoundParameter(ctx, kParamFrameEvents, float(int32_t(*g_blast_hit_count)));
  SetSoundParameter(ctx, kParamRewardActive, reward ? 1.0f : 0.0f);
  // Runs after the last parameter is set, so the engine works on one consistent frame.
  if (const uint32_t engine = *g_cue_engine) CallVirtual<void>(ctx, engine, ES::kService);
}

// A slot lives for one call: active is cleared here and must be set again before the next call, or
// the slot is emptied and its level drops to 0. With a limit of 10, an active slot of value 5
// sends 0.5, and 0 on the next call if nobody renewed it.
void UpdateCueSlots() {
  vos::PPCContext* ctx = vos::CurrentContext();
  CueSlots& slots = *g_cue_slots;
  for (int32_t i = 0; i < kCueSlotCount; ++i) {
    CueSlot& s = slots[size_t(i)];
    if (!s.active) {
      s.id = 0u;
      s.value = 0;
    }
    float level = float(int32_t(s.value)) / float(int32_t(g_vortex_hit_point_limit->value));
    // Also catches the NaN of a limit of 0 with a value of 0.
    if (!(level > 0.0f)) level = 0.0f;
    // A positive value over a limit of 0 gives infinity, which ends up as 1 here.
    if (level >= 1.0f) level = 1.0f;
    s.active = 0;
    // The slot parameters must be numbered consecutively from kParamSlotLevel0. Without a context
    // the slots are still aged, just not sent.
    if (ctx) SetSoundParameter(*ctx, kParamSlotLevel0 + i, level);
  }
}

void PlayModeMusic(uint32_t in_game) {
  vos::PPCContext* ctx = vos::CurrentContext();
  if (!ctx) return;
  ApplySoundPause(*ctx);
  if (!in_game) {
    PlaySoundCue(uint32_t(kCueFrontEndMusic));
    SetSoundParameter(*ctx, kParamMusicSelector, kFrontEndMusicSelector);
    return;
  }
  const uint32_t mode = uint32_t(int32_t(g_game_object->rules.mode));
  // The mode was made unsigned, so a negative one is refused here as well and cannot index the
  // table.
  if (mode > 7) return;
  PlaySoundCue(uint32_t(kModeMusic[mode].cue));
  SetSoundParameter(*ctx, kParamMusicSelector, kModeMusic[mode].selector);
}

void TickSound(vos::PPCContext& ctx) { UpdateSound(ctx); }

void StartMusicStatusThread() {
  uint32_t thread = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&MusicStatusThread>(), 0, 0, nullptr);
  k::CloseHandleWrapper(thread);  // the thread keeps running
}

void MusicStatusThread(vos::PPCContext& ctx, uint32_t parameter) {
  // The thread moves itself to its processor before the loop, which never returns.
  k::SetThreadAffinityWrapper(k::kCurrentThreadHandle, kMusicStatusProcessor);
  vos::GuestLocal<be<uint32_t>> status(ctx);
  be<uint32_t>* published = g_music_player_status.get();  // the same word for the life of the process
  for (;;) {
    *status = 1u;
    // A failed query may have left anything in the word, so 1 is written again: on failure the
    // game's own music stays audible.
    if (MusicPlayerStatusQuery(ctx, status.get()) != 0) *status = 1u;
    vos::AtomicStore<uint32_t>(*published, *status);  // the game reads it from other threads
    k::SleepWrapper(kMusicStatusPeriodMs);
  }
}

VOS_GUEST_FUNCTION(TickSound);
VOS_GUEST_FUNCTION(UpdateSound);
VOS_GUEST_FUNCTION(ApplySoundPause);
VOS_GUEST_FUNCTION(ClockSecondsLeft);
VOS_GUEST_FUNCTION(UpdateCueSlots);
VOS_GUEST_FUNCTION(PlayModeMusic);
VOS_GUEST_FUNCTION(MusicStatusThread);

}  // namespace ozu
