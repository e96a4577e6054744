/*
 * Runs the local lobby as a grid of 18 menu items, three rows of six: mode cells 0 to 11,
 * arrangement cells 12 to 15 and teams cells 16 and 17. Register opens the screen and hands its
 * callbacks to the menu system by guest address. On each update the pads are sampled, joins and
 * role swaps applied and teams recomputed, then the cursor moves and the menu runs the chosen
 * item's handler. Handlers and enable tests recover a cell's meaning from its index and share
 * their state through g_lobby_state. Choosing a usable mode cell stores the preset and block and
 * requests the start.
 */
#include "front_end/lobby_screen.h"

#include <cmath>

#include "core/mode_presets.h"
#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "front_end/front_end.h"
#include "front_end/play_display.h"
#include "front_end/start_menu.h"
#include "online/profile_tasks.h"
#include "state/pad_input.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Pad controls the lobby samples, and how far a button must be down to count.
constexpr uint32_t kControlA = 12;
constexpr uint32_t kControlB = 13;
constexpr uint32_t kControlX = 14;
constexpr uint32_t kControlY = 15;
constexpr uint32_t kControlStart = 16;
constexpr uint32_t kControlBack = 17;
// A control must be strictly above this value to count as down.
constexpr float kLobbyPressThreshold = 0.5f;

// The panel pulse: radians per unit of g_frame_delta, wrapped to within half a turn of zero.
constexpr float kLobbyPulseSpeed = 3.0f;
constexpr double kLobbyPulsePeriod = 6.283185307179586;
constexpr double kLobbyPulseInvPeriod = 1.0 / kLobbyPulsePeriod;

// Update removes these bits before the menu runs, since NavigateGrid has already dealt with them.
constexpr uint32_t kDirectionBits = kMenuButtonUp | kMenuButtonDown | kMenuButtonLeft | kMenuButtonRight;

// Row-2 cell to row-1 column going up, and row-1 column to row-2 cell going down.
constexpr int32_t kUpFromOptionRow[kLobbyColumns] = {0, 1, 1, 2, 3, 5};
// The two tables are not inverses, because four arrangement cells and two teams cells share the
// six columns. Column 4 goes down to cell 4, but cell 4 goes back up to column 3.
constexpr int32_t kDownToOptionRow[kLobbyColumns] = {0, 1, 3, 4, 4, 5};

template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

LobbyState& Lobby() { return *g_lobby_state; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Any non-zero value turns into 0, so the flag stays 0 or 1.
uint8_t Flip(uint8_t v) { return v == 0 ? 1 : 0; }

}  // namespace

// The mode number serves the unlock check.
int32_t LobbyModeOfLabel(int32_t label) {
  switch (label) {
    case 28: return 1;
    case 29: return 2;
    case 30: return 0;
    case 31: return 3;
    case 32: return 4;
    case 33: return 5;
    default: return -1;
  }
}

// Presets are numbered differently from modes, so the results are not interchangeable: label 29 is
// mode 2 but preset 5.
int32_t LobbyPresetOfLabel(int32_t label) {
  switch (label) {
    case 28: return 2;
    case 29: return 5;
    case 30: return 0;
    case 31: return 4;
    case 32: return 3;
    case 33: return 1;
    default: return -1;
  }
}

// The order in which items are added fixes their indices, and the handlers, NavigateGrid and Draw
// all depend on them. A new or moved item means changing kLobbyFirstArrangementItem,
// kLobbyFirstTeamsItem and the column tables too.
void LobbyScreen::Register(uint8_t reset) {
  LogScreen("player set-up");
  MenuSystem::GoToScreen(kSlotLobby, Address<&LobbyScreen::OnBack>(), Address<&LobbyScreen::Draw>(), reset,
                         Address<&LobbyScreen::Update>(), 0);
  MenuSystem::SetPromptFiller(Address<&LobbyScreen::FillLegend>());
  MenuSystem::SetItemDrawer(Address<&LobbyScreen::DrawCell>());
  static constexpr int32_t kModeLabels[2][kLobbyColumns] = {{30, 33, 28, 30, 33, 28}, {32, 31, 29, 32, 31, 29}};
  // Each label occurs twice, once in columns 0 to 2 and once in columns 3 to 5. The label gives
  // the mode; only the index tells which block was chosen.
  for (const auto& row : kModeLabels)
    for (int32_t label : row)
      MenuSystem::AddItem(label, Address<&LobbyScreen::OnModeItem>(), 0, 0, Address<&LobbyScreen::ModeItemEnabled>(),
                          0, 0);
  // These must fill indices 12 to 15 exactly, so that the teams cells start at 16.
  for (int32_t i = 0; i < kLobbyArrangements; ++i)
    MenuSystem::AddItem(kLobbyArrangementLabel, Address<&LobbyScreen::OnArrangementItem>(), 0, 0,
                        Address<&LobbyScreen::ArrangementItemEnabled>(), 0, 0);
  for (int32_t i = 0; i < 2; ++i)
    MenuSystem::AddItem(kLobbyTeamsLabel, Address<&LobbyScreen::OnTeamsItem>(), 0, 0,
                        Address<&LobbyScreen::TeamsItemEnabled>(), 0, 0);
}

// Gives Register the signature of an item handler, so the leave confirmation can use it both for
// staying and for going back.
void LobbyScreen::Reopen(MenuInput*, MenuItemRef*) { Register(0); }

void LobbyScreen::Update(vos::PPCContext& ctx, MenuInput* input) {
  LobbyState& s = Lobby();
  float p = std::fma(float(*g_frame_delta), kLobbyPulseSpeed, float(s.pulse_phase));
  double x = double(p) * kLobbyPulseInvPeriod;
  // Subtracting the nearest whole turn keeps the phase small, so the float does not lose precision
  // over a long stay. A phase of 3.2 becomes about -3.083, which has the same cosine.
  s.pulse_phase = float((x - std::nearbyint(x)) * kLobbyPulsePeriod);

  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    PadState* pad = PadInput::GetPad(g_pad_input.get(), i);
    uint32_t mask = 0;
    // Without a pad every control reads as up.
    auto down = [pad](uint32_t control) { return pad && PadState::GetControl(pad, control) > kLobbyPressThreshold; };
    if (down(kControlStart)) mask |= kMenuButtonStart;
    if (down(kControlA)) mask |= kMenuButtonA;
    if (down(kControlBack)) mask |= kMenuButtonBack;
    if (down(kControlB)) mask |= kMenuButtonBack;
    if (down(kControlX)) mask |= kMenuButtonX;
    if (down(kControlY)) mask |= kMenuButtonY;
    if (!pad || !PadState::IsConnected(pad)) mask |= kPadMissing;
    LobbyPlayer& player = s.players[i];
    // Keeps the buttons that went down since the last update, so it must run before held_buttons
    // is overwritten. With A held before and A and X down now, only X is pressed.
    player.pressed_buttons = mask & ~uint32_t(player.held_buttons);
    player.held_buttons = mask;
  }

  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    LobbyPlayer& player = s.players[i];
    // The menu user cannot join or leave here, because the same buttons drive the menu for that
    // player.
    if (i != GameFlow::GetMenuUser()) {
      uint32_t pressed = player.pressed_buttons;
      // Confirm wins when it arrives together with back. The missing-pad test reads the held bits,
      // so a player stays out for as long as the controller is absent.
      if (pressed & kMenuButtonConfirm)
        player.joined = 1;
      else if (pressed & kMenuButtonBack)
        player.joined = 0;
      else if (player.held_buttons & kPadMissing)
        player.joined = 0;
    }
    // FindPartner still sees the teams of the previous ApplyTeams. If both partners press Y in the
    // same update, the flag flips twice and the roles stay as they were.
    if (player.joined && (player.pressed_buttons & kMenuButtonY) && LobbyState::FindPartner(i) >= 0) {
      if (player.team == 0) s.swap_roles_team0 = Flip(s.swap_roles_team0);
      if (player.team == 1) s.swap_roles_team1 = Flip(s.swap_roles_team1);
    }
  }
  // Joins and swaps must reach the teams before navigation and the enable tests look at them.
  LobbyState::ApplyTeams();

  uint32_t repeat = input->pressed;
  // The raw presses are tried only if the first set did not move the cursor, and only for bits it
  // lacked, so one press cannot move it twice.
  if (!NavigateGrid(ctx, repeat)) NavigateGrid(ctx, uint32_t(input->pressed_raw) & ~repeat);
  input->pressed = uint32_t(input->pressed) & ~kDirectionBits;
  MenuSystem::Run(ctx, input);
  // Item handlers may have changed the arrangement or the teams switch during Run.
  LobbyState::ApplyTeams();
}

// Asks for confirmation if two players have joined or a joined player has a total above zero;
// otherwise it goes straight to the start menu.
void LobbyScreen::OnBack(MenuInput*, MenuItemRef*) {
  const LobbyState& s = Lobby();
  int32_t joined = 0;
  bool has_results = false;
  for (const LobbyPlayer& p : s.players) {
    if (!p.joined) continue;
    ++joined;
    if (p.series_total > 0) {
      has_results = true;
      // The count may be incomplete from here on, which does not matter as results alone bring up
      // the confirmation.
      break;
    }
  }
  if (has_results || joined >= 2) {
    LogScreen("leave confirmation");
    MenuSystem::GoToScreen(kSlotTransient, Address<&LobbyScreen::Reopen>(), 0, 0, 0, kLobbyLeaveTitle);
    MenuSystem::SetPromptFiller(Address<&BuildStandardLegend>());
    MenuSystem::AddItem(kLobbyStayItem, Address<&LobbyScreen::Reopen>(), 0, 0, 0, 0, 0);
    MenuSystem::AddItem(kLobbyLeaveItem, Address<&StartMenu::Reopen>(), 0, 0, 0, 0, 0);
    return;
  }
  StartMenu::Open(0);
}

void LobbyScreen::OnModeItem(MenuInput* input, MenuItemRef* item) {
  int32_t index = item->index, label = item->label_id;
  // A locked mode returns before any of the start settings are touched.
  if (!PlayerSlots::IsModeUnlocked(LobbyModeOfLabel(label))) return;
  *g_lobby_left_block = (index % kLobbyColumns) < 3 ? 1u : 0u;
  if (int32_t preset = LobbyPresetOfLabel(label); preset >= 0) *g_start_preset = preset;
  LobbyState::ApplyTeams();
  // The block and preset are already stored at this point; only the start itself is held back.
  if (LobbyState::CountJoined() < 2) return;
  MenuSystem::GoToScreen(kSlotTransient, 0, Address<&PlayDisplay::Draw>(), 0, 0, 0);
  // The setup callback is put in place before the start is requested.
  SetPendingModeSetup(Address<&StartGameFromMenu>());
  GameFlow::RequestStart(input->pad);
}

bool LobbyScreen::ModeItemEnabled(MenuItemRef* item) {
  int32_t joined = LobbyState::CountJoined();
  if (joined < 2) return false;
  if (!PlayerSlots::IsModeUnlocked(LobbyModeOfLabel(item->label_id))) return false;
  if (Lobby().teams_on == 0) return true;
  // This mode is unavailable with teams on, however many have joined.
  if (item->label_id == 32) return false;
  if (joined > 2) return true;
  // Two players in teams are one pair, so only the right block remains: item 4 is usable, item 8
  // (column 2) is not.
  return (item->index % kLobbyColumns) >= 3;
}

bool LobbyScreen::ArrangementItemEnabled(MenuItemRef*) { return LobbyState::CountJoined() >= 3; }

void LobbyScreen::OnArrangementItem(MenuInput*, MenuItemRef* item) {
  LobbyState& s = Lobby();
  int32_t v = Clamp(item->index - kLobbyFirstArrangementItem, 0, kLobbyArrangements - 1);
  // Choosing the current arrangement again changes nothing and plays no sound.
  if (v == s.arrangement) return;
  s.arrangement = v;
  // Arrangement 0 goes with teams off; the others leave the switch as it is.
  if (v == 0) s.teams_on = 0;
  MenuSystem::RestartHighlight();
  PlaySoundCue(kMenuCueSelect);
}

bool LobbyScreen::TeamsItemEnabled(MenuItemRef*) { return LobbyState::CountJoined() >= 2; }

void LobbyScreen::OnTeamsItem(MenuInput*, MenuItemRef* item) {
  LobbyState& s = Lobby();
  int32_t wanted = item->index == kLobbyFirstTeamsItem ? 0 : 1;
  if (wanted == s.teams_on) return;
  s.teams_on = wanted;
  int32_t n = LobbyState::CountJoined();
  // With two players the arrangement is not a free choice, as its cells need three. The one that
  // pairs these two is looked up, and teams go off again if there is none.
  if (n == 2) {
    int32_t a = LobbyState::FindPairingArrangement();
    s.arrangement = a;
    if (a < 1) s.teams_on = 0;
    for (int32_t i = 0; i < kLobbyPlayers; ++i) s.players[i].team = LobbyArrangementTeam(a, i);
  } else if (n >= 3 && s.arrangement == 0) {
    // Teams need an arrangement other than 0, so the first one is taken.
    s.arrangement = 1;
  }
  MenuSystem::RestartHighlight();
  PlaySoundCue(kMenuCueSelect);
}

// Returns true only if the cursor really moved, which Update uses to decide on its second try. A
// negative cursor starts from the first cell.
bool LobbyScreen::NavigateGrid(vos::PPCContext& ctx, uint32_t directions) {
  int32_t cursor = MenuSystem::GetCursor();
  vos::GuestLocal<be<int32_t>> column(ctx), row(ctx);
  *column = cursor < 0 ? 0 : Clamp(cursor % kLobbyColumns, 0, kLobbyColumns - 1);
  *row = cursor < -5 ? 0 : cursor > 17 ? 2 : cursor / kLobbyColumns;
  // Vertical moves come first, so on a diagonal the sideways search runs in the new row.
  if ((directions & kMenuButtonUp) && *row > 0) MoveUp(ctx, column.get(), row.get());
  if ((directions & kMenuButtonDown) && *row < 2) MoveDown(ctx, column.get(), row.get());
  if (directions & kMenuButtonLeft) *column = FindEnabledColumn(ctx, *column, *row, -1);
  if (directions & kMenuButtonRight) *column = FindEnabledColumn(ctx, *column, *row, +1);
  int32_t target = int32_t(*column) + kLobbyColumns * int32_t(*row);
  if (target == cursor) return false;
  if (!MenuSystem::SetCursor(ctx, target)) return false;
  MenuSystem::RestartHighlight();
  PlaySoundCue(kMenuCueMove);
  return true;
}

// Looks outward from the neighbouring column without wrapping. If nothing is enabled it returns
// the starting column, which the caller sees as no move.
int32_t LobbyScreen::FindEnabledColumn(vos::PPCContext& ctx, int32_t column, int32_t row, int32_t step) {
  for (int32_t c = column + step; c >= 0 && c < kLobbyColumns; c += step)
    if (MenuSystem::IsItemEnabled(ctx, c + kLobbyColumns * row)) return c;
  return column;
}

// Climbs until it finds an enabled cell, searching to the left in each row. If row 0 has none
// either, it ends on a disabled cell and SetCursor has the last word. Item 14 goes to column 1 of
// row 1, item 7.
void LobbyScreen::MoveUp(vos::PPCContext& ctx, be<int32_t>* column, be<int32_t>* row) {
  for (;;) {
    if (*row == 1) {
      *row = 0;
    } else if (*row == 2) {
      *column = kUpFromOptionRow[Clamp(*column, 0, kLobbyColumns - 1)];
      *row = 1;
    } else {
      return;
    }
    if (MenuSystem::IsItemEnabled(ctx, *column + kLobbyColumns * *row)) return;
    *column = FindEnabledColumn(ctx, *column, *row, -1);
    if (MenuSystem::IsItemEnabled(ctx, *column + kLobbyColumns * *row)) return;
  }
}

void LobbyScreen::MoveDown(vos::PPCContext& ctx, be<int32_t>* column, be<int32_t>* row) {
  auto enabled = [&] { return MenuSystem::IsItemEnabled(ctx, *column + kLobbyColumns * *row); };
  if (*row == 0) {
    *row = 1;
    if (enabled()) return;
    *column = FindEnabledColumn(ctx, *column, 1, -1);
    if (enabled()) return;
  }
  // Not an else: a move from row 0 falls through to here when row 1 has no enabled cell at or left
  // of the column.
  if (*row == 1) {
    *column = kDownToOptionRow[Clamp(*column, 0, kLobbyColumns - 1)];
    *row = 2;
    // Searching left and then right matters with two players, when the arrangement cells are
    // disabled: column 0 maps to item 12, finds nothing to the left and ends on item 16.
    if (enabled()) return;
    *column = FindEnabledColumn(ctx, *column, 2, -1);
    if (enabled()) return;
    *column = FindEnabledColumn(ctx, *column, 2, +1);
  }
}

// Areas are 0 for the left mode block, 1 for the right one, 2 for arrangements and 3 for teams.
int32_t LobbyScreen::AreaOfItem(int32_t index) {
  if (index < kLobbyFirstArrangementItem) return (index % kLobbyColumns) > 2 ? 1 : 0;
  if (index < kLobbyFirstTeamsItem) return 2;
  return 3;
}

VOS_GUEST_FUNCTION(LobbyModeOfLabel);
VOS_GUEST_FUNCTION(LobbyPresetOfLabel);
VOS_GUEST_FUNCTION(LobbyScreen::Register);
VOS_GUEST_FUNCTION(LobbyScreen::Reopen);
VOS_GUEST_FUNCTION(LobbyScreen::Update);
VOS_GUEST_FUNCTION(LobbyScreen::OnBack);
VOS_GUEST_FUNCTION(LobbyScreen::OnModeItem);
VOS_GUEST_FUNCTION(LobbyScreen::OnArrangementItem);
VOS_GUEST_FUNCTION(LobbyScreen::OnTeamsItem);
VOS_GUEST_FUNCTION(LobbyScreen::ModeItemEnabled);
VOS_GUEST_FUNCTION(LobbyScreen::ArrangementItemEnabled);
VOS_GUEST_FUNCTION(LobbyScreen::TeamsItemEnabled);
VOS_GUEST_FUNCTION(LobbyScreen::NavigateGrid);
VOS_GUEST_FUNCTION(LobbyScreen::MoveUp);
VOS_GUEST_FUNCTION(LobbyScreen::MoveDown);
VOS_GUEST_FUNCTION(LobbyScreen::FindEnabledColumn);
VOS_GUEST_FUNCTION(LobbyScreen::AreaOfItem);

}  // namespace ozu
