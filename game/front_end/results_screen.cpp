/*
 * Shows the results after a game and lets the player scroll the friends' board. Open installs the
 * handlers, picks the first row on show and may queue a board read; Update turns stick and button
 * input into row steps; Draw picks one of three pages from the game's rules and number of sides.
 * They share the scroll globals: Open and Update set the first row, and the online page clamps it
 * again before use.
 */
#include "front_end/results_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/world_update.h"
#include "cue/cue_playback.h"
#include "draw/grouped_number.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/wrapped_text.h"
#include "front_end/front_end.h"
#include "front_end/lobby_screen.h"
#include "front_end/results_internal.h"
#include "front_end/results_layout.h"
#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace results_layout;

// Index into the board's rows of the top row on show.
VOS_GUEST_GLOBAL(be<int32_t>, g_results_first_row);
// Rows still to scroll, with a fraction; negative is towards the first row. Update works off whole
// units.
VOS_GUEST_GLOBAL(be<float>, g_results_scroll);
// Updates left during which a fraction of a row is kept after the last input.
VOS_GUEST_GLOBAL(be<int32_t>, g_results_scroll_hold);

namespace {

constexpr int32_t kResultsTitle = 100;
constexpr int32_t kLastScoreHeading = 101;
constexpr int32_t kRecentHeading = 102;
constexpr int32_t kFriendsHeading = 103;
constexpr int32_t kBestScoreHeading = 104;
constexpr int32_t kGamesHeading = 105;
constexpr int32_t kStandingsHeading = 106;
constexpr int32_t kScoreCaption = 108;
constexpr int32_t kLastCaption = 109;
constexpr int32_t kContinueText = 56;
constexpr int32_t kFriendsLoadingText = 139;
constexpr int32_t kSignInText = 140;
constexpr int32_t kFriendsFailedText = 126;

template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

// The board of the game's mode in the leaderboard cache (the two mode maps cancel out for modes 0..5).
int32_t GameBoard() { return FindBoardIndex(ModeMapAInverse(ModeMapA(g_game_object->rules.mode))); }

// With eight rows on show, a board of 20 gives 12 and one of 5 gives 0, so a short board cannot
// scroll.
int32_t LastFirstRow(const LeaderboardBoard& board) { return std::max<int32_t>(board.row_count - kResultsRows, 0); }

// A read of the friends' boards runs or waits for its turn.
bool CacheReading(const LeaderboardCache& cache) {
  return cache.state == kCacheReadingFriends || cache.state == kCacheReadingScores || cache.pending_user >= 0;
}

}  // namespace

void LeaderboardScreen::Open() {
  LogScreen("results");
  MenuSystem::GoToScreen(kSlotTransient, Address<&LeaderboardScreen::OnBack>(), Address<&LeaderboardScreen::Draw>(),
                         0, Address<&LeaderboardScreen::Update>(), 0);
  MenuSystem::SetPromptFiller(Address<&LeaderboardScreen::FillFooter>());
  MenuSystem::SetAltHandler(Address<&LeaderboardScreen::OnBack>());
  // The online page checks the menu user's sign-in, so this makes it the same user as the one
  // whose read is queued below.
  GameFlow::SetMenuUser(GameFlow::GetGameUser());
  const int32_t board = GameBoard();
  LeaderboardCache* cache = g_leaderboard_cache.get();
  if (!LeaderboardCache::HasBoard(cache, board)) {
    *g_results_first_row = 0;
    // Nothing else would bring the friends' board a game began without (from the set-up or at start-up) or one
    // whose read was given up: ask for it once, behind this game's score on the same worker.
    const int32_t user = GameFlow::GetGameUser();
    // Offline, or with a read already running or waiting, nothing is queued; the page shows its
    // sign-in or loading text instead.
    if (!CacheReading(*cache) && OnlineServices::GetPlayerRecord(user)->signin_state == kSignedInOnline)
      WriteStatsTask::Queue(cache, user);
    return;
  }
  // Puts the player's own row fifth where the board allows: with 20 rows and eight on show,
  // own_row 10 gives first row 6, own_row 2 gives 0 and own_row 18 gives 12.
  const LeaderboardBoard& b = cache->boards[board];
  *g_results_first_row = std::clamp<int32_t>(b.own_row - 4, 0, std::max<int32_t>(LastFirstRow(b), 0));
}

void LeaderboardScreen::OnBack(vos::PPCContext& ctx, MenuInput* input, MenuItemRef* item) {
  ReturnToModeSelect(ctx, input, item);
}

// Has the two parameters with which the profile prompt calls its continuation, and needs neither.
void OpenLeaderboardAfterPrompt(MenuInput*, MenuItemRef*) { LeaderboardScreen::Open(); }

void LeaderboardScreen::FillFooter(TextBlock* block) {
  const UiColour* palette = g_ui_style->colours;
  vos::crt::ValueArgs none{};
  if (TextLine* line = TextBlock::AddFormattedLineWith(block, &palette[kUiAccentColour], kGlyphText1.host(), none))
    line->space_after = kLegendGlyphGap;
  TextBlock::AddStringLine(block, &palette[kUiTextColour], kContinueText);
}

void LeaderboardScreen::Update(vos::PPCContext& ctx, MenuInput* input) {
  float s = *g_results_scroll;
  int32_t hold = *g_results_scroll_hold;
  LeaderboardCache* cache = g_leaderboard_cache.get();
  const int32_t board = GameBoard();
  if (LeaderboardCache::HasBoard(cache, board)) {
    const LeaderboardBoard& b = cache->boards[board];
    const int32_t last = LastFirstRow(b);
    const float v = input->right_y;
    if (std::fabs(v) > kResultsDeadZone) {
      const float sign = v > 0.0f ? 1.0f : -1.0f;
      // Squaring makes small tilts fine: a full tilt adds 0.5, one row every two updates, while a
      // half tilt adds 0.125, one row in eight. Frame time plays no part, so the speed follows the
      // update rate.
      s = std::fma(sign * (v * v), kResultsScrollRate, s);
      hold = kResultsScrollHold;
    }
    const uint32_t pressed = input->pressed;
    if (pressed & (kMenuButtonLeftShoulder | kMenuButtonLeftTrigger)) {
      s -= kResultsPageStep;
      hold = kResultsScrollHold;
    }
    if (pressed & (kMenuButtonRightShoulder | kMenuButtonRightTrigger)) {
      s += kResultsPageStep;
      hold = kResultsScrollHold;
    }
    // At most one row moves per update: a page back from 0 sets s to -4, and four updates take it
    // through -3, -2 and -1 to 0. As s ends at 0 or below here, the test for 1.0 cannot pass in
    // the same call.
    if (s <= kResultsUpThreshold) {
      const int32_t first = *g_results_first_row;
      // The min also pulls the row back if the board has become shorter. The unit is taken off s
      // even when the row cannot move, so leftover steps run out at the end of the list.
      const int32_t next = std::min(std::max(first - 1, 0), last);
      *g_results_first_row = next;
      s += 1.0f;
      // hold has its full value only in an update that took input, so the later rows of a page
      // step move without a sound.
      if (next != first && hold == kResultsScrollHold) PlaySoundCue(kMenuCueMove);
    }
    if (s >= 1.0f) {
      const int32_t first = *g_results_first_row;
      const int32_t next = std::min(first + 1, last);
      *g_results_first_row = next;
      s -= 1.0f;
      if (next != first && hold == kResultsScrollHold) PlaySoundCue(kMenuCueMove);
    }
  }
  if (hold > 0) --hold;
  // Fractions from a gentle tilt add up while hold lasts and are then dropped, so the next tilt
  // starts from nothing. Whole rows still owed are kept and go on scrolling after hold has run
  // out.
  if (hold == 0 && std::fabs(s) < 1.0f) s = 0.0f;
  *g_results_scroll = s;
  *g_results_scroll_hold = hold;
  MenuSystem::Run(ctx, input);
}

void LeaderboardScreen::Draw(vos::PPCContext& ctx) {
  PanelDrawer::DrawStyledPanel(kResultsFrameTop, g_menu_state->layout_y);
  results::Text(StringPlacement::kCentre, true, kScreenMidX, kResultsTitleY, kResultsTitleScale, kResultsTitleWidth,
                results::Colour(kUiAccentColour), results::kPlainFormat.host(),
                {results::Guest(StringTable::Get(kResultsTitle))});
  const GameObject& game = *g_game_object;
  // Without the multiplayer rule the friends' board is shown whatever the number of sides; with
  // it, a single side has nobody to be ranked against and gets the lobby's scores.
  if (!game.rules.multiplayer)
    DrawOnlinePage(ctx);
  else if (game.score_count <= 1)
    DrawLobbyScoresPage(ctx);
  else
    DrawSidesPage(ctx);
}

void LeaderboardScreen::DrawOnlinePage(vos::PPCContext& ctx) {
  const GameObject& game = *g_game_object;
  const int32_t mode = game.rules.mode;
  // The unsigned cast sends a negative mode to table 0, like one of 8 or more.
  const HighScoreTable& table = game.high_scores[uint32_t(mode) < 8u ? mode : 0];
  // y runs down the page: each section draws at y and returns how far the next one moves.
  float y = kPageTop;
  y += DrawSectionHeader(y, StringTable::Get(kLastScoreHeading));
  y += DrawLastScoreBand(y, table.entries[kHighScoreLatest].score, kScoreBandHeight);

  // Column headings: five panels and the two titles.
  const UiColour& frame = *results::Colour(results::kHeaderColour);
  // A height of 14 against an advance of 16 leaves 2 units above the lists. The panels span x 0 to
  // 26, 30 to 314, 317 to 323, 326 to 610 and 614 to 640.
  const float heading_bottom = y + kHeaderHeight;
  PanelDrawer::DrawPanel(0.0f, y, kHeaderEdgeA, heading_bottom, &frame, 0);
  PanelDrawer::DrawPanel(kHeaderEdgeB, y, kColumnMiddle - kColumnGap, heading_bottom, &frame, 0);
  PanelDrawer::DrawPanel(kColumnMiddle - kColumnGap * 0.5f, y, kColumnMiddle + kColumnGap * 0.5f, heading_bottom,
                         &frame, 0);
  PanelDrawer::DrawPanel(kColumnMiddle + kColumnGap, y, kHeaderEdgeC, heading_bottom, &frame, 0);
  PanelDrawer::DrawPanel(kHeaderEdgeD, y, kBandEdgeE, heading_bottom, &frame, 0);
  for (auto [x, id] : {std::pair{kLeftColumnCentreX, kRecentHeading}, std::pair{kRightColumnCentreX, kFriendsHeading}})
    results::Text(StringPlacement::kCentre, true, x, y + kHeaderTitleY, kHeaderTitleScale, kColumnTitleWidth,
                  results::Colour(kUiAccentColour), results::kPlainFormat.host(),
                  {results::Guest(StringTable::Get(id))});
  y += kHeaderAdvance;

  // The two list areas and the line between them.
  const float list_top = y;
  // Keeps 48 units for the best score below: a gap of 4, a header advance of 16 and a band of 28.
  // With layout_y at 320 the lists would end at 272.
  const float list_bottom = g_menu_state->layout_y - kLastBandReserve;
  const UiColour& body = *results::Colour(kUiPanelColour);
  PanelDrawer::DrawPanel(0.0f, list_top, kBodyEdgeA, list_bottom, &body, 0);
  PanelDrawer::DrawPanel(kBodyEdgeB, list_top, kColumnMiddle - kColumnGap, list_bottom, &body, 0);
  PanelDrawer::DrawPanel(kColumnMiddle + kColumnGap, list_top, kBodyEdgeC, list_bottom, &body, 0);
  PanelDrawer::DrawPanel(kBodyEdgeD, list_top, kBandEdgeE, list_bottom, &body, 0);
  DrawGlowLine2D(kColumnMiddle, list_top, kColumnMiddle, list_bottom, &frame);

  const float rows_top = list_top + kSectionGap;
  results::DrawScoreList(table, rows_top, kLeftListNameX, kLeftListScoreRight, kColumnListSpan);

  LeaderboardCache* cache = g_leaderboard_cache.get();
  const int32_t board = GameBoard();
  if (LeaderboardCache::HasBoard(cache, board)) {
    const LeaderboardBoard& b = cache->boards[board];
    const int32_t count = std::clamp<int32_t>(b.row_count, 0, kCachePlayers);
    // Clamped anew, because the board may have changed since the row was last set.
    const int32_t first = std::min(std::max<int32_t>(*g_results_first_row, 0), LastFirstRow(b));
    for (int32_t k = 0; k < kResultsRows; ++k) {
      const int32_t i = first + k;
      if (i >= count) break;
      const LeaderboardRow& row = b.rows[i];
      // The player's own row keeps the accent colour even when its rank is 0.
      const int entry = i == b.own_row ? kUiAccentColour : row.rank == 0 ? kUiHighlightColour : kUiTextColour;
      const float row_y = rows_top + float(k) * kListRowPitch;
      // Both tests are needed: a score of 0 with a rank, or a score above 0 without one, is still
      // shown as a number. The null format below makes DrawListRow draw the placeholder as it
      // stands.
      const bool vacant = row.score <= 0 && row.rank == 0;
      results::DrawListRow(kRightListNameX, kRightListScoreRight, kColumnListSpan, row_y, results::Colour(entry),
                           row.name, sizeof(row.name), results::kRowNameFormat.host(),
                           vacant ? results::kVacantText.host() : FormatGroupedNumber(row.score),
                           vacant ? nullptr : results::kPlainFormat.host());
    }
    PanelDrawer::DrawAccentLines(kScrollMarkX, rows_top, rows_top + float(kResultsRows) * kListRowPitch,
                                 float(first), float(count), float(kResultsRows), results::Colour(kUiAccentColour),
                                 results::Colour(kUiPanelColour), results::Colour(kUiTextColour));
  } else {
    const OnlinePlayerRecord* record = OnlineServices::GetPlayerRecord(GameFlow::GetMenuUser());
    // Online, the board is on its way while a read runs; a read that ended without it failed.
    const int32_t id = record->signin_state != kSignedInOnline ? kSignInText
                       : CacheReading(*cache)                   ? kFriendsLoadingText
                                                                : kFriendsFailedText;
    vos::crt::ValueArgs args{results::Guest(StringTable::Get(id))};
    // Centred on x 470 and wrapped at 250, the notice spans 345 to 595, inside the column's panel
    // from 326 to 614.
    DrawWrappedTextWith(ctx, kRightColumnCentreX, rows_top, kNoticeScale, kNoticeScale, kNoticeLineGap,
                        kWrapAlignCentre, 0, kNoticeWrapWidth, results::Colour(kUiTextColour),
                        results::kPlainFormat.host(), args);
  }

  float y3 = list_bottom + kSectionGap;
  y3 += DrawSectionHeader(y3, StringTable::Get(kBestScoreHeading));
  DrawBestScoreBand(y3, table.entries[kHighScoreBest].score, kScoreBandHeight);
}

void LeaderboardScreen::DrawSidesPage(vos::PPCContext& ctx) {
  float y = kPageTop;
  y += DrawSectionHeader(y, StringTable::Get(kGamesHeading));
  // Both body tops are kept and the tables drawn last, so the panels lie behind the text. A body
  // of 78 units holds a caption and four rows at a pitch of 14, with a gap of 4 above and below.
  const float first_body = y;
  y += DrawSectionBody(y, kTableBodyHeight);
  y += DrawSectionHeader(y, StringTable::Get(kStandingsHeading));
  const float second_body = y;
  DrawSectionBody(y, kTableBodyHeight);
  DrawSideRanking(ctx, first_body + kSectionGap);
  DrawStandings(ctx, second_body + kSectionGap);
}

void LeaderboardScreen::DrawSideRanking(vos::PPCContext&, float top) {
  const GameObject& game = *g_game_object;
  const int32_t sides = std::clamp<int32_t>(game.score_count, 0, kMaxPlayers);
  // Indices are sorted, not records, so the game object stays untouched. They are stored as
  // be<int32_t> because CompareScoreRecords takes pointers to that type.
  be<int32_t> order[kMaxPlayers];
  for (int32_t i = 0; i < sides; ++i) order[i] = i;
  std::qsort(order, size_t(sides), sizeof(order[0]), [](const void* a, const void* b) {
    return CompareScoreRecords(static_cast<const be<int32_t>*>(a), static_cast<const be<int32_t>*>(b));
  });

  results::DrawTableCaptions(top, kScoreCaption, kLastCaption);

  float y = top + kTableRowPitch;
  for (int32_t k = 0; k < sides; ++k) {
    const ScoreRecord& side = game.scores[int32_t(order[k])];
    const int32_t ships = std::clamp<int32_t>(side.member_count, 0, kMaxPlayers);
    for (int32_t m = 0; m < ships; ++m) {
      const int32_t ship = side.members[m];
      // One unsigned comparison rejects negative indices along with those past the end.
      if (uint32_t(ship) >= uint32_t(kMaxPlayers)) continue;
      const PlayerRecord& record = game.records[ship];
      // One row per controller of the ship: both of a shared ship's players.
      const int32_t slots[2] = {record.slot_a, record.slot_b};
      for (int32_t h = 0; h < 2; ++h) {
        // Equal slots mean one controller for the ship, so a second row would repeat the first.
        if (h == 1 && slots[1] == slots[0]) break;
        const int32_t slot = slots[h];
        if (slot < 0 || slot >= std::min<int32_t>(game.slot_count, kMaxPlayers)) continue;
        const int32_t user = game.slots[slot].user;
        if (uint32_t(user) >= uint32_t(kLobbyPlayers)) continue;
        const LobbyPlayer& player = g_lobby_state->players[user];
        // last_value counts from 0, hence the + 1. The score is the side's and repeats for each of
        // its players, while last_increment is the player's own.
        results::DrawTableRow(y, slot, int32_t(player.last_value) + 1, user, FormatGroupedNumber(side.score),
                              FormatGroupedNumber(player.last_increment), true);
        // Only a drawn row moves y, so a skipped slot leaves no gap in the table.
        y += kTableRowPitch;
      }
    }
  }
}

// Returns the first slot held by the user, or -1 when none of the slots in use matches.
int32_t FindPlayerIndexOfUser(int32_t user) {
  const GameObject& game = *g_game_object;
  const int32_t n = std::min<int32_t>(game.slot_count, kMaxPlayers);
  for (int32_t i = 0; i < n; ++i)
    if (game.slots[i].user == user) return i;
  return -1;
}

int32_t CompareSeriesStandings(const be<int32_t>* a, const be<int32_t>* b) {
  const int32_t ia = *a, ib = *b;
  // The mask keeps the lookup within players 0 to 3; the final tie-break compares the unmasked
  // numbers.
  const LobbyPlayer& pa = g_lobby_state->players[ia & 3];
  const LobbyPlayer& pb = g_lobby_state->players[ib & 3];
  // Joined players come first whatever their totals: with player 0 joined on 300, player 1 not
  // joined on 900 and player 2 joined on 500, the order is 2, 0, 1.
  if ((pa.joined != 0) != (pb.joined != 0)) return pa.joined ? -1 : 1;
  if (pa.series_total != pb.series_total) return pa.series_total > pb.series_total ? -1 : 1;
  // Equal totals fall back to the lower index, so the order does not depend on the sort being
  // stable.
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// The handlers whose addresses Open hands to the menu system are all in this list.
VOS_GUEST_FUNCTION(LeaderboardScreen::Open);
VOS_GUEST_FUNCTION(LeaderboardScreen::OnBack);
VOS_GUEST_FUNCTION(LeaderboardScreen::FillFooter);
VOS_GUEST_FUNCTION(LeaderboardScreen::Update);
VOS_GUEST_FUNCTION(LeaderboardScreen::Draw);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawOnlinePage);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawSidesPage);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawSideRanking);
VOS_GUEST_FUNCTION(FindPlayerIndexOfUser);
VOS_GUEST_FUNCTION(CompareSeriesStandings);
VOS_GUEST_FUNCTION(OpenLeaderboardAfterPrompt);

}  // namespace ozu
