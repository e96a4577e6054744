// The local multi-player lobby's record: who joined, the team set-up and each player's series points, with the
// queries and the team rule every reader shares. The lobby screen writes it, the game's start routine and the
// results pages read it, and the world update credits it with each game's placings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int32_t kLobbyPlayers = 4;
constexpr int32_t kLobbyArrangements = 4;

struct LobbyPlayer {
  /* 0x00 */ uint8_t joined;
  /* 0x01 */ uint8_t pad_01[3];
  /* 0x04 */ be<int32_t> team;  // 0..3
  /* 0x08 */ be<int32_t> role;  // 1 and 2: the two members of a team that share a ship; 0 none
  /* 0x0C */ be<uint32_t> held_buttons;
  /* 0x10 */ be<uint32_t> pressed_buttons;
  /* 0x14 */ be<int32_t> series_total;    // sum of last_increment since the lobby was reset
  /* 0x18 */ be<int32_t> last_value;      // place in the last game, from 0
  /* 0x1C */ be<int32_t> last_increment;  // points of the last game
  /* 0x20 */ be<uint32_t> spare[2];
};
static_assert(offsetof(LobbyPlayer, team) == 4);
static_assert(offsetof(LobbyPlayer, role) == 8);
static_assert(offsetof(LobbyPlayer, held_buttons) == 12);
static_assert(offsetof(LobbyPlayer, pressed_buttons) == 16);
static_assert(offsetof(LobbyPlayer, series_total) == 20);
static_assert(offsetof(LobbyPlayer, last_value) == 24);
static_assert(offsetof(LobbyPlayer, last_increment) == 28);
static_assert(offsetof(LobbyPlayer, spare) == 32);
static_assert(sizeof(LobbyPlayer) == 40);

struct LobbyState {
  /* 0x00 */ be<float> pulse_phase;
  /* 0x04 */ uint8_t swap_roles_team1;
  /* 0x05 */ uint8_t swap_roles_team0;
  /* 0x06 */ uint8_t pad_06[2];
  /* 0x08 */ be<int32_t> teams_on;
  /* 0x0C */ be<int32_t> arrangement;  // 0..3 into g_team_arrangements
  /* 0x10 */ LobbyPlayer players[kLobbyPlayers];

  static void Reset(int32_t controller);
  static int32_t CountJoined();
  static int32_t CountTeams();
  static int32_t FindPartner(int32_t controller);
  static int32_t PairLeader(int32_t controller);
  static int32_t FindPairingArrangement();
  static void ApplyTeams();
};
static_assert(offsetof(LobbyState, swap_roles_team1) == 4);
static_assert(offsetof(LobbyState, swap_roles_team0) == 5);
static_assert(offsetof(LobbyState, teams_on) == 8);
static_assert(offsetof(LobbyState, arrangement) == 12);
static_assert(offsetof(LobbyState, players) == 16);
static_assert(sizeof(LobbyState) == 176);

using TeamArrangements = be<int32_t>[kLobbyArrangements][kLobbyPlayers];

extern vos::GuestGlobal<LobbyState> g_lobby_state;
// The start preset 0..5 (modes 0, 5, 1, 4, 3, 2) of the mode cell that started the game.
extern vos::GuestGlobal<be<int32_t>> g_start_preset;
// 1 when that cell was in the left block (one score per team), 0 in the right block (one shared score).
extern vos::GuestGlobal<be<uint32_t>> g_lobby_left_block;
// Team numbers of controllers 0..3 under each arrangement (title data).
extern vos::GuestGlobal<TeamArrangements> g_team_arrangements;

// The team of a controller under an arrangement; an arrangement outside 0..3 reads the nearest one.
int32_t LobbyArrangementTeam(int32_t arrangement, int32_t controller);

}  // namespace ozu
