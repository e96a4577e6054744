// The flow steps around play: the round start and the per-frame play checks. The two ways a game ends are state
// writes the lower layers make: GameFlow::EndGame (state/game_flow.cpp) and StartEndCountdown
// (entities/round_end.h).
#include <algorithm>

#include "core/sound_update.h"
#include "core/world_update.h"
#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "flow/flow_steps.h"
#include "front_end/pause_menu.h"
#include "online/session_tasks.h"
#include "spawner/scripted_mode.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// A negative count gives no passes, and a count above kMaxPlayers stops there.
int32_t Bounded(int32_t count) { return std::clamp(count, 0, kMaxPlayers); }

}  // namespace

// Keeps the first slot_member_count entries distinct. A slot already listed, or one arriving when
// the list is full, is dropped silently.
void AddUniqueSlot(ScoreRecord* record, int32_t slot) {
  int32_t count = record->slot_member_count;
  if (count >= kMaxPlayers) return;
  for (int32_t i = 0; i < count; ++i)
    if (record->slot_members[i] == slot) return;
  record->slot_members[count] = slot;
  record->slot_member_count = count + 1;
}

// Appends to the member lists without clearing them, so it relies on the reset in BeginRound: a
// second call without one would list ships twice. For example, ship 0 with score_index 0 and slots
// 0 and 1 adds member 0 and slot members 0 and 1; if both slots were 0, only one slot would be
// added.
void PrepareScoreRecords() {
  GameObject* game = g_game_object.get();
  for (int32_t i = 0; i < Bounded(game->score_count); ++i) {
    game->scores[i].lives = game->rules.start_lives;
    game->scores[i].bombs = game->rules.start_bombs;
  }
  for (int32_t j = 0; j < Bounded(game->record_count); ++j) {
    const PlayerRecord& record = game->records[j];
    int32_t s = record.score_index;
    // The unsigned comparison also rejects negative indices: -1 becomes 0xFFFFFFFF, and the ship
    // joins no score.
    if (uint32_t(s) >= uint32_t(kMaxPlayers)) continue;
    ScoreRecord& score = game->scores[s];
    int32_t members = score.member_count;
    if (members < kMaxPlayers) {
      score.members[members] = j;
      score.member_count = members + 1;
    }
    AddUniqueSlot(&score, record.slot_a);
    AddUniqueSlot(&score, record.slot_b);
  }
}

void BeginRound(vos::PPCContext& ctx, MenuInput*) {
  GameFlow* flow = g_game_flow.get();
  GameObject* game = g_game_object.get();
  GameObject::Reset(game, 1);
  // The setup call runs after the reset, so its writes are kept, and before PrepareScoreRecords,
  // which reads the rules and counts. Clearing the address makes it serve one round only.
  uint32_t setup = flow->pending_setup;
  if (setup != 0) {
    vos::CallGuest(ctx, setup);
    flow->pending_setup = 0u;
  }
  PrepareScoreRecords();
  PlayModeMusic(1);
  WorldReset(ctx);
  uint8_t online = game->rules.multiplayer ? 0 : (OnlineServices::IsGameUserOnline() ? 1 : 0);
  SessionStartTask::Post(flow->game_user, online);
  // UpdatePlaying takes a positive countdown as a round already ending, so a leftover value would
  // end the new one.
  flow->end_countdown = 0.0f;
  flow->state = kFlowPlaying;
  vos::logging::Core()->info("Round started: mode {}, {} player slot(s), {} ship(s), {} lives, {} bombs",
                             int32_t(game->rules.mode), int32_t(game->slot_count), int32_t(game->record_count),
                             int32_t(game->rules.start_lives), int32_t(game->rules.start_bombs));
}

void UpdatePlaying(MenuInput* input) {
  GameFlow* flow = g_game_flow.get();
  GameObject* game = g_game_object.get();
  uint32_t pressed = input->pressed;

  // While the countdown runs, every path returns here, so the round cannot be paused. With 0.04
  // left and a frame delta of 0.05, the result is -0.01 and the game ends in this frame.
  if (flow->end_countdown > 0.0f) {
    float left = flow->end_countdown - *g_frame_delta;
    flow->end_countdown = left;
    if (left <= 0.0f) {
      GameFlow::EndGame(flow->end_reason);
      return;
    }
    if (pressed & kMenuButtonConfirm) GameFlow::EndGame(flow->end_reason);  // the player skips the wait
    return;
  }

  if (game->rules.mode == 2 && ScriptedMode::IsPhase5Or6() && (pressed & kMenuButtonConfirm)) {
    if (flow->state == kFlowPlaying || flow->state == kFlowPaused) {
      flow->fade_level = 0.0f;
      flow->end_countdown = 0.0f;
      flow->state = kFlowGameOver;
      // UpdateGameOver files a result only for this reason.
      flow->end_reason = kEndPlayedOut;
    }
    return;
  }

  bool lost = false;
  for (int32_t i = 0; i < Bounded(game->slot_count); ++i) {
    // A slot without a pad record is passed over; only a pad that exists and is disconnected
    // counts as lost.
    PadState* pad = PadInput::GetPad(g_pad_input.get(), game->slots[i].user);
    if (pad && !PadState::IsConnected(pad)) {
      lost = true;
      break;
    }
  }
  if (!lost && !OnlineServices::IsSystemUiOpen() && !(pressed & kMenuButtonStart)) return;
  if (pressed & kMenuButtonStart) PlaySoundCue(kPauseCue);
  // A lost pad or the system's own screen pauses just as Start does, but without the cue.
  if (flow->state == kFlowPlaying) {
    PauseMenu::Open(1);
    flow->state = kFlowPaused;
    vos::logging::Core()->info("Game paused");
  }
}

VOS_GUEST_FUNCTION(AddUniqueSlot);
VOS_GUEST_FUNCTION(PrepareScoreRecords);
VOS_GUEST_FUNCTION_NAMED("GameFlow::BeginRound", BeginRound);
VOS_GUEST_FUNCTION_NAMED("GameFlow::UpdatePlaying", UpdatePlaying);

}  // namespace ozu
