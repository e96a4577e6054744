// The results pages' building blocks: header and body bands, the score bands, the score lists, the table rows,
// the series standings and the whole page of a one-side set-up game.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "draw/grouped_number.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "front_end/lobby_screen.h"
#include "front_end/player_colours.h"
#include "front_end/results_internal.h"
#include "front_end/results_layout.h"
#include "front_end/results_screen.h"
#include "state/game_object.h"
#include "state/high_scores.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/curved_rows.h"
#include "ui/menu_system.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace results_layout;

namespace results {

VOS_GUEST_TEXT(kPlainFormat, "%s");
VOS_GUEST_TEXT(kVacantText, "---");
VOS_GUEST_TEXT(kRankCaption, "#");
VOS_GUEST_TEXT(kRankFormat, "%d");
VOS_GUEST_TEXT(kMarkFormat, "%c");
// Names of fixed-size fields, which a full name leaves without a terminator.
VOS_GUEST_TEXT(kTableNameFormat, "%.72s");
VOS_GUEST_TEXT(kRowNameFormat, "%.16s");

// Points into the current style's table without a copy, so the entry must be a valid index there.
const ColourRecord* Colour(int entry) { return &g_ui_style->colours[entry]; }

// Draws at one scale in both directions. Callers that don't fit the text mostly pass a max_width
// of 0.
void Text(StringPlacement placement, bool fit, float x, float y, float scale, float max_width,
          const ColourRecord* colour, const char* format, vos::crt::ValueArgs args) {
  DrawScreenString(placement, fit, x, y, scale, scale, max_width, colour, format, args);
}

// Draws a name starting at name_x and a number ending at number_right. A null format means the
// text is itself drawn as the format, without arguments, so it must hold no percent sign; vacant
// rows use this. With a name format, the name is a field of name_bytes and is fitted into the room
// beside the number.
void DrawListRow(float name_x, float number_right, float span, float y, const ColourRecord* colour, const char* name,
                 uint32_t name_bytes, const char* name_format, const char* number, const char* number_format) {
  const float number_width = MeasureString(number) * kListTextScale;
  // The name gets what the number and the gap leave, but at least 1, so the width never reaches
  // zero or below. With a span of 200, a number and gap of 150 together leave 50, and 210 together
  // give 1.
  const float room = std::max(1.0f, span - (number_width + kListGap));
  // A name field may fill its bytes without an end: measure what the format shows.
  char shown[kHighScoreNameBytes + 1];
  // Capped by both the field's size and the local buffer's, which has one byte more for the
  // terminator. Without a name format the length is 0 and the name is measured directly as a
  // terminated string.
  const size_t length = name_format ? strnlen(name, std::min<size_t>(name_bytes, kHighScoreNameBytes)) : 0;
  std::memcpy(shown, name, length);
  shown[length] = 0;
  const float name_width =
      name_format ? std::min(MeasureString(shown) * kListTextScale, room) : MeasureString(name) * kListTextScale;
  const float name_middle = TextMiddleX(StringPlacement::kStart, name_x, name_width);
  const float number_middle = TextMiddleX(StringPlacement::kEnd, number_right, number_width);
  // The row is built from the height of its middle and the horizontal middles of both texts. Each
  // text then asks for its own top, as the two may sit at different heights.
  const ShownRow row(y + kListTextScale * 0.5f, {name_middle, number_middle});
  const float name_y = row.TopAt(name_middle, kListTextScale), number_y = row.TopAt(number_middle, kListTextScale);
  if (name_format)
    Text(StringPlacement::kStart, true, name_x, name_y, kListTextScale, room, colour, name_format, {Guest(name)});
  else
    Text(StringPlacement::kStart, false, name_x, name_y, kListTextScale, 0.0f, colour, name, {});
  if (number_format)
    Text(StringPlacement::kEnd, false, number_right, number_y, kListTextScale, 0.0f, colour, number_format,
         {Guest(number)});
  else
    Text(StringPlacement::kEnd, false, number_right, number_y, kListTextScale, 0.0f, colour, number, {});
}

// Draws kResultsRows rows of the table's history part, the first one at top and each next one a
// pitch lower.
void DrawScoreList(const HighScoreTable& table, float top, float name_x, float score_right, float span) {
  const HighScoreEntry& latest = table.entries[kHighScoreLatest];
  for (int32_t i = 0; i < kResultsRows; ++i) {
    const HighScoreEntry& e = table.entries[kHighScoreHistoryFirst + i];
    const float y = float(std::fma(double(i), double(kListRowPitch), double(top)));
    // Only the first row can turn to the accent colour, and only when it is the latest game:
    // score, value and name must all match. A first row with the same score and name but another
    // value stays plain.
    int entry = kUiTextColour;
    if (i == 0 && latest.score > 0 && e.score == latest.score && e.value == latest.value &&
        std::strncmp(e.name, latest.name, kHighScoreNameBytes) == 0)
      entry = kUiAccentColour;
    // The history holds only games above 0: a row still as the reset left it (its name, no score) is vacant too.
    const bool as_reset = e.score <= 0 && std::strncmp(e.name, kDefaultNameFormat.host(), kHighScoreNameBytes) == 0;
    // Both kinds of vacant row show dashes for name and number in the highlight colour. A row
    // without a score but with some other name is still drawn as an entry.
    if (e.name[0] == 0 || as_reset) {
      DrawListRow(name_x, score_right, span, y, Colour(kUiHighlightColour), kVacantText.host(), 0, nullptr,
                  kVacantText.host(), nullptr);
      continue;
    }
    DrawListRow(name_x, score_right, span, y, Colour(entry), e.name, kHighScoreNameBytes, kTableNameFormat.host(),
                FormatGroupedNumber(e.score), kPlainFormat.host());
  }
}

// Draws place, controller mark, name and two numbers. The slot leads to the ship, which gives mark
// and colour, while the user gives the name. The slot must be a valid index; DrawStandings passes
// one it has found.
void DrawTableRow(float y, int32_t slot, int32_t place, int32_t user, const char* first_number,
                  const char* second_number, bool fit_name) {
  const GameObject& game = *g_game_object;
  // The controller mark: a player's own glyph, or the half of the pair glyph for the role of a shared ship.
  int32_t mark = 12 + (user & 3);
  int32_t colour_player = 0;
  const int32_t ship = game.slots[slot].record;
  // The unsigned comparison rejects negative and too large ships in one test, since -1 becomes
  // 4294967295. Such a slot keeps the mark of its user and colour 0.
  if (uint32_t(ship) < uint32_t(kMaxPlayers)) {
    const PlayerRecord& record = game.records[ship];
    const int32_t n = record.voice_index & 3;
    const bool first = record.slot_a == slot, second = record.slot_b == slot;
    // The two are equal when the slot fills both roles or neither, and the player's own glyph is
    // used. For n = 1 the mark is 13 then, 24 for slot_a alone and 23 for slot_b alone.
    mark = first == second ? 12 + n : first ? 22 + 2 * n : 21 + 2 * n;
    colour_player = record.group_plus_one;
  }
  ColourRecord colour;
  GetPlayerColour(&colour, colour_player);
  const char* name = OnlineServices::GetPlayerRecord(user)->display_name;
  char mark_text[2] = {char(mark), 0}, name_text[kPlayerNameBytes + 1];
  // The copy is cut to kPlayerNameBytes and ended by hand, so measuring stops within the buffer.
  const size_t length = strnlen(name, kPlayerNameBytes);
  std::memcpy(name_text, name, length);
  name_text[length] = 0;
  const float name_width = MeasureString(name_text) * kTableTextScale;
  // The cap applies only to a fitted name, so that the middle below belongs to the width in use.
  const float shown_name_width = fit_name ? std::min(name_width, kNameColumnWidth) : name_width;
  // The order is rank, mark, name, first number, second number, and the indexes given to top()
  // below follow it. The rank is centred on its column, so that x is already its middle; the
  // others are worked out from a left or right edge.
  const float middles[] = {
      kRankColumnX, TextMiddleX(StringPlacement::kStart, kMarkColumnX, MeasureString(mark_text) * kTableTextScale),
      TextMiddleX(StringPlacement::kStart, kNameColumnX, shown_name_width),
      TextMiddleX(StringPlacement::kEnd, kLastColumnRight, MeasureString(first_number) * kTableTextScale),
      TextMiddleX(StringPlacement::kEnd, kTotalColumnRight, MeasureString(second_number) * kTableTextScale)};
  const ShownRow line(y + kTableTextScale * 0.5f, middles, std::size(middles));
  auto top = [&](int cell) { return line.TopAt(middles[cell], kTableTextScale); };
  Text(StringPlacement::kCentre, false, kRankColumnX, top(0), kTableTextScale, 0.0f, &colour, kRankFormat.host(),
       {place});
  Text(StringPlacement::kStart, false, kMarkColumnX, top(1), kTableTextScale, 0.0f, &colour, kMarkFormat.host(),
       {mark});
  Text(StringPlacement::kStart, fit_name, kNameColumnX, top(2), kTableTextScale, kNameColumnWidth, &colour,
       kPlainFormat.host(), {Guest(name)});
  Text(StringPlacement::kEnd, false, kLastColumnRight, top(3), kTableTextScale, 0.0f, &colour, kPlainFormat.host(),
       {Guest(first_number)});
  Text(StringPlacement::kEnd, false, kTotalColumnRight, top(4), kTableTextScale, 0.0f, &colour, kPlainFormat.host(),
       {Guest(second_number)});
}

// The name caption starts at the mark column and covers mark and name together, so there are four
// cells here against five in a row. The rank caption is a fixed text; the others come from the
// string table.
void DrawTableCaptions(float top, int32_t first_caption, int32_t second_caption) {
  constexpr int32_t kNameCaption = 107;
  const ColourRecord* caption = Colour(kUiAccentColour);
  const char* texts[] = {StringTable::Get(kNameCaption), StringTable::Get(first_caption),
                         StringTable::Get(second_caption)};
  // Captions are drawn fitted, so their widths are capped here the same way before the middles are
  // taken.
  auto fitted = [](const char* text, float max_width) {
    return std::min(MeasureString(text) * kTableTextScale, max_width);
  };
  // Cell 0 is the rank caption, so cell n shows texts[n - 1].
  const float middles[] = {
      kRankColumnX, TextMiddleX(StringPlacement::kStart, kMarkColumnX, fitted(texts[0], kNameCaptionWidth)),
      TextMiddleX(StringPlacement::kEnd, kLastColumnRight, fitted(texts[1], kNumberCaptionWidth)),
      TextMiddleX(StringPlacement::kEnd, kTotalColumnRight, fitted(texts[2], kNumberCaptionWidth))};
  const ShownRow line(top + kTableTextScale * 0.5f, middles, std::size(middles));
  auto y = [&](int cell) { return line.TopAt(middles[cell], kTableTextScale); };
  Text(StringPlacement::kCentre, false, kRankColumnX, y(0), kTableTextScale, 0.0f, caption, kRankCaption.host(), {});
  Text(StringPlacement::kStart, true, kMarkColumnX, y(1), kTableTextScale, kNameCaptionWidth, caption,
       kPlainFormat.host(), {Guest(texts[0])});
  Text(StringPlacement::kEnd, true, kLastColumnRight, y(2), kTableTextScale, kNumberCaptionWidth, caption,
       kPlainFormat.host(), {Guest(texts[1])});
  Text(StringPlacement::kEnd, true, kTotalColumnRight, y(3), kTableTextScale, kNumberCaptionWidth, caption,
       kPlainFormat.host(), {Guest(texts[2])});
}

}  // namespace results

namespace {

constexpr int32_t kLastScoreHeading = 101;
constexpr int32_t kRecentHeading = 102;
constexpr int32_t kBestScoreHeading = 104;
constexpr int32_t kLastCaption = 109;
constexpr int32_t kTotalCaption = 110;

// Draws three panels side by side at one height: 0 to a, b to c and d to kBandEdgeE. The outermost
// edges are shared by headers and bodies, which differ in the four inner edges.
void DrawBand(float top, float bottom, float a, float b, float c, float d, int entry) {
  const ColourRecord* colour = results::Colour(entry);
  PanelDrawer::DrawPanel(0.0f, top, a, bottom, colour, 0);
  PanelDrawer::DrawPanel(b, top, c, bottom, colour, 0);
  PanelDrawer::DrawPanel(d, top, kBandEdgeE, bottom, colour, 0);
}

// The body is drawn before the score so that the number lies on top of it. The text sits at a
// fixed distance from the top, so another height doesn't centre it anew.
float DrawScoreBand(float top, int64_t score, float height) {
  const float advance = LeaderboardScreen::DrawSectionBody(top, height);
  results::Text(StringPlacement::kCentre, false, kScreenMidX, top + kScoreBandTextY, kScoreBandScale, 0.0f,
                results::Colour(kUiTextColour), results::kPlainFormat.host(),
                {results::Guest(FormatGroupedNumber(score))});
  return advance;
}

}  // namespace

// Returns the distance to the next section, which the caller adds to its y; it is the same for
// every title.
float LeaderboardScreen::DrawSectionHeader(float top, const char* title) {
  DrawBand(top, top + kHeaderHeight, kHeaderEdgeA, kHeaderEdgeB, kHeaderEdgeC, kHeaderEdgeD, results::kHeaderColour);
  results::Text(StringPlacement::kCentre, true, kHeaderTitleX, top + kHeaderTitleY, kHeaderTitleScale,
                kHeaderTitleWidth, results::Colour(kUiAccentColour), results::kPlainFormat.host(),
                {results::Guest(title)});
  return kHeaderAdvance;
}

// Returns the given height plus the gap, so the next section starts clear of this one.
float LeaderboardScreen::DrawSectionBody(float top, float height) {
  DrawBand(top, top + height, kBodyEdgeA, kBodyEdgeB, kBodyEdgeC, kBodyEdgeD, kUiPanelColour);
  return height + kSectionGap;
}

// Draws exactly as the best score's band does; the heading above tells the two apart.
float LeaderboardScreen::DrawLastScoreBand(float top, int64_t score, float height) {
  return DrawScoreBand(top, score, height);
}

float LeaderboardScreen::DrawBestScoreBand(float top, int64_t score, float height) {
  return DrawScoreBand(top, score, height);
}

// Ranks the lobby's players by their series and draws a row for each one who has joined and holds
// a slot in the game.
void LeaderboardScreen::DrawStandings(vos::PPCContext&, float top) {
  // The elements are big-endian because the comparison takes pointers to such values. Players that
  // compare equal may come out in any order, as qsort isn't stable.
  be<int32_t> order[kLobbyPlayers] = {0, 1, 2, 3};
  std::qsort(order, kLobbyPlayers, sizeof(order[0]), [](const void* a, const void* b) {
    return CompareSeriesStandings(static_cast<const be<int32_t>*>(a), static_cast<const be<int32_t>*>(b));
  });
  results::DrawTableCaptions(top, kLastCaption, kTotalCaption);

  const GameObject& game = *g_game_object;
  // Capped so that the slot search looks at no more than kMaxPlayers slots.
  const int32_t participants = std::min<int32_t>(game.slot_count, kMaxPlayers);
  float y = top + kTableRowPitch;
  int32_t rank = 1;
  int32_t previous = 0;
  for (int32_t k = 0; k < kLobbyPlayers; ++k) {
    const int32_t p = order[k];
    int32_t slot = -1;
    for (int32_t i = 0; i < participants; ++i)
      if (game.slots[i].user == p) {
        slot = i;
        break;
      }
    const LobbyPlayer& player = g_lobby_state->players[p];
    // Skipped before rank and y change, so a player left out makes no empty row.
    if (!player.joined || slot < 0) continue;
    // Equal totals share a rank, and the next lower one takes its position in the sorted order:
    // 900, 700, 700, 400 give 1, 2, 2, 4. Starting from a previous total of 0 keeps rank 1 for
    // leaders without points.
    if (player.series_total != previous) {
      rank = k + 1;
      previous = player.series_total;
    }
    // Both formatted texts are in use at once, so the second result must not overwrite the first.
    results::DrawTableRow(y, slot, rank, p, FormatGroupedNumber(player.last_increment),
                          FormatGroupedNumber(player.series_total), false);
    y += kTableRowPitch;
  }
}

// Stacks three sections downwards, each call returning how far to move: the last score, the recent
// games and the best score.
void LeaderboardScreen::DrawLobbyScoresPage(vos::PPCContext&) {
  const GameObject& game = *g_game_object;
  const int32_t mode = game.rules.mode;
  // Modes 0 to 7 have their own table: mode 3 reads base + 3. Any other value, such as 9 or -1,
  // falls back to the base table through the unsigned comparison.
  const HighScoreTable& table = game.high_scores[kMultiPlayerTableBase + (uint32_t(mode) < 8u ? mode : 0)];
  float y = kPageTop;
  y += DrawSectionHeader(y, StringTable::Get(kLastScoreHeading));
  y += DrawLastScoreBand(y, table.entries[kHighScoreLatest].score, kScoreBandHeight);
  y += DrawSectionHeader(y, StringTable::Get(kRecentHeading));
  const float body_top = y;
  // The body stretches to leave kLastBandReserve above layout_y for the best score. With layout_y
  // 300, y 120 and a reserve of 80, it is 100 high and the next header starts at 220 plus the gap.
  float y3 = y + DrawSectionBody(y, g_menu_state->layout_y - (y + kLastBandReserve));
  // Drawn after the body so that the rows lie on its panels, starting one gap below its top. The
  // number of rows doesn't change the body's height.
  results::DrawScoreList(table, body_top + kSectionGap, kListNameX, kListScoreRight, kListSpan);
  y3 += DrawSectionHeader(y3, StringTable::Get(kBestScoreHeading));
  DrawBestScoreBand(y3, table.entries[kHighScoreBest].score, kScoreBandHeight);
}

VOS_GUEST_FUNCTION(LeaderboardScreen::DrawSectionHeader);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawSectionBody);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawLastScoreBand);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawBestScoreBand);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawStandings);
VOS_GUEST_FUNCTION(LeaderboardScreen::DrawLobbyScoresPage);

}  // namespace ozu
