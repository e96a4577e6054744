// The mode select on Mesa's software renderer with the authored records, texts and font: its frame, the six panels
// with their icons, and the states a panel can show. The picture goes under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "front_end/mode_panels.h"
#include "front_end/mode_select.h"
#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "online/sign_in.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "support/scene_image.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "vos/kernel/file_io.h"
#include "vos/profile/console_users.h"

namespace ozu::test {
namespace {

class ModeSelectImageTest : public SceneImageTest {
 protected:
  void SetUp() override {
    SetUpScene(1280, 720);
    g_frame_rate_and_screen->screen.high_definition = 1;
    VectorFont::BuildGlyphTables();
#ifdef OZU_BINARY_DIR
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
#endif
    StringTable::SelectLanguage(ctx);
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::system::xam::ConsoleUsers::Get().SignIn(0, "Pilot");
    InitOnlineServices();
    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->fade_level = 1.0f;
    GameFlow::SetMenuUser(0);
  }
  void TearDown() override {
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::kernel::SetGameFolder({});
    SceneImageTest::TearDown();
  }
  // Brightest channel of a box given in overlay units (two pixels a unit).
  float Light(float x0, float y0, float x1, float y1) const {
    return frame.Brightest(int(2 * x0), int(2 * y0), int(2 * x1), int(2 * y1));
  }
  // The pixel rows, top and bottom, of each line of ink between two pixel columns and rows: a row is ink when one
  // of its pixels (`pixels` of them) has a channel (all three, or only `channel`) above `level`; gaps of up to
  // `bridge` rows inside a line are bridged.
  std::vector<std::pair<int, int>> InkLines(int x0, int x1, int y0, int y1, float level, int bridge, int channel = -1,
                                            int pixels = 1) const {
    std::vector<std::pair<int, int>> lines;
    for (int y = y0; y < y1; ++y) {
      int lit = 0;
      for (int x = x0; x < x1; ++x) {
        const float* p = frame.At(x, y);
        lit += (channel < 0 ? std::max({p[0], p[1], p[2]}) : p[channel]) > level;
      }
      if (lit < pixels) continue;
      if (lines.empty() || y - lines.back().second > bridge)
        lines.push_back({y, y});
      else
        lines.back().second = y;
    }
    return lines;
  }
};

TEST_F(ModeSelectImageTest, ThePanelsShowTheirIconsAndStates) {
  ASSERT_NE(ModePanelIconRef->Resolve(), 0u) << "the authored root record";
  for (int32_t position = 0; position < kModeSelectItems; ++position)
    EXPECT_NE(ModePanelIcon(position), 0u) << position;

  // Modes 0, 5 and 1 played, 4 next to open at 40 %, 3 and 2 locked behind it.
  PlayerSlots::Reset(0);
  PlayerSlot* slot = PlayerSlots::Get(0);
  slot->unlock_mask = ModeIndexToBit(ModeMapA(5)) | ModeIndexToBit(ModeMapA(1)) | ModeIndexToBit(ModeMapA(0));
  slot->mode_records[ModeMapA(0)] = 20;
  slot->mode_records[ModeMapA(5)] = 30;
  g_unlock_limit->value = 100;
  slot->mode_records[ModeMapA(1)] = 40;  // mode 4's predecessor
  // The friends' board of mode 0: eight rows, the player's third; mode 5's board is empty.
  LeaderboardCache* cache = g_leaderboard_cache.get();
  LeaderboardCache::Reset(cache);
  cache->state = kCacheReady;
  LeaderboardBoard& board = cache->boards[FindCurrentBoardIndex(0)];
  board.row_count = 8;
  board.own_row = 2;
  board.first_row = 0;
  const char* names[] = {"Ace", "Blaze", "Pilot", "Comet", "Dart", "Echo", "Flint", "Gale"};
  for (int32_t r = 0; r < 8; ++r) {
    std::strncpy(board.rows[r].name, names[r], sizeof(board.rows[r].name));
    board.rows[r].score = 90000 - 10000 * r;
    board.rows[r].rank = r + 1;
  }
  g_menu_state->saved_cursor[kSlotModeSelect] = 0;
  MainMenu::Build(ctx, 0);
  ASSERT_EQ(MenuSystem::GetCursor(), 0);
  UiStyleTable::RefreshColours();
  ASSERT_TRUE(RenderAndCapture("front_end_mode_select.png"));
  ASSERT_EQ(frame.width, 1280u);

  EXPECT_GT(Light(100, 10, 540, 38), 0.1f);  // the title band and its text
  // Each panel's icon lights the left of its box; the status columns hold text.
  const float anchor = g_menu_state->layout_y;
  const float pitch = (anchor - 48.0f + 6.0f) / 3.0f;
  for (int32_t i = 0; i < kModeSelectItems; ++i) {
    const float left = i < 3 ? 12.0f : 328.0f, top = 48.0f + float(i % 3) * pitch;
    SCOPED_TRACE(i);
    EXPECT_GT(Light(left + 30, top + 15, left + 70, top + pitch - 25), 0.1f);   // icon
    EXPECT_GT(Light(left + 110, top + 5, left + 285, top + pitch - 12), 0.1f);  // status column
  }

  // The next mode to open (the right column's first panel): its three lines (the lock, the progress, the hint)
  // spread down the panel with equal space between them, not crowded at its top. A line is a pixel row with more
  // lit pixels than the grid lines crossing it; the panel's frame is left out.
  const float first_top = 48.0f, first_bottom = 48.0f + pitch - 6.0f;
  const auto lines = InkLines(2 * 440, 2 * 610, int(2 * first_top) + 30, int(2 * first_bottom) - 10, 0.6f, 6, -1, 8);
  ASSERT_EQ(lines.size(), 3u);
  const int gap_a = lines[1].first - lines[0].second, gap_b = lines[2].first - lines[1].second;
  EXPECT_GE(gap_a, 20);  // the lines sat 6 to 10 pixels apart under the panel's top
  EXPECT_GE(gap_b, 20);
  EXPECT_NEAR(gap_a, gap_b, 8);

  // The friends' window, its panel not selected (yellow and white text over purple): each name, from the column's
  // left, on the line of its score at its right, though the curved screen shows the two ends at other heights.
  ASSERT_TRUE(MenuSystem::SetCursor(ctx, 1));
  ASSERT_TRUE(RenderAndCapture("front_end_mode_select_friends.png"));
  const auto name_lines = InkLines(2 * 116, 2 * 160, int(2 * first_top) + 6, int(2 * first_bottom) - 6, 0.9f, 4, 1);
  const auto score_lines = InkLines(2 * 270, 2 * 303, int(2 * first_top) + 6, int(2 * first_bottom) - 6, 0.9f, 4, 1);
  ASSERT_EQ(name_lines.size(), size_t(kBoardRowsShown));
  ASSERT_EQ(score_lines.size(), size_t(kBoardRowsShown));
  // Rows are 24 pixels apart; the names were 10 to 16 below their scores.
  for (size_t r = 0; r < name_lines.size(); ++r)
    EXPECT_NEAR(name_lines[r].first + name_lines[r].second, score_lines[r].first + score_lines[r].second, 6)
        << "row " << r;
}

}  // namespace
}  // namespace ozu::test
