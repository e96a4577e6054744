/*
 * Runs the one-player mode menu: it fills the menu system with six mode items, handles input each
 * frame and draws the frame behind them. Build registers the callbacks by guest address; the menu
 * system then reaches Run, the drawers, the legend filler and the item actions through those
 * addresses. Run takes the information, score view and grid presses first, scrolls the selected
 * mode's board, and hands what is left of the input to MenuSystem::Run. The pulse phase, the
 * scroll accumulator and its frame counter are globals that carry over between frames and visits.
 */
#include "front_end/mode_select.h"

#include <cmath>

#include "core/mode_presets.h"
#include "cue/cue_playback.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/video_mode.h"
#include "front_end/front_end.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_info.h"
#include "front_end/score_view.h"
#include "front_end/start_menu.h"
#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<float>, g_mode_select_pulse_phase);
// Rows still to scroll plus the fraction the stick has built up, positive towards the end. One
// accumulator serves whichever board is selected, so moving the cursor in mid-scroll carries the
// remaining rows over to the new mode's board.
VOS_GUEST_GLOBAL(be<float>, g_board_scroll);
// Scroll input sets this to 4 and Run counts it down after scrolling, so inside ScrollBoard it
// equals 4 only on a frame with input.
VOS_GUEST_GLOBAL(be<int32_t>, g_board_scroll_frames);

namespace {

VOS_GUEST_TEXT(kModeSelectTitleFormat, "%s");

// Layout of the frame (overlay units): the header band with the title, then the two column frames down to the
// framework's anchor.
constexpr float kHeaderTop = 8.0f;
constexpr float kHeaderBottom = 40.0f;
constexpr float kTitleY = 23.0f;  // below the name banner (y 12 to 20)
constexpr float kTitleScale = 11.0f;
constexpr float kTitleWidth = 400.0f;
constexpr float kFrameTop = 44.0f;
constexpr float kLeftFrameRight = 318.0f;
constexpr float kRightFrameLeft = 322.0f;

// Pulse phase: advance per time unit and the wrap.
constexpr float kPulseRate = 4.0f;
constexpr double kPhaseToTurns = 0.15915494309189535;
constexpr double kTurnToPhase = 6.283185307179586;
// Board scrolling (rows): stick dead zone and rate, a shoulder or trigger press, the upward move threshold.
constexpr float kScrollDeadZone = 0.25f;
constexpr float kScrollStickRate = 0.25f;
constexpr float kBoardScrollStep = 6.0f;
constexpr float kBoardScrollUpLimit = -1.0f;
constexpr int32_t kBoardScrollFrames = 4;

template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

int32_t SelectedMode() { return ModeFromItemLabel(MenuSystem::GetSelectedItemId()); }

// One row of the board window towards the end (+1) or the start (-1); cue 22 when it moved on an input frame.
void StepBoardWindow(LeaderboardBoard* board, int32_t direction) {
  // With 10 rows and 6 shown, the last possible first row is 4; a board of 6 rows or fewer gives
  // 0. The clamp also pulls first_row back if the board has become shorter since the last step.
  const int32_t last = std::max(0, int32_t(board->row_count) - kBoardRowsShown);
  const int32_t old = board->first_row;
  const int32_t want = old + direction;
  const int32_t now = want < 0 ? 0 : std::min(last, want);
  board->first_row = now;
  // Rows that one shoulder press moves on later frames stay silent, because the counter is below 4
  // by then.
  if (now != old && *g_board_scroll_frames == kBoardScrollFrames) PlaySoundCue(kMenuCueMove);
}

// Turns input into steps of one row through the accumulator, at most one row a frame. A shoulder
// press adds 6: the first row moves at once and the other five over the next five frames.
void ScrollBoard(const MenuInput* input, LeaderboardBoard* board) {
  const float v = input->right_y;
  float scroll = *g_board_scroll;
  if (std::fabs(v) > kScrollDeadZone) {
    // Squaring with the sign kept gives fine control near the centre: a stick at 0.5 adds 0.0625 a
    // frame, a row every 16 frames, and full tilt adds 0.25, a row every 4.
    scroll += (v >= 0.0f ? v * v : -v * v) * kScrollStickRate;
    *g_board_scroll_frames = kBoardScrollFrames;
  }
  const uint32_t pressed = input->pressed;
  if (pressed & (kMenuButtonLeftShoulder | kMenuButtonLeftTrigger)) {
    scroll -= kBoardScrollStep;
    *g_board_scroll_frames = kBoardScrollFrames;
  }
  if (pressed & (kMenuButtonRightShoulder | kMenuButtonRightTrigger)) {
    scroll += kBoardScrollStep;
    *g_board_scroll_frames = kBoardScrollFrames;
  }
  // After this step the accumulator is at most 0, so the test below cannot undo it on the same
  // frame. Rows are used up even when the window is already at an end, so no scroll piles up
  // against the edge.
  if (scroll <= kBoardScrollUpLimit) {
    StepBoardWindow(board, -1);
    scroll += 1.0f;
  }
  if (scroll >= 1.0f) {
    StepBoardWindow(board, +1);
    scroll -= 1.0f;
  }
  *g_board_scroll = scroll;
}

}  // namespace

// The mode select's items carry the mode labels that the set-up grid's mode cells carry.
int32_t ModeFromItemLabel(int32_t label) { return LobbyModeOfLabel(label); }

// Not interchangeable with ModeFromItemLabel: label 31 is mode 3 but board 4, and label 32 is mode
// 4 but board 3.
int32_t BoardFromItemLabel(int32_t label) {
  switch (label) {
    case 28: return 1;
    case 29: return 2;
    case 30: return 0;
    case 31: return 4;
    case 32: return 3;
    case 33: return 5;
    default: return -1;
  }
}

void MainMenu::Build(vos::PPCContext& ctx, uint8_t refresh_boards) {
  LogScreen("mode select");
  MenuSystem::GoToScreen(kSlotModeSelect, Address<&StartMenu::Reopen>(), Address<&MainMenu::DrawFrame>(), 0,
                         Address<&MainMenu::Run>(), 0);
  MenuSystem::SetPromptFiller(Address<&MainMenu::BuildButtonLegend>());
  MenuSystem::SetItemDrawer(Address<&MainMenu::Draw>());
  for (int32_t label : kModeItemLabels)
    MenuSystem::AddItem(label, Address<&ModeSelect::StartMode>(), 0, 0, Address<&ModeSelect::IsItemUnlocked>(), 0,
                        0);
  // The cursor may stand on a mode that the present menu user has not unlocked; it then falls back
  // to the first item.
  if (!MenuSystem::IsItemEnabled(ctx, MenuSystem::GetCursor())) MenuSystem::SetCursor(ctx, 0);
  // The first new mode in item order takes the cursor and ends the search: with positions 2 and 4
  // both new, the cursor lands on 2. A new mode at position 0 gets the cursor without the cue.
  for (int32_t i = 0; i < kModeSelectItems; ++i) {
    if (!PlayerSlots::IsModeNew(ModeMapACopy(ModeFromItemLabel(kModeItemLabels[i])))) continue;
    if (i != 0) PlaySoundCue(kCueNewMode);
    MenuSystem::SetCursor(ctx, i);
    break;
  }
  if (refresh_boards) WriteStatsTask::Queue(g_leaderboard_cache.get(), GameFlow::GetMenuUser());
}

uint8_t ModeSelect::IsItemUnlocked(MenuItemRef* item) {
  return PlayerSlots::IsModeUnlocked(ModeFromItemLabel(item->label_id));
}

void ModeSelect::StartMode(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item) {
  const int32_t k = ModeMapACopy(ModeFromItemLabel(item->label_id));
  if (PlayerSlots::IsModeNew(k)) {
    // A mode never played shows its information page first; the page's one item starts the game.
    ModeInfoScreen::Open(k, Address<&MainMenu::Reopen>(), item->label_id, Address<&ModeSelect::StartSelectedMode>());
    return;
  }
  StartSelectedMode(input, item);
}

// Reached from StartMode and also directly from the information page's item, so it tests the lock
// itself instead of relying on the menu having done so.
void ModeSelect::StartSelectedMode(MenuInput* input, MenuItemRef* item) {
  const int32_t m = ModeFromItemLabel(item->label_id);
  if (!PlayerSlots::IsModeUnlocked(m)) return;
  StartGameFromFrontEnd(ModePresetAddress(m), input->pad);
}

// Positions run down the columns, so up and down change the cursor by 1 and stop at a column's
// ends, while left and right change it by 3. Each direction reads the cursor again, so a diagonal
// makes both moves: from 4, up and left go to 3 and then 0.
uint8_t ModeSelect::MoveInGrid(vos::PPCContext& ctx, uint32_t mask) {
  bool result = false;
  if (mask & kMenuButtonUp) {
    const int32_t c = MenuSystem::GetCursor();
    result = c != 0 && c != kModeSelectRows && MenuSystem::SetCursor(ctx, c - 1);
  }
  if (mask & kMenuButtonDown) {
    const int32_t c = MenuSystem::GetCursor();
    result = c != kModeSelectRows - 1 && c != kModeSelectItems - 1 && MenuSystem::SetCursor(ctx, c + 1);
  }
  if (mask & kMenuButtonLeft) {
    const int32_t c = MenuSystem::GetCursor();
    result = c >= kModeSelectRows && MenuSystem::SetCursor(ctx, c - kModeSelectRows);
  }
  if (mask & kMenuButtonRight) {
    const int32_t c = MenuSystem::GetCursor();
    result = c < kModeSelectRows && MenuSystem::SetCursor(ctx, c + kModeSelectRows);
  }
  if (result) {
    MenuSystem::RestartHighlight();
    PlaySoundCue(kMenuCueMove);
  }
  return result ? 1 : 0;
}

void MainMenu::Run(vos::PPCContext& ctx, MenuInput* input) {
  // The phase stays within half a period of 0, so the panels' cosine never loses precision.
  const float x = *g_mode_select_pulse_phase + *g_frame_delta * kPulseRate;
  // Whole turns are taken off by rounding to the nearest: for x = 3.5 the turns are about 0.557,
  // the nearest whole number is 1, and the stored phase is about -2.783.
  const double d = double(x) * kPhaseToTurns;
  *g_mode_select_pulse_phase = float(kTurnToPhase * (d - std::nearbyint(d)));

  LeaderboardCache* cache = g_leaderboard_cache.get();
  if (OnlineServices::IsMenuUserOnline() && LeaderboardCache::IsState5(cache, SelectedMode()))
    WriteStatsTask::Queue(cache, GameFlow::GetMenuUser());

  const uint32_t pressed = input->pressed;
  if (pressed & kMenuButtonX) {
    PlaySoundCue(kMenuCueSelect);
    // With no action and no label passed, the page only informs; StartMode passes both so that its
    // page can start the game.
    ModeInfoScreen::Open(ModeMapACopy(SelectedMode()), Address<&MainMenu::Reopen>(), 0, 0);
    return;
  }
  // Y without an online menu user is not consumed: the grid and the default runner still see the frame.
  if ((pressed & kMenuButtonY) && OnlineServices::IsMenuUserOnline()) {
    PlaySoundCue(kMenuCueSelect);
    const int32_t board = BoardFromItemLabel(MenuSystem::GetSelectedItemId());
    if (board >= 0) ScoreViewScreen::Open(board, Address<&MainMenu::Reopen>(), 1);
    return;
  }

  // The second pass runs only when the first reports no move, and its mask leaves out the bits
  // already tried, so no direction bit is applied in both.
  if (!ModeSelect::MoveInGrid(ctx, pressed)) ModeSelect::MoveInGrid(ctx, uint32_t(input->pressed_raw) & ~pressed);

  // Looked up after the grid move, so scroll input acts on the mode just chosen. The index is
  // FindBoardIndex's, not the score view number that BoardFromItemLabel gives.
  const int32_t b = FindBoardIndex(SelectedMode());
  if (LeaderboardCache::HasBoard(cache, b)) ScrollBoard(input, &cache->boards[b]);

  const int32_t frames = *g_board_scroll_frames;
  if (frames >= 1) *g_board_scroll_frames = frames - 1;
  // A fraction of a row is dropped on the third frame after the last input, so an old nudge does
  // not add to a later one. Whole rows still pending are kept, which lets a six-row press run to
  // its end.
  if (frames <= 1 && std::fabs(float(*g_board_scroll)) < 1.0f) *g_board_scroll = 0.0f;

  // The grid has already dealt with the directions; left in, they would reach the default runner
  // as well.
  input->pressed = pressed & ~(kMenuButtonVertical | kMenuButtonHorizontal);
  MenuSystem::Run(ctx, input);
}

void MainMenu::DrawFrame(vos::PPCContext& ctx) {
  const UiColour* palette = g_ui_style->colours;
  PanelDrawer::DrawStyledPanel(kHeaderTop, kHeaderBottom);
  // The title goes in as an argument of "%s", so a percent sign in the text is not read as a
  // format.
  vos::crt::ValueArgs title{vos::HostToGuest(StringTable::Get(kModeSelectTitle))};
  DrawScreenString(StringPlacement::kCentre, true, kScreenMidX, kTitleY, kTitleScale, kTitleScale, kTitleWidth,
                   &palette[kUiTextColour], kModeSelectTitleFormat.host(), title);
  const float anchor = g_menu_state->layout_y;
  // The two frames leave a gap of 4 units between the columns and are open on their outer sides,
  // where they meet the screen's edges.
  PanelDrawer::DrawPanel(0.0f, kFrameTop, kLeftFrameRight, anchor, &palette[kUiPanelColour], kPanelNoLeft);
  PanelDrawer::DrawPanel(kRightFrameLeft, kFrameTop, kScreenWidth, anchor, &palette[kUiPanelColour], kPanelNoRight);
}

// The scores entry depends on the same online test that Run makes before it acts on Y.
void MainMenu::BuildButtonLegend(TextBlock* block) {
  AddLegendPair(block, kGlyphText4, kLegendInfoText, PlayerSlots::IsModeUnlocked(SelectedMode()) != 0);
  AddLegendPair(block, kGlyphText5, kLegendScoresText, OnlineServices::IsMenuUserOnline() != 0);
  AddLegendPair(block, kGlyphText6, kLegendSelectText);
  AddLegendPair(block, kGlyphText2, kLegendBackText);
  AddLegendPair(block, kGlyphText3, kLegendMoveText);
}

void DebugModeUnlock(uint32_t word) {
  const int32_t user = GameFlow::GetMenuUser();
  if (user == -1) return;
  PlayerSlot* slot = PlayerSlots::Get(user);
  if (word == 0) {
    slot->unlock_mask = 0u;
    for (auto& record : slot->mode_records) record = 0;
  } else if (word == 2) {
    // Every test reads the old mask, so a leading part of the chain grows by exactly one mode.
    const uint32_t old = uint32_t(slot->unlock_mask) | 0x02u;
    // Bit 0x02 counts as set even in an empty mask, so 0 becomes 0x12. Further calls give 0x13,
    // 0x17, 0x1F and 0x3F. The progress records are left alone here, unlike in the other two
    // actions.
    uint32_t mask = old | 0x10u;
    if (old & 0x10u) mask |= 0x01u;
    if (old & 0x01u) mask |= 0x04u;
    if (old & 0x04u) mask |= 0x08u;
    if (old & 0x08u) mask |= 0x20u;
    slot->unlock_mask = mask;
  } else {
    slot->unlock_mask = 0x3Fu;
    for (auto& record : slot->mode_records) record = GameFlow::GetLimitVariable();
  }
  RequestProfileWrite(user);
}

VOS_GUEST_FUNCTION(ModeFromItemLabel);
VOS_GUEST_FUNCTION(BoardFromItemLabel);
VOS_GUEST_FUNCTION(MainMenu::Build);
VOS_GUEST_FUNCTION(MainMenu::Run);
VOS_GUEST_FUNCTION(MainMenu::DrawFrame);
VOS_GUEST_FUNCTION(MainMenu::BuildButtonLegend);
VOS_GUEST_FUNCTION(ModeSelect::IsItemUnlocked);
VOS_GUEST_FUNCTION(ModeSelect::StartMode);
VOS_GUEST_FUNCTION(ModeSelect::StartSelectedMode);
VOS_GUEST_FUNCTION(ModeSelect::MoveInGrid);
VOS_GUEST_FUNCTION(DebugModeUnlock);

}  // namespace ozu
