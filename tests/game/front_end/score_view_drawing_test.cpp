// What the score view draws from its state: which page wins (offline, loading, failed, rows), the rows' colours
// (selection over the player's own row, dimmed even rows), the unranked row, the ten row panels whatever the count,
// and the legend's dimmed pairs.
// Palette entry k has red (k + 1) / 32 and green 1, so a stroke's red-to-green ratio names its entry and its green
// the factor the entry was scaled by.
#include <cmath>

#include "tests/game/front_end/front_end_fixture.h"
#include "vos/gpu/graphics_device.h"
#include "front_end/score_view.h"
#include "front_end/score_view_layout.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using namespace ozu::score_view_layout;

constexpr float kMinus = 0.5f;  // height of the '-' stroke in its glyph box

class ScoreViewDrawTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    FontTest::Glyph(40, '-', 0.5f, {{0, kMinus, 1, kMinus}});
    FontTest::Glyph(41, '1', 0.5f, {{0, 0.25f, 1, 0.25f}});
    VectorFont::BuildGlyphTables();
    for (int k = 0; k < kUiColourCount; ++k) g_ui_style->colours[k] = {float(k + 1) / 32.0f, 1.0f, 0.5f, 1.0f};
    SetString(124, "A");
    SetString(125, "AA");
    SetString(126, "AAA");
    flow().menu_user = 0;
    flow().fade_level = 1.0f;  // panels at full strength
    ScoreViewScreen::Open(0, 0, 0);
    ClearOnlineTasks();
    *g_score_read_in_flight = 0;
    *g_score_refresh_pending = 0;
    *g_score_no_rows = 0;
    *g_score_visible_rows = 0;
  }

  static float LegendTop() { return g_menu_state->layout_y; }
  static float RowTop(int i) { return kContentTop + float(i) * RowPitch(LegendTop()); }
  static float TextY(int i) { return RowTop(i) + kRowInset; }
  static LeaderboardRow& Row(int i) { return (*g_score_rows)[size_t(i)]; }
};

TEST_F(ScoreViewDrawTest, ThePageFollowsTheFlagsInOrder) {
  struct Case {
    int32_t signin;
    uint8_t in_flight, pending, failed, no_rows;
    int offline, loading, failed_text;  // 'A' strokes of strings 124, 125 and 126
  };
  // An empty board (no rows, not failed) is an empty rows page.
  for (const Case& c : {Case{kSignedInLocally, 1, 0, 0, 0, 1, 0, 0}, Case{kSignedInOnline, 1, 0, 1, 1, 0, 2, 0},
                        Case{kSignedInOnline, 0, 1, 1, 1, 0, 2, 0}, Case{kSignedInOnline, 0, 0, 1, 1, 0, 0, 3},
                        Case{kSignedInOnline, 0, 0, 0, 1, 0, 0, 0}, Case{kSignedInOnline, 0, 0, 0, 0, 0, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.signin << int(c.in_flight) << int(c.pending) << int(c.failed));
    (*g_online_players)[0].signin_state = c.signin;
    *g_score_read_in_flight = c.in_flight;
    *g_score_refresh_pending = c.pending;
    *g_score_no_rows = c.failed ? kScoreReadFailed : c.no_rows;
    const float phase = *g_score_loading_phase;
    DrawFrame();
    const float message_y = kMessageBaseY + RowPitch(LegendTop()) * kMessageRowFactor;
    const int at_message = Count(kUiTextColour, 0, 640, message_y, message_y + kTextScale);
    const int at_base = Count(kUiTextColour, 0, 640, kMessageBaseY, kMessageBaseY + kTextScale);
    EXPECT_EQ(at_message, c.offline + c.failed_text);
    EXPECT_EQ(at_base, c.loading);
    // Only a drawn loading page moves the wave on.
    EXPECT_FLOAT_EQ(*g_score_loading_phase - phase, c.loading ? kLoadingPhaseStep : 0.0f);
  }
}

TEST_F(ScoreViewDrawTest, RowsShowSelectionOwnRowAndUnrankedScores) {
  (*g_online_players)[0].signin_state = kSignedInOnline;
  const uint64_t own = (*g_online_players)[0].player_id;
  ASSERT_NE(own, 0u);
  *g_score_visible_rows = 4;
  for (int i = 0; i < 4; ++i) {
    Row(i) = LeaderboardRow{};
    Row(i).player_id = i == 1 || i == 2 ? own : uint64_t(500 + i);
    Row(i).rank = i == 1 ? 0 : 1;
    Row(i).score = 1;
    std::snprintf(Row(i).name, 16, "A");
  }
  g_menu_state->highlight_timer = 0.0f;  // the pulse at its peak: 1.25
  struct Case {
    int32_t cursor;
    std::array<std::pair<int, float>, 4> names;  // entry and factor of each row's name
  };
  for (const Case& c : {Case{2, {{{2, 0.8f}, {4, 1.0f}, {2, 1.25f}, {2, 1.0f}}}},
                        Case{-1, {{{2, 0.8f}, {4, 1.0f}, {4, 1.0f}, {2, 1.0f}}}}}) {
    SCOPED_TRACE(c.cursor);
    *g_score_cursor = c.cursor;
    DrawFrame();
    for (int i = 0; i < 4; ++i) {
      bool found = false;
      for (const Stroke& s : Strokes()) {
        if (s.x < kNameOffsetX || s.x > kNameOffsetX + kTextScale || s.y < TextY(i) || s.y > TextY(i) + kTextScale)
          continue;
        if (s.entry != kUiTextColour && s.entry != kUiAccentColour) continue;  // the row's panel and grid
        EXPECT_EQ(s.entry, c.names[size_t(i)].first) << "row " << i;
        EXPECT_NEAR(s.scale, c.names[size_t(i)].second, 1e-4) << "row " << i;
        found = true;
      }
      EXPECT_TRUE(found) << "row " << i;
    }
    // The inner panel of a selection (entry 1) only with the cursor on a row.
    EXPECT_EQ(Count(kUiSelectedColour, 0, 640, kContentTop, LegendTop()) > 0, c.cursor >= 0);
  }
  // An unranked row: no rank, the placeholder in place of the score.
  const int entry = kUiAccentColour;  // row 1 is the player's own
  EXPECT_EQ(Count(entry, kRankOffsetX - 8, kRankOffsetX + 8, TextY(1), TextY(1) + kTextScale), 0);
  EXPECT_EQ(Count(entry, kScoreOffsetX - 3 * kTextScale, kScoreOffsetX, TextY(1), TextY(1) + kTextScale), 3);
  EXPECT_EQ(Count(kUiTextColour, kRankOffsetX - 8, kRankOffsetX + 8, TextY(0), TextY(0) + kTextScale), 1);
}

TEST_F(ScoreViewDrawTest, TheRowsPageAlwaysShowsTenRowPanels) {
  // The rows the read returned, each with its name, then empty panels down to the tenth; a count past the ten
  // rows there are is cut at ten.
  (*g_online_players)[0].signin_state = kSignedInOnline;
  *g_score_cursor = -1;
  for (int i = 0; i < int(g_score_rows->size()); ++i) {
    Row(i) = LeaderboardRow{};
    Row(i).player_id = uint64_t(500 + i);
    Row(i).rank = i + 1;
    Row(i).score = 1;
    std::snprintf(Row(i).name, 16, "A");
  }
  for (int32_t visible : {0, 4, 9, 10, 12}) {
    SCOPED_TRACE(visible);
    *g_score_visible_rows = visible;
    DrawFrame();
    for (int i = 0; i < kScorePageRows; ++i) {
      const bool filled = i < visible;
      const float top = RowTop(i), bottom = RowTop(i + 1) - kRowInset;
      EXPECT_EQ(Count(kUiDisabledPanelColour, kRowLeft, kRowRight, top, bottom) > 0, !filled) << "row " << i;
      EXPECT_EQ(Count(kUiPanelColour, kRowLeft, kRowRight, top, bottom) > 0, filled) << "row " << i;
      EXPECT_EQ(Count(kUiTextColour, kNameOffsetX, kNameOffsetX + kTextScale, TextY(i), TextY(i) + kTextScale) > 0,
                filled)
          << "row " << i;
    }
  }
}

TEST_F(ScoreViewDrawTest, LegendDimsWhatCannotBeUsed) {
  struct Case {
    int32_t signin;
    uint8_t in_flight, pending;
    bool available;
  };
  for (const Case& c : {Case{kSignedInOnline, 0, 0, true}, Case{kSignedInOnline, 1, 0, false},
                        Case{kSignedInOnline, 0, 1, false}, Case{kSignedInLocally, 0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.signin << int(c.in_flight) << int(c.pending));
    (*g_online_players)[0].signin_state = c.signin;
    *g_score_read_in_flight = c.in_flight;
    *g_score_refresh_pending = c.pending;
    vos::GuestLocal<TextBlock> block(ctx);
    TextBlock::Reset(block.get());
    ScoreViewScreen::BuildLegend(block.get());
    ASSERT_EQ(int32_t(block->line_count), 8);
    for (int k = 0; k < 8; ++k) {
      const bool dims = k < 6 && !c.available;
      const int expected = dims ? kUiHighlightColour : k % 2 == 0 ? kUiAccentColour : kUiTextColour;
      EXPECT_FLOAT_EQ(block->lines[k].colour.red, float(expected + 1) / 32.0f) << "line " << k;
    }
  }
}

}  // namespace
