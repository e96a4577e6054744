/*
 * Runs a game as a series of 20 scripted stages, each ending cleared, failed or timed out. Update
 * drives a phase number: 0 and 1 lead in, 2 zooms the board and starts the stage, 3 plays it, and
 * 4 waits for the collectibles to go. AdvanceStage then returns to 0, or after the last stage goes
 * to 5 and 6, which ask for the game's end. The phase, stage index, script cursor and wait timer
 * are shared through g_scripted_state, and each stage's totals and result are kept in
 * g_scripted_slots. Reset has to run before a new game's first Update.
 */
#include "spawner/scripted_mode.h"

#include <algorithm>
#include <cstring>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "entities/player_ship.h"
#include "spawner/spawner_tunables.h"
#include "state/game_object.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(ScriptedModeState, g_scripted_state);
VOS_GUEST_GLOBAL(StageSlots, g_scripted_slots);

// Read only in Reset here, so a new value takes effect at the next reset.
OZU_INT_RANGE_VARIABLE("08.spawner.first_stage", g_first_stage, "FirstStage", 0, 0, 19);
OZU_INT_RANGE_VARIABLE("08.spawner.stage_script_override", g_stage_script_override, "StageScriptOverride", -1, -1,
                       19);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_rebuild_board", g_cmd_rebuild_board, "RebuildStageBoard",
                      ScriptedMode::DebugRebuildBoard, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_clear_stage", g_cmd_clear_stage, "ClearStage", ScriptedMode::DebugClearStage, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_fail_stage", g_cmd_fail_stage, "FailStage", ScriptedMode::DebugFailStage, 0);
OZU_CALLBACK_VARIABLE("08.spawner.cmd_time_out_stage", g_cmd_time_out_stage, "TimeOutStage",
                      ScriptedMode::DebugTimeOutStage, 0);

namespace {
constexpr uint32_t kAchievementAllStages = 4;
constexpr uint32_t kAchievementPattern = 8;
// 1: the stage's result must not be "cleared".
constexpr uint8_t kPatternStages[kStageCount] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0};

// Null when the index is outside the stages, as it is once AdvanceStage has moved past the last
// one, so callers must test it.
StageSlot* CurrentSlot() {
  const int32_t i = g_scripted_state->run.stage_index;
  return i >= 0 && i < kStageCount ? &(*g_scripted_slots)[i] : nullptr;
}
void SetResult(int32_t result) {
  if (StageSlot* slot = CurrentSlot()) slot->result = result;
}
void ClearPlayerRecordTimers() {
  GameObject& game = *g_game_object;
  const int32_t n = std::min<int32_t>(game.record_count, kMaxPlayers);
  for (int32_t i = 0; i < n; ++i) game.records[i].respawn_timer = 0.0f;
}
// The list counts as empty when the node after its head carries no owner.
bool ListEmpty(uint32_t list) { return !EntityListHead(list)->next->owner; }
// The second cue of each ending.
uint32_t EndingCue(int32_t result) {
  switch (result) {
    case kStageCleared: return kCueStageCleared;
    case kStageFailed: return kCueStageFailed;
    case kStageTimedOut: return kCueStageTimedOut;
    default: return 0;
  }
}
// The common ending: result, cues, field, play over, ships' timers.
void FinishStage(vos::PPCContext& ctx, int32_t result, bool remove_blasts) {
  // Indexed by the result, so the order must follow the kStage result values. The unsigned cast
  // turns a negative result into a large number, which then falls back to "ended".
  static constexpr const char* kEndings[4] = {"ended", "cleared", "failed", "timed out"};
  vos::logging::Core()->info("Stage {} {}", int32_t(g_scripted_state->run.stage_index) + 1,
                             kEndings[uint32_t(result) < 4 ? result : 0]);
  // The result goes to the current slot, so it must be stored before AdvanceStage moves the index.
  // That happens later, once phase 4 finds no collectibles left.
  SetResult(result);
  PlaySoundCue(kCueStageEnd);
  if (const uint32_t cue = EndingCue(result)) PlaySoundCue(cue);
  ScriptedMode::ClearField(ctx, remove_blasts);
  g_scripted_state->phase = 4;
  ClearPlayerRecordTimers();
}
}  // namespace

void ScriptedMode::Reset() {
  std::memset(g_scripted_slots.get(), 0, sizeof(StageSlots));
  ScriptedModeState& s = *g_scripted_state;
  s.run.stage_index = g_first_stage->value;
  s.run.command_cursor = 0;
  s.music_stage = g_first_stage->value;
  s.run.wait_timer = 0.0f;
  StageBoard::Rebuild();
  s.phase = 0;
}

// Moves the phase on first, then runs either the board or the script for the phase that results.
void ScriptedMode::Update(vos::PPCContext& ctx) {
  GameObject& game = *g_game_object;
  ScriptedModeState& s = *g_scripted_state;
  StageBoard& board = *g_stage_board;
  // Cuts a running stage short when the round ends. The phase tests keep this from repeating on
  // later frames, since it leaves the phase at 6.
  if (game.round_over && !game.end_countdown_enabled && s.phase != 5 && s.phase != 6) {
    if (s.run.stage_index < kStageCount) SetResult(AnyPlayerAlive() ? kStageCleared : kStageFailed);
    ClearField(ctx, 1);
    s.phase = 6;
    StageBoard::Rebuild();
  }
  const float delta = *g_frame_delta;
  switch (int32_t(s.phase)) {
    case 0:
      // Stage 0 waits for its own delay and skips the announcement phase; later stages pass
      // through phase 1.
      if (s.run.stage_index == 0) {
        if (board.elapsed > kIntroDelay) {
          s.music_stage = 0;
          PlaySoundCue(kCueStageStart);
          s.phase = 2;
        }
      } else if (board.elapsed > 0.5f) {
        s.music_stage = s.run.stage_index;
        s.phase = 1;
      }
      break;
    case 1:
      // The timeout guarantees that the phase ends even if the sound value never rises above 0.5.
      if (board.elapsed > kAnnounceTimeout || QuerySoundValue() > 0.5f) {
        PlaySoundCue(kCueStageStart);
        s.phase = 2;
      }
      break;
    case 2:
      board.zoom_timer = float(board.zoom_timer) + delta * kZoomRate;
      if (board.zoom_timer > 1.0f) {
        game.stage_clock = 0.0f;
        StartStage(ctx);
        s.phase = 3;
      }
      break;
    case 3: {
      // With no player alive the stage clock stands still and no ending is tested; RunCommands is
      // held back below by the same condition.
      if (!AnyPlayerAlive()) break;
      // The flag is cleared as it is used, so one death fails one stage. It is tested before the
      // clear condition, so a death on the frame of the last kill still counts as a failure.
      if (*g_player_died == 1u) {
        *g_player_died = 0u;
        FinishStage(ctx, kStageFailed, true);
        break;
      }
      // All three conditions are needed: a script that ends with a wait has its cursor at the end
      // while the timer is still running, and the last enemies may outlive both.
      if (s.run.wait_timer <= 0.0f && s.run.command_cursor >= int32_t(g_script_commands->count) &&
          GetLiveEnemyCount() <= 0) {
        EndStage(ctx, kStageCleared);
        break;
      }
      const float old_clock = game.stage_clock;
      const float clock = old_clock + delta;
      game.stage_clock = clock;
      // Plays the tick when the clock's whole part changes: going from 4.98 to 5.01 turns 4 into
      // 5. A long frame that crosses two whole numbers still plays it once.
      if (vos::GuestFctiwz(old_clock) != vos::GuestFctiwz(clock)) PlaySoundCue(kCueStageTick);
      if (game.rules.stage_duration > clock) break;
      FinishStage(ctx, kStageTimedOut, false);
      break;
    }
    case 4:
      if (ListEmpty(kListCollectibles)) AdvanceStage();
      break;
    case 5:
      if (board.elapsed >= kAnnounceTimeout || QuerySoundValue() > 0.5f) s.phase = 6;
      break;
    case 6:
      board.finish_timer = float(board.finish_timer) + delta;
      if (board.finish_timer > kFinishDelay) {
        game.end_request = 1;
        game.end_countdown_enabled = 1;
      }
      break;
    default:
      break;
  }
  // Read again because the switch may have changed it. The frame that starts a stage goes from 2
  // to 3 and runs the first commands at once; phase 4 runs neither the board nor the script.
  const int32_t phase = s.phase;
  if (phase == 0 || phase == 1 || phase == 2 || phase == 5 || phase == 6)
    StageBoard::Advance(phase);
  else if (phase == 3 && AnyPlayerAlive())
    RunCommands(ctx);
}

// Returns music_stage, not the phase. It trails the stage index, being updated only when phase 0
// ends or the last stage is passed.
int32_t ScriptedMode::GetState() { return g_scripted_state->music_stage; }

uint8_t ScriptedMode::IsPhase5Or6() {
  const int32_t phase = g_scripted_state->phase;
  return phase == 5 || phase == 6 ? 1 : 0;
}

void ScriptedMode::StartStage(vos::PPCContext& ctx) {
  ScriptedModeState& s = *g_scripted_state;
  s.run.wait_timer = 0.0f;
  s.run.command_cursor = 0;
  SpawnScript::LoadForStage(ctx, s.run.stage_index);
  int32_t count = 0, yield = 0;
  const OwnedPointerArray& list = *g_script_commands;
  // Adds up the whole script before any of it runs, so the slot holds the full totals from the
  // start. Entries are 4-byte big-endian guest addresses, and null ones are skipped.
  for (uint32_t i = 0; i < list.count; ++i) {
    const uint32_t command = vos::LoadBE<uint32_t>(vos::GuestToHost(list.data + 4 * i));
    if (!command) continue;
    count += ScriptCommand::CallGetCount(ctx, vos::GuestToHost<ScriptCommand>(command));
    yield += ScriptCommand::CallGetYield(ctx, vos::GuestToHost<ScriptCommand>(command));
  }
  if (StageSlot* slot = CurrentSlot()) {
    slot->spawn_total = count;
    slot->yield_total = yield;
  }
}

void ScriptedMode::RunCommands(vos::PPCContext& ctx) {
  ScriptRunContext& run = g_scripted_state->run;
  if (run.wait_timer > 0.0f) run.wait_timer = float(run.wait_timer) - float(*g_frame_delta);
  // With no enemies left, a long wait is cut to 0.5: one with 8 to go drops to 0.5, while one at
  // 0.3 is left alone.
  if (run.wait_timer > 0.5f && GetLiveEnemyCount() <= 0) run.wait_timer = 0.5f;
  // Runs commands back to back until one sets a wait or the list ends. For spawn, spawn, wait 3,
  // spawn, the first three run in one call and the last only when the timer has run down.
  while (run.command_cursor >= 0 && uint32_t(int32_t(run.command_cursor)) < g_script_commands->count &&
         !(run.wait_timer > 0.0f)) {
    const int32_t at = run.command_cursor;
    const uint32_t command = vos::LoadBE<uint32_t>(vos::GuestToHost(g_script_commands->data + 4 * uint32_t(at)));
    // Moved on before the command runs, so a null entry is stepped over as well and cannot stall
    // the script.
    run.command_cursor = at + 1;
    if (command) ScriptCommand::CallExecute(ctx, vos::GuestToHost<ScriptCommand>(command), &run);
  }
}

void ScriptedMode::EndStage(vos::PPCContext& ctx, int32_t result) {
  // Blasts are removed only after a failure; a cleared stage leaves them in place.
  FinishStage(ctx, result, result == kStageFailed);
}

void ScriptedMode::AdvanceStage() {
  ScriptedModeState& s = *g_scripted_state;
  s.run.stage_index = s.run.stage_index + 1;
  // The last stage has index 19, so an index of 20 leads to the closing phases.
  if (s.run.stage_index <= 19) {
    s.phase = 0;
  } else {
    s.phase = 5;
    s.music_stage = s.run.stage_index;
    // Awards are for single-player games. The second one needs each stage to fit kPatternStages:
    // stage index 1 is marked 1, so clearing it breaks the pattern, and index 0 is marked 0, so
    // not clearing it does.
    if (!g_game_object->rules.multiplayer) {
      AnnounceAward(0, kAchievementAllStages, kAwardNoCue | kAwardNoSubmit);
      bool pattern = true;
      for (int32_t i = 0; i < kStageCount; ++i)
        if (((*g_scripted_slots)[i].result == kStageCleared) == bool(kPatternStages[i])) pattern = false;
      if (pattern) AnnounceAward(0, kAchievementPattern, kAwardNoCue | kAwardNoSubmit);
    }
  }
  StageBoard::Rebuild();
}

// With a player found, each entity gets its own kill handler called, naming itself as source and
// instigator; with none, it is killed directly. Player ships and dead objects are skipped.
void ScriptedMode::ClearField(vos::PPCContext& ctx, uint32_t remove_blasts) {
  WorldObject* earliest = FindEarliestPlayer();
  ForEachInList(kListEntities, [&](WorldObject* object) {
    if (object->Has(kFlagDead | kFlagPlayerShip)) return;
    if (!earliest) {
      EntityManager::Kill(object);
      return;
    }
    // The handler receives a guest address, so the message has to be built in guest memory.
    vos::GuestLocal<EntityMessage> message(ctx);
    message->source = object;
    message->instigator = object;
    message->code = 2;
    vos::CallGuest<void>(ctx, VirtualFunction(object, EntitySlot::kOnKilled), vos::HostToGuest(object),
                         vos::HostToGuest(message.get()));
  });
  ForEachInList(kListBullets, [](WorldObject* object) {
    // Only hostile shots are removed, so the players' own bullets fly on.
    if (!object->Has(kFlagDead) && object->Has(kFlagHostileShot)) EntityManager::Kill(object);
  });
  if (remove_blasts) {
    ForEachInList(kListBlasts, [](WorldObject* object) {
      if (!object->Has(kFlagDead)) EntityManager::Kill(object);
    });
  }
}

void ScriptedMode::CountKill(WorldObject* victim) {
  if (!victim || !victim->Has(kFlagHostile)) return;
  const int32_t k = victim->kind;
  bool counted = true;
  // Kinds outside 14 to 30 always count. Inside the range, bit k - 14 is looked up in two masks:
  // kind 15 is bit 1, which the first mask holds, so it counts. Kinds 14, 17, 21 and 30 are in the
  // second and count only if the byte at offset 140 is not zero. Kind 24, bit 10, is in neither
  // and is not counted.
  if (k >= 14 && k <= 30) {
    const uint32_t bit = 1u << uint32_t(k - 14);
    if (0xFB76u & bit)
      counted = true;
    else if (0x10089u & bit)
      counted = vos::GuestToHost<uint8_t>(vos::HostToGuest(victim) + 140)[0] != 0;
    else
      counted = false;
  }
  const int32_t stage = g_scripted_state->run.stage_index;
  if (counted && stage >= 0 && stage <= 19) (*g_scripted_slots)[stage].kills = (*g_scripted_slots)[stage].kills + 1;
}

// Returns the slot's new running total, not the amount added.
int32_t ScriptedMode::AddToCurrentSlot(int32_t value) {
  StageSlot* slot = CurrentSlot();
  if (!slot) return 0;  // no stage is being played
  slot->collected = slot->collected + value;
  return slot->collected;
}

void ScriptedMode::DebugRebuildBoard() { StageBoard::Rebuild(); }
// The three endings below do not look at the phase; each leaves it at 4, from where Update carries
// on.
void ScriptedMode::DebugClearStage(vos::PPCContext& ctx) { EndStage(ctx, kStageCleared); }
void ScriptedMode::DebugFailStage(vos::PPCContext& ctx) { FinishStage(ctx, kStageFailed, true); }
void ScriptedMode::DebugTimeOutStage(vos::PPCContext& ctx) { FinishStage(ctx, kStageTimedOut, false); }

VOS_GUEST_FUNCTION(ScriptedMode::Reset);
VOS_GUEST_FUNCTION(ScriptedMode::Update);
VOS_GUEST_FUNCTION(ScriptedMode::GetState);
VOS_GUEST_FUNCTION(ScriptedMode::IsPhase5Or6);
VOS_GUEST_FUNCTION(ScriptedMode::CountKill);
VOS_GUEST_FUNCTION(ScriptedMode::AddToCurrentSlot);
VOS_GUEST_FUNCTION(ScriptedMode::StartStage);
VOS_GUEST_FUNCTION(ScriptedMode::RunCommands);
VOS_GUEST_FUNCTION(ScriptedMode::EndStage);
VOS_GUEST_FUNCTION(ScriptedMode::AdvanceStage);
VOS_GUEST_FUNCTION(ScriptedMode::ClearField);
VOS_GUEST_FUNCTION(ScriptedMode::DebugRebuildBoard);
VOS_GUEST_FUNCTION(ScriptedMode::DebugClearStage);
VOS_GUEST_FUNCTION(ScriptedMode::DebugFailStage);
VOS_GUEST_FUNCTION(ScriptedMode::DebugTimeOutStage);

}  // namespace ozu
