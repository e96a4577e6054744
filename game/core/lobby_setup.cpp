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

// The working tables of the set-up, -1 where unset.
struct Seating {
  int32_t slot_user[kMaxPlayers];   // lobby user of each slot
  int32_t user_slot[kMaxPlayers];   // slot of each lobby user
  int32_t user_group[kMaxPlayers];  // group word of each lobby user
  int32_t group_score[kGroups];     // score-record index of each group, in order of first appearance
  int32_t group_users[kGroups][kMaxPlayers];
  int32_t group_size[kGroups] = {};
  int32_t group_roles[kGroups] = {};
  int32_t slot_ship[kMaxPlayers];
  int32_t ship_slot_a[kMaxPlayers];
  int32_t ship_slot_b[kMaxPlayers];
  int32_t users = 0;
  int32_t groups_seen = 0;
  int32_t ships = 0;

  Seating() {
    std::fill_n(slot_user, kMaxPlayers, -1);
    std::fill_n(user_slot, kMaxPlayers, -1);
    std::fill_n(user_group, kMaxPlayers, -1);
    std::fill_n(group_score, kGroups, -1);
    std::fill_n(&group_users[0][0], kGroups * kMaxPlayers, -1);
    std::fill_n(slot_ship, kMaxPlayers, -1);
    std::fill_n(ship_slot_a, kMaxPlayers, -1);
    std::fill_n(ship_slot_b, kMaxPlayers, -1);
  }
};

// One slot per joined user in lobby order, each user counted into its group with the shared ship's roles taken.
void SeatJoinedUsers(const LobbyState& lobby, Seating& s) {
  for (int32_t u = 0; u < kMaxPlayers; ++u) {
    const LobbyPlayer& record = lobby.players[u];
    if (!record.joined) continue;
    int32_t g = record.team;
    if (uint32_t(g) >= uint32_t(kGroups)) {
      // The working tables have one entry per group: such a user cannot be placed.
      vos::logging::Core()->warn("Lobby user {} has group {}, outside 0 to 3; left out of the game", u, g);
      continue;
    }
    int32_t k = s.users++;
    s.slot_user[k] = u;
    s.user_slot[u] = k;
    s.user_group[u] = g;
    if (s.group_score[g] == -1) s.group_score[g] = s.groups_seen++;
    s.group_users[g][s.group_size[g]++] = u;
    int32_t role = record.role;
    if (role == kRoleA || role == kRoleB) s.group_roles[g] |= role;
  }
}

// A group of two that took both roles shares one ship (role A's slot first); every other user has a ship alone.
void SeatShips(const LobbyState& lobby, Seating& s) {
  for (int32_t g = 0; g < kGroups; ++g) {
    if (s.group_roles[g] == kBothRoles && s.group_size[g] == 2) {
      int32_t first = s.group_users[g][0];
      int32_t second = s.group_users[g][1];
      bool first_is_a = lobby.players[first].role == kRoleA;
      int32_t a = s.user_slot[first_is_a ? first : second];
      int32_t b = s.user_slot[first_is_a ? second : first];
      s.slot_ship[a] = s.ships;
      s.slot_ship[b] = s.ships;
      s.ship_slot_a[s.ships] = a;
      s.ship_slot_b[s.ships] = b;
      ++s.ships;
      continue;
    }
    s.group_roles[g] = 0;
    for (int32_t i = 0; i < s.group_size[g]; ++i) {
      int32_t slot = s.user_slot[s.group_users[g][i]];
      s.ship_slot_a[s.ships] = slot;
      s.ship_slot_b[s.ships] = slot;
      s.slot_ship[slot] = s.ships;
      ++s.ships;
    }
  }
}

// The slots and one player record per ship into the game: its slots, its score (one for all while the lobby's
// left block is clear, else its group's), its group and voice from the lower of its users, its start on the grid.
void WriteSeating(GameObject* game, const LobbyState& lobby, const Seating& s) {
  game->slot_count = s.users;
  game->record_count = s.ships;
  for (int32_t j = 0; j < s.users; ++j) {
    game->slots[j].user = s.slot_user[j];
    game->slots[j].record = s.slot_ship[j];
  }
  bool shared_score = *g_lobby_left_block == 0u;
  for (int32_t t = 0; t < s.ships; ++t) {
    int32_t a = s.ship_slot_a[t];
    int32_t b = s.ship_slot_b[t];
    int32_t v = std::min(s.slot_user[a], s.slot_user[b]);
    PlayerRecord& record = game->records[t];
    record.slot_a = a;
    record.slot_b = b;
    record.score_index = shared_score ? 0 : s.group_score[s.user_group[v]];
    record.group_plus_one = int32_t(lobby.players[v].team) + 1;
    record.voice_index = v;
    const GridPoint& start = kStartGridPositions[GridIndex(t, s.ships)];
    record.spawn_point.x = start.x;
    record.spawn_point.y = start.y;
  }
  game->score_count = shared_score ? 1 : s.groups_seen;
}

}  // namespace

void StartGameFromMenu() {
  GameObject* game = g_game_object.get();
  const LobbyState& lobby = *g_lobby_state;
  game->rules.multiplayer = 1;
  ApplyModeChoice(*g_start_preset);

  Seating seating;
  SeatJoinedUsers(lobby, seating);
  SeatShips(lobby, seating);
  WriteSeating(game, lobby, seating);

  // Lobby games start without bombs and earn none.
  game->rules.start_bombs = 0;
  game->rules.rule_flags |= kRuleNoExtraBombs;
  game->rules.lobby_rules_value = game->rules.mode == 2 ? kLobbyRulesValueMode2 : kBonusTimerValue;
}

VOS_GUEST_FUNCTION(StartGameFromMenu);

}  // namespace ozu
