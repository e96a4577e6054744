// The friends' window of a mode panel read back as text: which board rows its six lines show after scrolling, the
// vacant lines past the board's end, the player's own row, and the score of a row with nothing or no rank.
// Digits, '-' and the names' 'N' get glyphs of their own whose one stroke sits at a height that names the character.
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "front_end/mode_panels.h"
#include "front_end/mode_select.h"
#include "front_end_fixture.h"
#include "online/leaderboard_cache.h"
#include "render/render_tunables.h"

namespace ozu::test {
namespace {

const std::string kCoded = "0123456789-N";

class ModePanelRowsTest : public FrontEndTest {
 protected:
  // Mode 0's panel, the grid's first: its status column and its window of six lines.
  static constexpr float kLayoutY = 324.0f;
  static constexpr float kColumnLeft = 12.0f + 104.0f, kColumnRight = 12.0f + 290.0f;
  static constexpr float kWindowTop = 48.0f + 6.0f;
  static constexpr float kTextScale = 6.0f;
  static float LinePitch() {
    const float box_height = (kLayoutY - 48.0f + 6.0f) / 3.0f - 6.0f;
    return (box_height - 2.0f * 6.0f) / float(kBoardRowsShown);
  }

  void SetUp() override {
    FrontEndTest::SetUp();
    CodeGlyphsAndColours(kCoded);
    PlayerSlots::Reset(0);
    GameFlow::SetMenuUser(0);
    LeaderboardCache::Reset(g_leaderboard_cache.get());
    g_leaderboard_cache->state = kCacheReady;
    g_menu_state->layout_y = kLayoutY;
    flow().fade_level = 1.0f;
    // A camera far away flattens the curved screen, so each line's texts keep its height.
    g_scaled_view_eye_z->value = 1.0e7f;
  }
  static LeaderboardBoard& Board() { return g_leaderboard_cache->boards[FindCurrentBoardIndex(0)]; }

  struct Line {
    std::string name, score;
    std::set<int> entries;  // palette entries of the line's coded strokes
  };
  // Draws the panel and reads its six lines: a coded stroke's line from its height, its side (name or score) from
  // the half of the column it lies in.
  std::vector<Line> DrawPanel(bool selected) {
    vos::GuestLocal<MenuItemRef> item(ctx);
    item->index = 0;
    item->label_id = kModeItemLabels[0];
    EmptyOverlay();
    MainMenu::Draw(ctx, item.get(), selected, 0);
    std::vector<Line> lines(static_cast<size_t>(kBoardRowsShown));
    std::vector<Vertex> v = Written(kOverlayCoreBatch);
    const float pitch = LinePitch();
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      float mx = 0.0f, my = 0.0f, y0 = 1e9f, y1 = -1e9f;
      for (size_t k = i; k < i + 4; ++k) {
        mx += v[k][0] / 4.0f, my += v[k][1] / 4.0f;
        y0 = std::min(y0, v[k][1]), y1 = std::max(y1, v[k][1]);
      }
      if (y1 - y0 > 4.0f || mx < kColumnLeft || mx > kColumnRight || my < kWindowTop) continue;
      const long line = long(std::floor((my - kWindowTop) / pitch));
      if (line >= kBoardRowsShown) continue;
      const float top = kWindowTop + float(line) * pitch;
      const long code = std::lround((my - top) / (kTextScale / 40.0f)) - 1;
      const int entry = int(std::lround(v[i][4] / v[i][5] * 32.0f)) - 1;
      // The panel's frame and grid are in its own colours, which no text takes.
      if (code < 0 || code >= long(kCoded.size()) || entry == kUiPanelColour || entry == kUiSelectedColour) continue;
      Line& l = lines[size_t(line)];
      (mx < (kColumnLeft + kColumnRight) * 0.5f ? l.name : l.score) += kCoded[size_t(code)];
      l.entries.insert(entry);
    }
    return lines;
  }
};

TEST_F(ModePanelRowsTest, TheWindowShowsItsRowsThePlayerAndVacantLinesPastTheEnd) {
  // Rows named N0.. with scores 900, 890...; rows past the count hold stale entries that must not show.
  for (int32_t r = 0; r < 12; ++r) {
    LeaderboardRow& row = Board().rows[r];
    row = LeaderboardRow{};
    row.rank = r + 1;
    row.score = 900 - 10 * r;
    std::snprintf(row.name, sizeof(row.name), "N%d", r);
  }
  struct Case {
    int32_t count, first, own;
    bool selected;
    std::vector<std::string> names;
    int own_line;      // the line in the accent colour, or -1
    int vacant_entry;  // the colour of the vacant lines
  };
  const Case cases[] = {
      {10, 3, 5, false, {"N3", "N4", "N5", "N6", "N7", "N8"}, 2, kUiHighlightColour},
      {10, 0, 8, true, {"N0", "N1", "N2", "N3", "N4", "N5"}, -1, 6},
      {3, 0, 1, false, {"N0", "N1", "N2", "---", "---", "---"}, 1, kUiHighlightColour},
      {3, 0, -1, true, {"N0", "N1", "N2", "---", "---", "---"}, -1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " rows from " << c.first << ", own " << c.own);
    Board().row_count = c.count;
    Board().first_row = c.first;
    Board().own_row = c.own;
    const std::vector<Line> lines = DrawPanel(c.selected);
    for (int32_t k = 0; k < kBoardRowsShown; ++k) {
      SCOPED_TRACE(k);
      const Line& l = lines[size_t(k)];
      EXPECT_EQ(l.name, c.names[size_t(k)]);
      const int32_t r = c.first + k;
      const bool vacant = r >= c.count;
      EXPECT_EQ(l.score, vacant ? "-" : std::to_string(900 - 10 * r));
      const int entry = vacant ? c.vacant_entry : k == c.own_line ? kUiAccentColour : kUiTextColour;
      EXPECT_EQ(l.entries, std::set<int>{entry});
    }
  }
}

TEST_F(ModePanelRowsTest, AScoreShowsWhenTheRowIsRankedOrHasPoints) {
  // A friend without a rank is dimmed; a score of nothing shows only for a ranked friend.
  struct Case {
    int32_t rank;
    int64_t score;
    std::string shown;
    int entry;
  };
  const Case cases[] = {{3, 0, "0", kUiTextColour},
                        {3, 250, "250", kUiTextColour},
                        {0, 40, "40", kUiHighlightColour},
                        {0, 0, "", kUiHighlightColour}};
  Board().row_count = int32_t(std::size(cases));
  Board().first_row = 0;
  Board().own_row = -1;
  for (size_t r = 0; r < std::size(cases); ++r) {
    LeaderboardRow& row = Board().rows[r];
    row = LeaderboardRow{};
    row.rank = cases[r].rank;
    row.score = cases[r].score;
    std::snprintf(row.name, sizeof(row.name), "N");
  }
  const std::vector<Line> lines = DrawPanel(false);
  for (size_t r = 0; r < std::size(cases); ++r) {
    SCOPED_TRACE(testing::Message() << "rank " << cases[r].rank << ", score " << cases[r].score);
    EXPECT_EQ(lines[r].name, "N");
    EXPECT_EQ(lines[r].score, cases[r].shown);
    EXPECT_EQ(lines[r].entries, std::set<int>{cases[r].entry});
  }
}

}  // namespace
}  // namespace ozu::test
