/*
 * Keeps the local lobby's players, teams and ship-sharing roles in one global record. Reset leaves
 * a single joined player, and ApplyTeams later turns the joined flags, teams_on and the
 * arrangement into a team and role for each player. The counting and partner queries read the
 * stored teams, so after a change in who joined they reflect the old set-up until ApplyTeams has
 * run. Team numbers come from a global table that a static initializer fills, which must happen
 * before any lookup.
 */
#include "state/lobby_state.h"

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(LobbyState, g_lobby_state);
VOS_GUEST_GLOBAL(be<int32_t>, g_start_preset);
VOS_GUEST_GLOBAL(be<uint32_t>, g_lobby_left_block);
VOS_GUEST_GLOBAL(TeamArrangements, g_team_arrangements);

namespace {

// Arrangement 0 gives every controller a team of its own; 1 to 3 pair them: {0, 1} against {2, 3}, {0, 2}
// against {1, 3}, {0, 3} against {1, 2}, the first pair team 0.
constexpr int32_t kTeamArrangements[kLobbyArrangements][kLobbyPlayers] = {
    {0, 1, 2, 3}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 0}};
void InitTeamArrangements() {
  for (int a = 0; a < kLobbyArrangements; ++a)
    for (int i = 0; i < kLobbyPlayers; ++i) (*g_team_arrangements)[a][i] = kTeamArrangements[a][i];
}

LobbyState& Lobby() { return *g_lobby_state; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Distinct team numbers among the joined players; `team_of` gives a player's number. A number outside 0..3
// counts as a team of its own each time, so a bad table cannot index past the seen table.
template <typename TeamOf>
int32_t CountDistinct(TeamOf team_of) {
  bool seen[kLobbyPlayers] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    if (!Lobby().players[i].joined) continue;
    int32_t t = team_of(i);
    // The unsigned compare catches negative numbers too, since -1 turns into a huge value.
    if (uint32_t(t) >= uint32_t(kLobbyPlayers)) {
      ++count;
      continue;
    }
    if (!seen[t]) {
      seen[t] = true;
      ++count;
    }
  }
  return count;
}

}  // namespace

VOS_GUEST_FUNCTION(InitTeamArrangements);
VOS_STATIC_INITIALIZER("13.lobby.team_arrangements", InitTeamArrangements);

// Only the arrangement is clamped, so 7 reads row 3; the controller indexes the row directly and
// must be 0..3.
int32_t LobbyArrangementTeam(int32_t arrangement, int32_t controller) {
  return (*g_team_arrangements)[Clamp(arrangement, 0, kLobbyArrangements - 1)][controller];
}

void LobbyState::Reset(int32_t controller) {
  // An out-of-range controller still yields one joined player: -1 joins controller 0, and 9 joins
  // controller 3.
  controller = Clamp(controller, 0, kLobbyPlayers - 1);
  LobbyState& s = Lobby();
  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    LobbyPlayer& p = s.players[i];
    p.joined = 0;
    p.role = 0;
    p.held_buttons = 0u;
    p.pressed_buttons = 0u;
    p.series_total = 0;
    p.last_value = 0;
    p.last_increment = 0;
    p.spare[0] = 0u;
    p.spare[1] = 0u;
    // One team per controller, matching arrangement 0 set below.
    p.team = i;
  }
  s.teams_on = 0;
  s.arrangement = 0;
  s.swap_roles_team1 = 0;
  s.swap_roles_team0 = 0;
  s.players[controller].joined = 1;
}

int32_t LobbyState::CountJoined() {
  int32_t n = 0;
  for (const LobbyPlayer& p : Lobby().players)
    if (p.joined) ++n;
  return n;
}

int32_t LobbyState::CountTeams() {
  return CountDistinct([](int32_t i) { return int32_t(Lobby().players[i].team); });
}

// Returns the one other joined player on the controller's team, -1 when there is none, teams are
// off or the controller is out of range, and -2 when two or more others share the team. Whether
// the controller itself has joined is not checked.
int32_t LobbyState::FindPartner(int32_t controller) {
  const LobbyState& s = Lobby();
  if (s.teams_on == 0 || uint32_t(controller) > 3u) return -1;
  int32_t found = -1;
  for (int32_t j = 0; j < kLobbyPlayers; ++j) {
    if (j == controller || !s.players[j].joined || s.players[j].team != s.players[controller].team) continue;
    if (found != -1) return -2;
    found = j;
  }
  return found;
}

// The lower controller number of a pair. For controllers 0..3, the -1 and -2 of FindPartner are
// smaller still and come back unchanged, so callers get a negative result when there is no proper
// pair.
int32_t LobbyState::PairLeader(int32_t controller) {
  int32_t partner = FindPartner(controller);
  return partner < controller ? partner : controller;
}

// Finds the first pairing that puts all joined players on one team. With 0 and 2 joined,
// arrangement 1 gives teams 0 and 1, arrangement 2 gives 0 and 0, so the result is 2. Three or
// more players never fit, which gives 0.
int32_t LobbyState::FindPairingArrangement() {
  for (int32_t a = 1; a < kLobbyArrangements; ++a)
    if (CountDistinct([a](int32_t i) { return LobbyArrangementTeam(a, i); }) == 1) return a;
  return 0;
}

void LobbyState::ApplyTeams() {
  LobbyState& s = Lobby();
  int32_t n = CountJoined();
  int32_t a = s.arrangement;
  if (n <= 1) {
    s.teams_on = 0;
    s.arrangement = 0;
    a = 0;
  } else if (n == 2) {
    if (a > 0) {
      // CountTeams sees the teams stored earlier, because the loop that rewrites them from the
      // arrangement comes later. A pairing is kept only if both players already hold the same team
      // number.
      if (CountTeams() != 1) {
        s.teams_on = 0;
        s.arrangement = 0;
        a = 0;
      } else if (s.teams_on == 0) {
        s.arrangement = 0;
        a = 0;
      }
    } else if (s.teams_on == 0) {
      s.arrangement = 0;
      a = 0;
    }
  } else if (a == 0 && s.teams_on != 0) {
    // With three or four players, teams need a real pairing, so arrangement 1 stands in for 0.
    s.arrangement = 1;
    a = 1;
  }
  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    s.players[i].team = LobbyArrangementTeam(a, i);
    // Clearing roles before the early return below keeps old ones from outliving a switch to teams
    // off.
    s.players[i].role = 0;
  }
  // The first two members of teams 0 and 1 in controller order; a third makes the team over-full.
  int32_t members[2][2] = {{-1, -1}, {-1, -1}};
  int32_t counts[2] = {0, 0};
  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    if (!s.players[i].joined) continue;
    int32_t t = s.players[i].team;
    // Arrangement 0 also hands out teams 2 and 3, which have no row in these arrays.
    if (t != 0 && t != 1) continue;
    if (counts[t] < 2) members[t][counts[t]] = i;
    ++counts[t];
  }
  if (s.teams_on != 1) return;
  // Listed in team order, the reverse of the field order in LobbyState, so that t can index it.
  const uint8_t swaps[2] = {s.swap_roles_team0, s.swap_roles_team1};
  for (int32_t t = 0; t < 2; ++t) {
    // A lone member or an over-full team keeps role 0. With all four joined under arrangement 2
    // and only team 1 swapped, controllers 0 and 2 get roles 1 and 2, while 1 and 3 get 2 and 1.
    if (counts[t] != 2) continue;
    bool swapped = swaps[t] != 0;
    s.players[members[t][0]].role = swapped ? 2 : 1;
    s.players[members[t][1]].role = swapped ? 1 : 2;
  }
}

VOS_GUEST_FUNCTION(LobbyState::Reset);
VOS_GUEST_FUNCTION(LobbyState::CountJoined);
VOS_GUEST_FUNCTION(LobbyState::CountTeams);
VOS_GUEST_FUNCTION(LobbyState::FindPartner);
VOS_GUEST_FUNCTION(LobbyState::PairLeader);
VOS_GUEST_FUNCTION(LobbyState::FindPairingArrangement);
VOS_GUEST_FUNCTION(LobbyState::ApplyTeams);

}  // namespace ozu
