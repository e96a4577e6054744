/*
 * Answers questions about the live player ships, ranks the players by score and tracks the edge
 * run, in which a ship marks cells along the arena's border. The ship queries walk the player list
 * and pass over ships flagged dead. Ranking writes rank and tie into the score records and raises
 * label requests, which the ship's own update later consumes. UpdatePlayerStatusFlags hands the
 * earliest live ship to TrackEdgeRun, then compares the shared run count with its target.
 */
#include <algorithm>
#include <array>
#include <cstdlib>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {

constexpr uint32_t kEdgeRunAwardA = 0x400;
constexpr uint32_t kEdgeRunAwardB = 0x800;
constexpr int32_t kEdgeRunVisibleCount = 25;

// Both bits must be set: holding just one award keeps the run being tracked for the other.
bool EdgeRunAwardsHeld() {
  const uint32_t held = OnlineServices::GetPlayerRecord(GameFlow::GetGameUser())->achievements_online;
  return (held & (kEdgeRunAwardA | kEdgeRunAwardB)) == (kEdgeRunAwardA | kEdgeRunAwardB);
}

int32_t Truncate(float v) { return vos::GuestFctiwz(v); }

}  // namespace

uint32_t AnyPlayerAlive() {
  uint32_t alive = 0;
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    if (!ship->Has(kFlagDead)) alive = 1;
  });
  return alive;
}

// Gives null when no ship is alive. The comparison is strict, so a ship whose spawn_order is not
// below kEarliestPlayerBound is passed over too.
WorldObject* FindEarliestPlayer() {
  WorldObject* best = nullptr;
  float bound = kEarliestPlayerBound;
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    if (ship->Has(kFlagDead)) return;
    const float order = AsPlayerShip(ship)->spawn_order;
    if (order < bound) {
      best = ship;
      bound = order;
    }
  });
  return best;
}

WorldObject* FindNearestPlayer(WorldObject* object) {
  WorldObject* best = nullptr;
  float best_distance = 0.0f;
  ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
    // The object itself is excluded, so a player ship can ask for its nearest fellow; frozen ships
    // do not count as targets.
    if (ship->Has(kFlagDead) || AsPlayerShip(ship)->freeze_timer > 0.0f || ship == object) return;
    const float dx = object->x - ship->x, dy = object->y - ship->y;
    const float d = dx * dx + dy * dy;
    if (!best || best_distance > d) {
      best = ship;
      best_distance = d;
    }
  });
  return best;
}

int32_t ComparePlayerScores(const be<int32_t>* a, const be<int32_t>* b) {
  // Scores are compared as 64-bit values rather than subtracted, because their difference need not
  // fit the int32_t result.
  const int64_t sa = g_game_object->scores[int32_t(*a)].score, sb = g_game_object->scores[int32_t(*b)].score;
  if (sa > sb) return -1;
  if (sa < sb) return 1;
  return int32_t(*a) - int32_t(*b);
}

// Equal scores share the rank of the first of them, and the next lower score takes its own
// position. Scores 500, 900, 900, 100 sort to slots 1, 2, 0, 3, giving ranks 0, 0, 2, 3 and ties
// 1, 1, 0, 0.
void SortPlayerShips() {
  GameObject& game = *g_game_object;
  const int32_t count = std::min<int32_t>(game.score_count, kMaxPlayers);
  if (count < 2) return;
  std::array<be<int32_t>, kMaxPlayers> order = {0, 1, 2, 3};
  std::array<uint8_t, kMaxPlayers> ties = {0, 0, 0, 0};
  // The comparison orders equal scores by index, so the result does not depend on the sort's stability.
  std::qsort(order.data(), size_t(count), sizeof(be<int32_t>), [](const void* a, const void* b) {
    return ComparePlayerScores(static_cast<const be<int32_t>*>(a), static_cast<const be<int32_t>*>(b));
  });
  auto score = [&](int32_t slot) { return int64_t(game.scores[slot].score); };
  for (int32_t i = 1; i < count; ++i)
    if (score(order[size_t(i - 1)]) == score(order[size_t(i)])) ties[size_t(i - 1)] = ties[size_t(i)] = 1;
  int32_t rank = 0;
  int64_t previous = score(order[0]);
  for (int32_t j = 0; j < count; ++j) {
    const int32_t s = order[size_t(j)];
    if (previous > score(s)) {
      previous = score(s);
      rank = j;
    }
    ScoreRecord& stats = game.scores[s];
    // Labels are requested only when rank or tie changes, for every member of that score record.
    if (Rank(stats) != rank || Tied(stats) != ties[size_t(j)]) {
      Rank(stats) = rank;
      Tied(stats) = ties[size_t(j)];
      const int32_t users = std::min<int32_t>(stats.member_count, kMaxPlayers);
      for (int32_t u = 0; u < users; ++u)
        if (PlayerRecord* record = PlayerRecordOf(stats.members[u])) LabelRequest(*record) = 1;
    }
  }
  // Apart from changes, all labels are asked for again at each interval. With fewer than two
  // scores the early return above keeps this timer still.
  float timer = float(RankRefreshTimer()) + float(*g_frame_delta);
  if (timer > kRankRefreshInterval) {
    timer = 0.0f;
    const int32_t records = std::min<int32_t>(game.record_count, kMaxPlayers);
    for (int32_t i = 0; i < records; ++i) LabelRequest(game.records[i]) = 1;
  }
  RankRefreshTimer() = timer;
}

void UpdatePlayerStatusFlags() {
  if (NoAwards() != 0 || GameMode() != 4) return;
  if (EdgeRunAwardsHeld()) return;
  if (WorldObject* ship = FindEarliestPlayer()) TrackEdgeRun(AsPlayerShip(ship));
  if (*g_edge_run_count >= *g_edge_run_target) AnnounceAward(0, kEdgeRunAwardA, 0);
  if (*g_edge_run_count >= 2 * int32_t(*g_edge_run_target)) AnnounceAward(0, kEdgeRunAwardB, 0);
}

// The first pass sets cells from 0 to 1 until the count reaches the target; after that the same
// cells count again as they go from 1 back to 0. A cell already in the pass's end state adds
// nothing.
void TrackEdgeRun(PlayerShip* ship) {
  if (NoAwards() != 0) return;
  const WorldObject* o = ship->Object();
  const float X = *g_arena_extent, Y = *g_arena_bounds;
  const float r = o->radius, x = o->x, y = o->y;
  const int32_t column = std::clamp(Truncate(kEdgeColumnScale * (x + X) / (kEdgeWidthFactor * X)), 0, 29);
  const int32_t row = std::clamp(Truncate(kEdgeRowScale * (y + Y) / (kEdgeWidthFactor * Y)), 0, 19);
  const float x_limit = X - r - kEdgeMargin, y_limit = Y - r - kEdgeMargin;
  // Read once per call, so a ship in a corner has both its cells handled in the same pass even if
  // the first one reaches the target.
  const bool first_pass = *g_edge_run_count < *g_edge_run_target;
  auto touch = [&](uint8_t& cell) {
    if (first_pass) {
      if (cell != 0) return;
      cell = 1;
      *g_edge_run_count = int32_t(*g_edge_run_count) + 1;
      if (*g_edge_run_count >= kEdgeRunVisibleCount) PlaySoundCue(kCueEdgeCell);
    } else {
      if (cell != 1) return;
      cell = 0;
      *g_edge_run_count = int32_t(*g_edge_run_count) + 1;
      PlaySoundCue(kCueEdgeCellCleared);
    }
  };
  // Each array holds two opposite edges: columns 0 to 29 lie at negative y and 30 to 59 at
  // positive y; rows 0 to 19 lie at negative x and 20 to 39 at positive x.
  if (y < -y_limit) touch((*g_edge_run_columns)[size_t(column)]);
  if (y > y_limit) touch((*g_edge_run_columns)[size_t(30 + column)]);
  if (x < -x_limit) touch((*g_edge_run_rows)[size_t(row)]);
  if (x > x_limit) touch((*g_edge_run_rows)[size_t(20 + row)]);
}

VOS_GUEST_FUNCTION(AnyPlayerAlive);
VOS_GUEST_FUNCTION(FindEarliestPlayer);
VOS_GUEST_FUNCTION(FindNearestPlayer);
VOS_GUEST_FUNCTION(ComparePlayerScores);
VOS_GUEST_FUNCTION(SortPlayerShips);
VOS_GUEST_FUNCTION(UpdatePlayerStatusFlags);
VOS_GUEST_FUNCTION(TrackEdgeRun);

}  // namespace ozu
