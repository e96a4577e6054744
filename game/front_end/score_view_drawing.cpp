// What the score view draws every frame from its state: the frame and title, the scroll indicator, and one of four
// pages (offline, loading, failed, rows); and the legend bar's pairs.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/grouped_number.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "front_end/front_end.h"
#include "front_end/score_view.h"
#include "front_end/score_view_layout.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/curved_rows.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace score_view_layout;

VOS_GUEST_TEXT(kScoreTitleFormat, "%s - %s");  // board name, view name
VOS_GUEST_TEXT(kScoreTextFormat, "%s");        // one text argument
VOS_GUEST_TEXT(kScoreRankFormat, "%s");        // a grouped rank
VOS_GUEST_TEXT(kScoreVacantText, "---");       // the score of an unranked row
VOS_GUEST_TEXT(kScoreLoadingMarker, "*");
VOS_GUEST_TEXT(kScoreDefaultText, "?");        // a board or view without a name
VOS_GUEST_TEXT(kScorePageSymbol, "(X)");
VOS_GUEST_TEXT(kScoreCardSymbol, "(A)");
VOS_GUEST_TEXT(kScoreLastSymbol, "(RB)+(X)");
VOS_GUEST_TEXT(kScoreMoveSymbol, "(STICK)");

namespace {

constexpr int kThumbColour = 7;
constexpr int kOwnRowColour = kUiAccentColour;

// String table ids, indexed by board number here and by page number below. The bounds 6 and 3 are
// repeated in BoardName and ViewName, so a longer array needs its test changed too.
constexpr int32_t kBoardNames[6] = {61, 59, 60, 63, 62, 64};
constexpr int32_t kViewNames[3] = {41, 42, 43};
constexpr int32_t kOfflineText = 124;
constexpr int32_t kLoadingText = 125;
constexpr int32_t kFailedText = 126;
constexpr int32_t kPageCaption = 49;
constexpr int32_t kCardCaption = 44;
constexpr int32_t kLastCaption = 50;
constexpr int32_t kMoveCaption = 46;

// Returns the entry itself, not a copy, so callers can take its address for a draw call. The index
// is not checked.
const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

// Alpha is scaled with the three colours, so a factor of 0.5 also halves the opacity value.
UiColour Scaled(const UiColour& c, float k) { return {c.red * k, c.green * k, c.blue * k, c.alpha * k}; }

uint32_t Guest(const char* host) { return vos::HostToGuest(host); }

// A board number outside 0..5 gives the default text rather than reading past the array.
const char* BoardName(int32_t board) {
  return board >= 0 && board < 6 ? StringTable::Get(kBoardNames[board]) : kScoreDefaultText.host();
}

const char* ViewName(int32_t page) {
  return page >= 0 && page < 3 ? StringTable::Get(kViewNames[page]) : kScoreDefaultText.host();
}

// The pitch makes ten rows end exactly at the legend. With legend_top 343 it is (343 - 48 + 5) *
// 0.1 = 30, so row 9 starts at 48 + 270 = 318 and its panel ends at 318 + 30 - 5 = 343.
void EmptyRow(float legend_top, int32_t i) {
  const float pitch = RowPitch(legend_top);
  const float top = kContentTop + float(i) * pitch;
  PanelDrawer::DrawPanel(kRowLeft, top, kRowRight, top + pitch - kRowInset, &Palette(kUiDisabledPanelColour), 0);
}

// A localized message over ten empty rows. The text is an argument, never a format: it comes from a data file.
void DrawMessagePage(float legend_top, int32_t string_id, float y) {
  vos::crt::ValueArgs args{Guest(StringTable::Get(string_id))};
  DrawScreenString(StringPlacement::kCentre, true, kCentreX, y, kTextScale, kTextScale, kTextMaxWidth,
                   &Palette(kUiTextColour), kScoreTextFormat.host(), args);
  for (int32_t i = 0; i < kScorePageRows; ++i) EmptyRow(legend_top, i);
}

// The phase moves by a fixed step for each call, not by elapsed time, so the speed of the sway
// follows the frame rate. It lives in a global and carries on from its last value.
void DrawLoadingPage(float legend_top) {
  *g_score_loading_phase = *g_score_loading_phase + kLoadingPhaseStep;
  const float pitch = RowPitch(legend_top);
  vos::crt::ValueArgs args{Guest(StringTable::Get(kLoadingText))};
  DrawScreenString(StringPlacement::kCentre, true, kCentreX, kMessageBaseY, kTextScale, kTextScale, kTextMaxWidth,
                   &Palette(kUiTextColour), kScoreTextFormat.host(), args);
  const float phase = *g_score_loading_phase;
  for (int32_t i = 0; i < kScorePageRows; ++i) {
    EmptyRow(legend_top, i);
    // The loading message sits in row 0, as kMessageBaseY is that row's top plus the inset, so
    // this row gets no marker.
    if (i == 0) continue;
    const float top = kContentTop + float(i) * pitch;
    // Neighbouring rows are 0.5 radians apart, which makes the markers form a moving wave between
    // x 200 and 440. For row 1 at phase 0.1, x is 320 + 120 * sin(0.6), about 388.
    const float x = kCentreX + kSwayAmplitude * float(std::sin(double(kMarkerPhaseStep * float(i) + phase)));
    vos::crt::ValueArgs none{};
    DrawScreenString(StringPlacement::kCentre, false, x, top + kRowInset, kTextScale, kTextScale, 0.0f,
                     &Palette(kUiTextColour), kScoreLoadingMarker.host(), none);
  }
}

void DrawRowsPage(float legend_top) {
  const float pitch = RowPitch(legend_top);
  const uint64_t own_id = OnlineServices::GetPlayerRecord(GameFlow::GetMenuUser())->player_id;
  // Bounds both loops: a negative count draws ten empty rows, and one above kScorePageRows draws
  // no more than a page. The cursor needs no clamp, since a value outside the count just matches
  // no row.
  const int32_t count = std::clamp<int32_t>(*g_score_visible_rows, 0, kScorePageRows);
  const int32_t cursor = *g_score_cursor;
  for (int32_t i = 0; i < count; ++i) {
    const float top = kContentTop + float(i) * pitch;
    const bool selected = i == cursor;
    const bool even = (i & 1) == 0;
    // Even rows get half the panel colour and odd rows the full one, which stripes the list.
    // Selection overrides the stripe.
    const UiColour panel = selected ? Palette(kUiSelectedColour)
                                    : Scaled(Palette(kUiPanelColour), even ? kIndicatorDim : 1.0f);
    PanelDrawer::DrawPanel(kRowLeft, top, kRowRight, top + pitch - kRowInset, &panel, 0);
    // The second panel lies 3 units inside the first on all four sides. Its bottom inset is
    // kRowInset + 3 because the row panel itself stops kRowInset short of the pitch.
    if (selected)
      PanelDrawer::DrawPanel(kSelectionLeft, top + kSelectionTopInset, kSelectionRight,
                             top + pitch - kSelectionBottomInset, &Palette(kUiSelectedColour), kPanelNoFill);
    const LeaderboardRow& row = (*g_score_rows)[size_t(i)];
    ScoreViewScreen::DrawRow(0.0f, top + kRowInset, selected, &row, even, row.player_id == own_id);
  }
  for (int32_t i = count; i < kScorePageRows; ++i) EmptyRow(legend_top, i);
}

}  // namespace

// Everything hangs between kContentTop and the legend's top, which is read once so that panels,
// indicator and rows agree within a frame.
void ScoreViewScreen::Draw(vos::PPCContext&) {
  const float legend_top = g_menu_state->layout_y;
  PanelDrawer::DrawStyledPanel(kBannerTop, kBannerBottom);
  PanelDrawer::DrawPanel(0.0f, kContentTop, kLeftPanelRight, legend_top, &Palette(kUiPanelColour), kPanelNoLeft);
  PanelDrawer::DrawPanel(kRightPanelLeft, kContentTop, kRightEdge, legend_top, &Palette(kUiPanelColour),
                         kPanelNoRight);

  // The order of the arguments must match kScoreTitleFormat: board first, then view.
  vos::crt::ValueArgs title{Guest(BoardName(*g_score_board)), Guest(ViewName(*g_score_page))};
  DrawScreenString(StringPlacement::kCentre, true, kCentreX, kTitleY, kTitleScaleX, kTextScale, kTextMaxWidth,
                   &Palette(kUiTextColour), kScoreTitleFormat.host(), title);

  const UiColour thumb = Scaled(Palette(kThumbColour), 0.5f);
  const UiColour track = Scaled(Palette(kUiPanelColour), 0.5f);
  const UiColour whole = Scaled(Palette(kUiPanelColour), kIndicatorDim);
  PanelDrawer::DrawAccentLines(kIndicatorX, kContentTop, legend_top, float(int32_t(*g_score_first_rank)),
                               float(int32_t(*g_score_total_rows)), kTextScale, &thumb, &track, &whole);

  // The order of the tests decides which state wins. Offline hides a running read, and a running
  // or pending read hides an earlier failure. Other values of g_score_no_rows reach the rows page,
  // which shows empty panels when the count is zero. The message goes in the fifth row: with a
  // pitch of 30, y is 53 + 30 * 4 = 173, the inset below that row's top at 168.
  if (!OnlineServices::IsMenuUserOnline())
    DrawMessagePage(legend_top, kOfflineText, kMessageBaseY + RowPitch(legend_top) * kMessageRowFactor);
  else if (*g_score_read_in_flight || *g_score_refresh_pending)
    DrawLoadingPage(legend_top);
  else if (*g_score_no_rows == kScoreReadFailed)
    DrawMessagePage(legend_top, kFailedText, kMessageBaseY + RowPitch(legend_top) * kMessageRowFactor);
  else
    DrawRowsPage(legend_top);
}

// The y given is the top of the text, not of the panel; DrawRowsPage adds the inset. One colour
// serves rank, name and score, chosen in the order selected, own, plain, so the player's own row
// loses its accent while the cursor is on it.
void ScoreViewScreen::DrawRow(float x, float y, uint8_t selected, const LeaderboardRow* row, uint8_t even,
                              uint8_t own) {
  UiColour colour;
  if (selected) {
    // The factor swings around 1: a cosine of 1 gives 1.5 * 0.5 + 0.5 = 1.25, and a cosine of -1
    // gives 0.5 * 0.5 + 0.5 = 0.75.
    const float k = (1.0f + kPulseAmplitude * float(std::cos(double(float(g_menu_state->highlight_timer))))) * 0.5f +
                    kPulseBase;
    colour = Scaled(Palette(kUiTextColour), k);
  } else if (own) {
    colour = Palette(kOwnRowColour);
  } else {
    colour = Scaled(Palette(kUiTextColour), even ? kEvenRowTextFactor : 1.0f);
  }
  // The rank and the score at the panel's ends, the name between: placed to show on one line of the curved screen.
  const int32_t rank = row->rank;
  // A rank of zero or less marks an unranked row: it shows no rank, and dashes in place of the
  // score. rank_text is still read after the second call, so both formatted strings must stay
  // valid together.
  const char* rank_text = rank > 0 ? FormatGroupedNumber(rank) : nullptr;
  const char* score_text = rank > 0 ? FormatGroupedNumber(row->score) : kScoreVacantText.host();
  // MeasureString takes a terminated string, so the name is measured from a copy with room for one
  // more byte. strnlen stops at the array's end when the name fills it.
  char name_text[sizeof(row->name) + 1];
  const size_t length = strnlen(row->name, sizeof(row->name));
  std::memcpy(name_text, row->name, length);
  name_text[length] = 0;
  const float rank_x = x + kRankOffsetX, name_x = x + kNameOffsetX, score_right = x + kScoreOffsetX;
  // The measured width is capped at the limit also passed to the draw call, so the middle fits a
  // name that reaches that limit.
  const float name_middle =
      TextMiddleX(StringPlacement::kStart, name_x, std::min(MeasureString(name_text) * kTextScale, kNameMaxWidth));
  const float score_middle = TextMiddleX(StringPlacement::kEnd, score_right, MeasureString(score_text) * kTextScale);
  // Built from the vertical middle of the text, half its scale below y, and the middles of name
  // and score. TopAt then gives the top to use at a particular x.
  const ShownRow line(y + kTextScale * 0.5f, {name_middle, score_middle});
  if (rank_text) {
    vos::crt::ValueArgs args{Guest(rank_text)};
    // The rank is drawn at scale 10 against 12 for the rest; the offset of 1 is half the
    // difference and centres it on the line.
    DrawScreenString(StringPlacement::kCentre, false, rank_x, line.TopAt(rank_x, kTextScale) + kRankOffsetY, kRankScale,
                     kRankScale, 0.0f, &colour, kScoreRankFormat.host(), args);
  }
  vos::crt::ValueArgs name{Guest(row->name)};
  DrawScreenString(StringPlacement::kStart, true, name_x, line.TopAt(name_middle, kTextScale), kTextScale, kTextScale,
                   kNameMaxWidth, &colour, kScoreTextFormat.host(), name);
  const float score_y = line.TopAt(score_middle, kTextScale);
  if (rank > 0) {
    vos::crt::ValueArgs score{Guest(score_text)};
    DrawScreenString(StringPlacement::kEnd, false, score_right, score_y, kTextScale, kTextScale, 0.0f, &colour,
                     kScoreTextFormat.host(), score);
  } else {
    // Here the text itself is the format, which works with no arguments because it holds no
    // percent sign.
    vos::crt::ValueArgs none{};
    DrawScreenString(StringPlacement::kEnd, false, score_right, score_y, kTextScale, kTextScale, 0.0f, &colour,
                     kScoreVacantText.host(), none);
  }
}

void ScoreViewScreen::BuildLegend(TextBlock* block) {
  // Matches the tests in Draw that lead to the offline and loading pages. After a failed read the
  // pairs stay bright.
  const bool available =
      !*g_score_read_in_flight && !*g_score_refresh_pending && OnlineServices::IsMenuUserOnline();
  const UiColour* symbol = &Palette(available ? kUiAccentColour : kUiHighlightColour);
  const UiColour* caption = &Palette(available ? kUiTextColour : kUiHighlightColour);
  const struct {
    const vos::GuestText& glyph;
    int32_t caption;
    bool dims;
  } pairs[] = {{kScorePageSymbol, kPageCaption, true},
               {kScoreCardSymbol, kCardCaption, true},
               {kScoreLastSymbol, kLastCaption, true},
               {kScoreMoveSymbol, kMoveCaption, false}};
  bool first = true;
  for (const auto& pair : pairs) {
    vos::crt::ValueArgs none{};
    // The spacing is set only if a line came back; the caption is added either way. The first pair
    // has no gap before it, so the legend starts at its edge.
    if (TextLine* line = TextBlock::AddFormattedLineWith(block, pair.dims ? symbol : &Palette(kUiAccentColour),
                                                         pair.glyph.host(), none)) {
      line->space_before = first ? 0.0f : kLegendPairGap;
      line->space_after = kLegendGlyphGap;
    }
    TextBlock::AddStringLine(block, pair.dims ? caption : &Palette(kUiTextColour), pair.caption);
    first = false;
  }
}

VOS_GUEST_FUNCTION(ScoreViewScreen::Draw);
VOS_GUEST_FUNCTION(ScoreViewScreen::DrawRow);
VOS_GUEST_FUNCTION(ScoreViewScreen::BuildLegend);

}  // namespace ozu
