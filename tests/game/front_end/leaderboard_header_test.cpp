// The scores pages' section headers and the online page's column headings: the bands in the header colour of the
// palette, their titles in the accent colour, and the body bands under them in the panel colour.
#include <map>
#include <set>

#include "tests/game/front_end/front_end_fixture.h"
#include "front_end/results_layout.h"
#include "front_end/results_screen.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using namespace ozu::results_layout;

constexpr int kHeaderEntry = 10;

class LeaderboardHeaderTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    CodeGlyphsAndColours("T");
    flow().fade_level = 1.0f;
    EmptyLineBatches();
    OpenAll();
  }
  // The palette entries of the strokes whose middles lie in the rows from y0 to y1, and how many of each.
  static std::map<int, int> Entries(float y0, float y1) {
    std::map<int, int> n;
    for (const Stroke& s : Strokes())
      if (s.y >= y0 && s.y <= y1) ++n[s.entry];
    return n;
  }
};

TEST_F(LeaderboardHeaderTest, AHeaderBandTakesTheHeaderColourAndItsTitleTheAccent) {
  const float top = 100.0f;
  EXPECT_EQ(LeaderboardScreen::DrawSectionHeader(top, vos::GuestToHost<const char>(machine.String("TT"))), kHeaderAdvance);
  std::map<int, int> entries = Entries(top - 1.0f, top + kHeaderHeight + 1.0f);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_GT(entries[kHeaderEntry], 0);
  EXPECT_EQ(Count(kUiAccentColour, kHeaderTitleX - 20.0f, kHeaderTitleX + 20.0f, top, top + kHeaderHeight), 2);
}

// A whole page: its first header in the header colour, the body under it in the panel's; and the three headers'
// titles in the accent colour.
TEST_F(LeaderboardHeaderTest, TheLobbyScoresPageShowsEachHeaderInTheHeaderColour) {
  for (int32_t heading : {101, 102, 104}) SetString(heading, "T");  // last, recent and best scores
  g_game_object->rules.multiplayer = 1;
  g_menu_state->layout_y = 324.0f;
  LeaderboardScreen::DrawLobbyScoresPage(ctx);
  // The first header's top line, and under it the body of the last score.
  const std::map<int, int> first = Entries(kPageTop - 0.5f, kPageTop + 0.5f);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first.begin()->first, kHeaderEntry);
  const std::map<int, int> body = Entries(kPageTop + kHeaderAdvance - 0.5f, kPageTop + kHeaderAdvance + 0.5f);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body.begin()->first, kUiPanelColour);
  std::set<long> titles;
  for (const Stroke& s : Strokes())
    if (s.entry == kUiAccentColour) titles.insert(std::lround(s.y));
  EXPECT_EQ(titles.size(), 3u);
}

// The online page: under the last score, the row of column headings in the header colour, its two titles (recent
// scores and friends) in the accent colour.
TEST_F(LeaderboardHeaderTest, TheOnlinePagesColumnHeadingsTakeTheHeaderColour) {
  for (int32_t heading : {101, 102, 103}) SetString(heading, "T");  // last score, recent scores, friends
  g_game_object->rules.multiplayer = 0;
  g_menu_state->layout_y = 324.0f;
  LeaderboardScreen::DrawOnlinePage(ctx);
  const float row = kPageTop + kHeaderAdvance + kScoreBandHeight + kSectionGap;
  const std::map<int, int> top = Entries(row - 0.5f, row + 0.5f);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top.begin()->first, kHeaderEntry);
  EXPECT_EQ(Count(kUiAccentColour, 0.0f, 640.0f, row, row + kHeaderHeight), 2);
}

}  // namespace
