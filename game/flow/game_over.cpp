// The game-over step: the world is cleared, the result filed, the player's progress advanced and the next mode
// opened, the online services told, and the front end takes over again in the same frame.
#include <algorithm>
#include <cstring>

#include "core/sound_update.h"
#include "cue/cue_playback.h"
#include "entities/entity_lists.h"
#include "flow/flow_steps.h"
#include "foundation/empty_text.h"
#include "front_end/front_end.h"
#include "front_end/lobby_screen.h"
#include "front_end/profile_prompt.h"
#include "front_end/results_screen.h"
#include "front_end/start_menu.h"
#include "online/achievement_tasks.h"
#include "online/profile_tasks.h"
#include "online/session_tasks.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "state/player_slots.h"
#include "ui/menu_system.h"
#include "vos/crt/printf.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

VOS_GUEST_TEXT(kJoinedNameFormat, "%s%s");
VOS_GUEST_TEXT(kJoinedNameSeparator, " & ");

constexpr int kBoards = 6;
constexpr int32_t kLastBoard = 5;  // the end of the chain: it opens nothing
// The unlock bit each board's full progress sets (boards 0..4), so modes open in the order 0, 5, 1, 4, 3, 2.
constexpr int32_t kUnlockBitOfBoard[kBoards - 1] = {2, 4, 3, 5, 0};
constexpr int64_t kBadgeScore = 1000000;
constexpr uint32_t kAllBadges = 0x3F;
constexpr uint32_t kAchievementAllBadges = 0x20;
constexpr uint32_t kAchievementLastModeOpen = 0x10;
constexpr uint32_t kAwardQuietly = 3;

// The progress a finished game adds for its progress measure (the kills that count).
int32_t ProgressGain(int32_t measure) {
  int64_t l = measure;
  if (l <= 50) return int32_t(std::clamp<int64_t>(3 * l, 0, 50));
  // Each band above a breakpoint counts half.
  int64_t gain = 50 + (l - 50) / 2;
  if (gain > 100) gain = 100 + (gain - 100) / 2;
  if (gain > 200) gain = 200 + (gain - 200) / 2;
  if (gain > 300) gain = 300 + (gain - 300) / 2;
  return int32_t(gain);
}

}  // namespace

uint32_t UnlockModeForPlayer(int32_t user, int32_t bit_index) {
  PlayerSlot* slot = PlayerSlots::Get(user);
  uint32_t bit = ModeIndexToBit(bit_index);
  if (bit == 0 || (slot->unlock_mask & bit)) return 0;
  slot->unlock_mask = slot->unlock_mask | bit;
  return 1;
}

namespace {

// Progress, unlocks, badges and awards of a one-player game; the score goes to the mode's table.
void RecordSinglePlayerResult(const GameObject& game, int32_t user) {
  const ScoreRecord& result = game.scores[0];
  int64_t score = result.score;
  OnlinePlayerRecord* player = OnlineServices::GetPlayerRecord(user);
  HighScoreTable::InsertForMode(score, result.multiplier, vos::HostToGuest(player->display_name));

  PlayerSlot* slot = PlayerSlots::Get(user);
  int32_t board = ModeMapA(game.rules.mode);
  bool changed = false;
  if (board != -1) {
    int32_t limit = g_unlock_limit->value;
    int64_t old = slot->mode_records[board];
    int64_t now = old + ProgressGain(result.kills);
    if (now < 0) now = 0;
    if (now > limit) now = limit;
    slot->mode_records[board] = int32_t(now);
    // Any change of the counter is saved, also one that reaches the limit of a mode already open.
    if (now != old) changed = true;
    if (uint32_t(now) >= uint32_t(limit) && board < kLastBoard &&
        UnlockModeForPlayer(user, kUnlockBitOfBoard[board]))
      changed = true;
  }
  if (score > kBadgeScore && uint32_t(board) < uint32_t(kBoards)) {
    uint32_t bit = 1u << board;
    if (!(slot->badges & bit)) {
      slot->badges = slot->badges | bit;
      changed = true;
    }
  }
  if (slot->badges == kAllBadges) AwardAchievement(0, kAchievementAllBadges, kAwardQuietly);
  if (PlayerSlots::IsModeUnlocked(ModeMapAInverse(kLastBoard)))
    AwardAchievement(0, kAchievementLastModeOpen, kAwardQuietly);
  SessionWriteStatsTask::Post(user, score);
  uint32_t bits = game.records[0].achievement_bits;
  if (bits != 0) {
    AchievementTask::Post(user, bits);
    ProfilePrompt::SetFlagB();
  }
  if (changed) {
    RequestProfileWrite(user);
    ProfilePrompt::SetFlagA();
  }
}

// A lobby game's shared result, filed under the joined names of the users who took part.
void RecordSharedResult(vos::PPCContext& ctx, const GameObject& game) {
  vos::GuestLocal<char[kHighScoreNameBytes]> names(ctx);
  char* buffer = *names;
  buffer[0] = 0;
  int32_t used = 0;
  for (int32_t u = 0; u < 4; ++u) {
    OnlinePlayerRecord* player = OnlineServices::GetPlayerRecord(u);
    if (!g_lobby_state->players[u].joined) continue;
    uint32_t separator = u == 0 ? kEmptyText.guest() : kJoinedNameSeparator.guest();
    vos::crt::ValueArgs args{separator, vos::HostToGuest(player->display_name)};
    uint32_t room = uint32_t(std::max<int32_t>(int32_t(kHighScoreNameBytes) - used, 0));
    int32_t n = vos::crt::FormatToBufferS(buffer + used, room, vos::crt::kTruncate, kJoinedNameFormat.host(), args);
    if (n < 0) break;  // cut: the names joined so far stay
    used += n;
  }
  const ScoreRecord& result = game.scores[0];
  HighScoreTable::InsertMultiForMode(result.score, result.multiplier, names.guest());
}

}  // namespace

void UpdateGameOver(vos::PPCContext& ctx, MenuInput*) {
  GameFlow* flow = g_game_flow.get();
  const GameObject& game = *g_game_object;
  EntityManager::ClearAll(ctx);
  PlayModeMusic(0);
  int32_t user = flow->game_user;
  int32_t reason = flow->end_reason;
  vos::logging::Core()->info("Game over: mode {}, score {}, reason {}", int32_t(game.rules.mode),
                             int64_t(game.scores[0].score), reason);
  if (!game.rules.multiplayer && reason == kEndPlayedOut && user != -1) RecordSinglePlayerResult(game, user);
  if (game.rules.multiplayer && game.score_count == 1 && reason == kEndPlayedOut) RecordSharedResult(ctx, game);
  SessionEndTask::Post(user);

  switch (reason) {
    case kEndToStartMenu: StartMenu::Open(1); break;
    case kEndToModeSelect: {
      vos::GuestLocal<MenuInput> neutral(ctx);
      neutral->pad = -1;
      neutral->held = 0u;
      neutral->pressed = 0u;
      neutral->pressed_raw = 0u;
      neutral->left_y = 0.0f;
      neutral->right_y = 0.0f;
      neutral->left_trigger = 0.0f;
      neutral->right_trigger = 0.0f;
      vos::GuestLocal<MenuItemRef> item(ctx);
      item->index = 0;
      item->label_id = 0;
      ReturnToModeSelect(ctx, neutral.get(), item.get());
      break;
    }
    case kEndPlayedOut:
      ProfilePrompt::Open(ctx, vos::GuestAddressOf<&OpenLeaderboardAfterPrompt>(), vos::GuestAddressOf<&HudScreen::Draw>(),
                          0);
      break;
    case kEndSignInChange: ReturnToStartNotice(); break;
    default: break;
  }
  flow->end_reason = kEndToStartMenu;
  flow->state = kFlowFrontEnd;
}

VOS_GUEST_FUNCTION(UnlockModeForPlayer);
VOS_GUEST_FUNCTION_NAMED("GameFlow::UpdateGameOver", UpdateGameOver);

}  // namespace ozu
