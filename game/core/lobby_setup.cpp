// The set-up of games started from the lobby: the chosen mode's preset, then one slot per joined user, one ship
// per user or per pair sharing a ship, one score record per group (or one for all), and start points on a grid.
#include <algorithm>

#include "core/kill_scoring.h"
#include "core/mode_presets.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/lobby_state.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr int kGroups = 4;
constexpr int32_t kRoleA = 1;  // the two roles of a shared ship
constexpr int32_t kRoleB = 2;
constexpr int32_t kBothRoles = kRoleA | kRoleB;

struct GridPoint {
  float x;
  float y;
};
// Start points by grid index: the centre for one ship, 1 and 2 for two, 5 to 8 for three or four.
constexpr GridPoint kStartGridPositions[9] = {
    {0.0f, 0.0f},
    {kGridOffsetA, 0.0f},
    {kGridOffsetB, 0.0f},
    {0.0f, kGridOffsetA},
    {0.0f, kGridOffsetB},
    {kGridOffsetA, kGridOffsetA},
    {kGridOffsetB, kGridOffsetA},
    {kGridOffsetA, kGridOffsetB},
    {kGridOffsetB, kGridOffsetB},
};

int GridIndex(int ship, int ships) {
  if (ships == 1) return 0;
  if (ships == 2) return ship + 1;
  return ship + 5;
}

}  // namespace

void StartGameFromMenu() {
  GameObject* game = g_game_object.get();
  const LobbyState& lobby = *g_lobby_state;
  game->rules.multiplayer = 1;
  ApplyModeChoice(*g_start_preset);

  int32_t slot_user[kMaxPlayers];     // lobby user of each slot
  int32_t user_slot[kMaxPlayers];     // slot of each lobby user
  int32_t user_group[kMaxPlayers];    // group word of each lobby user
  int32_t group_score[kGroups];       // score-record index of each group, in order of first appearance
  int32_t group_users[kGroups][kMaxPlayers];
  int32_t group_size[kGroups] = {};
  int32_t group_roles[kGroups] = {};
  int32_t slot_ship[kMaxPlayers];
  int32_t ship_slot_a[kMaxPlayers];
  int32_t ship_slot_b[kMaxPlayers];
  std::fill_n(slot_user, kMaxPlayers, -1);
  std::fill_n(user_slot, kMaxPlayers, -1);
  std::fill_n(user_group, kMaxPlayers, -1);
  std::fill_n(group_score, kGroups, -1);
  std::fill_n(&group_users[0][0], kGroups * kMaxPlayers, -1);
  std::fill_n(slot_ship, kMaxPlayers, -1);
  std::fill_n(ship_slot_a, kMaxPlayers, -1);
  std::fill_n(ship_slot_b, kMaxPlayers, -1);

  int32_t users = 0;
  int32_t groups_seen = 0;
  for (int32_t u = 0; u < kMaxPlayers; ++u) {
    const LobbyPlayer& record = lobby.players[u];
    if (!record.joined) continue;
    int32_t g = record.team;
    if (uint32_t(g) >= uint32_t(kGroups)) {
      // The working tables have one entry per group: such a user cannot be placed.
      vos::logging::Core()->warn("Lobby user {} has group {}, outside 0 to 3; left out of the game", u, g);
      continue;
    }
    int32_t k = users++;
    slot_user[k] = u;
    user_slot[u] = k;
    user_group[u] = g;
    if (group_score[g] == -1) group_score[g] = groups_seen++;
    group_users[g][group_size[g]++] = u;
    int32_t role = record.role;
    if (role == kRoleA || role == kRoleB) group_roles[g] |= role;
  }

  int32_t ships = 0;
  for (int32_t g = 0; g < kGroups; ++g) {
    if (group_roles[g] == kBothRoles && group_size[g] == 2) {
      int32_t first = group_users[g][0];
      int32_t second = group_users[g][1];
      bool first_is_a = lobby.players[first].role == kRoleA;
      int32_t a = user_slot[first_is_a ? first : second];
      int32_t b = user_slot[first_is_a ? second : first];
      slot_ship[a] = ships;
      slot_ship[b] = ships;
      ship_slot_a[ships] = a;
      ship_slot_b[ships] = b;
      ++ships;
      continue;
    }
    group_roles[g] = 0;
    for (int32_t i = 0; i < group_size[g]; ++i) {
      int32_t slot = user_slot[group_users[g][i]];
      ship_slot_a[ships] = slot;
      ship_slot_b[ships] = slot;
      slot_ship[slot] = ships;
      ++ships;
    }
  }

  game->slot_count = users;
  game->record_count = ships;
  for (int32_t j = 0; j < users; ++j) {
    game->slots[j].user = slot_user[j];
    game->slots[j].record = slot_ship[j];
  }
  bool shared_score = *g_lobby_left_block == 0u;
  for (int32_t t = 0; t < ships; ++t) {
    int32_t a = ship_slot_a[t];
    int32_t b = ship_slot_b[t];
    int32_t v = std::min(slot_user[a], slot_user[b]);
    PlayerRecord& record = game->records[t];
    record.slot_a = a;
    record.slot_b = b;
    record.score_index = shared_score ? 0 : group_score[user_group[v]];
    record.group_plus_one = int32_t(lobby.players[v].team) + 1;
    record.voice_index = v;
    const GridPoint& start = kStartGridPositions[GridIndex(t, ships)];
    record.spawn_point.x = start.x;
    record.spawn_point.y = start.y;
  }
  game->score_count = shared_score ? 1 : groups_seen;

  // Lobby games start without bombs and earn none.
  game->rules.start_bombs = 0;
  game->rules.rule_flags |= kRuleNoExtraBombs;
  game->rules.lobby_rules_value = game->rules.mode == 2 ? kLobbyRulesValueMode2 : kBonusTimerValue;
}

VOS_GUEST_FUNCTION(StartGameFromMenu);

}  // namespace ozu
