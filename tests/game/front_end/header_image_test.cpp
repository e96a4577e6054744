// Screen headers and texts on Mesa's software renderer with the authored texts and font, in German (the longest
// labels) and, where a text differs by language, in English and French too: the mode page's diagram label under the
// title ("ÜBERLEBEN"), the results title ("BESTENLISTE") under the name banner, the credits' first two lines; the
// diagram's bomb label on a mode page with and without bombs; the German sharp s and small umlauts at paragraph
// size; the results' vacant rows of recent games. The pictures go under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/mode_presets.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "front_end/lobby_layout.h"
#include "front_end/lobby_screen.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "front_end/scroll_text.h"
#include "online/profile_tasks.h"
#include "front_end/results_layout.h"
#include "front_end/results_screen.h"
#include "online/sign_in.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/high_scores.h"
#include "state/online_players.h"
#include "support/scene_image.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "ui/panel_drawer.h"
#include "vos/cvar/cvar.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/file_io.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace ozu::test {
namespace {

// The glyph samples: white texts at the mode pages' paragraph size, each at its own place (overlay units).
constexpr float kSampleScale = widget_layout::kParagraphScale;
constexpr float kSampleY = 100.0f;
struct Sample {
  const char* text;
  float x;
  const char* name;
};
constexpr Sample kSamples[] = {{"\xE4", 100.0f, "a umlaut"}, {"\xF6", 140.0f, "o umlaut"}, {"\xFC", 180.0f, "u umlaut"},
                               {"\xDF", 220.0f, "sharp s"},  {"b", 260.0f, "b"},          {"B", 300.0f, "B"}};
void DrawGlyphSamples() {
  const ColourRecord white{1.0f, 1.0f, 1.0f, 1.0f};
  for (const Sample& sample : kSamples) {
    vos::crt::ValueArgs none{};
    DrawScreenString(StringPlacement::kStart, false, sample.x, kSampleY, kSampleScale, kSampleScale, 0.0f, &white,
                     sample.text, none);
  }
}
VOS_GUEST_FUNCTION(DrawGlyphSamples);

class HeaderImageTest : public SceneImageTest {
 protected:
  void SetUp() override {
    SetUpScene(1280, 720);
    g_frame_rate_and_screen->screen.high_definition = 1;
    VectorFont::BuildGlyphTables();
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    vos::cvar::FLAGS_console_language = 3;
    StringTable::SelectLanguage(ctx);
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::system::xam::ConsoleUsers::Get().SignIn(0, "Pilot");
    InitOnlineServices();
    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->fade_level = 1.0f;
    GameFlow::SetMenuUser(0);
    UiStyleTable::RefreshColours();
  }
  void UseLanguage(uint32_t language) {
    vos::cvar::FLAGS_console_language = language;
    StringTable::SelectLanguage(ctx);
  }
  void TearDown() override {
    vos::cvar::FLAGS_console_language = 1;
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::kernel::SetGameFolder({});
    SceneImageTest::TearDown();
  }
  // The green of the darkest pixel row (by its greenest pixel) between two overlay ys, over an overlay x span (two
  // pixels a unit). The texts are yellow, green or white; the panels' grid lines behind them purple.
  float DarkestRow(float x0, float x1, float y0, float y1) const {
    float darkest = 1e9f;
    for (int y = int(2 * y0); y < int(2 * y1); ++y) {
      float green = 0.0f;
      for (int x = int(2 * x0); x < int(2 * x1); ++x) green = std::max(green, frame.At(x, y)[1]);
      darkest = std::min(darkest, green);
    }
    return darkest;
  }
  // The brightest channel of a pixel, as the screen shows it (at most 1).
  float Level(int x, int y) const {
    const float* p = frame.At(x, y);
    return std::min(1.0f, std::max({p[0], p[1], p[2]}));
  }
};

// The mode page's bomb label: the runs of lit columns (overlay units) in the rows of its text, between the title
// and the diagram, split at gaps of more than two units; and the summed red and green of its lit pixels.
struct LabelInk {
  std::vector<std::pair<float, float>> runs;
  float red = 0.0f, green = 0.0f;
  float Width() const { return runs.empty() ? 0.0f : runs.back().second - runs.front().first; }
};
LabelInk FindBombLabel(const FramePixels& frame) {
  const int x0 = 2 * 200, x1 = 2 * 440;
  auto lit = [&](int x, int y) { return frame.At(x, y)[1] > 0.5f; };  // the texts are yellow or green, the grid purple
  int top = -1;
  for (int y = 2 * 49; y < 2 * 80 && top < 0; ++y)
    for (int x = x0; x < x1; ++x)
      if (lit(x, y)) {
        top = y;
        break;
      }
  LabelInk ink;
  if (top < 0) return ink;
  // The text's rows below the frame's arms, which run along its top.
  std::vector<bool> column(size_t(x1 - x0), false);
  for (int y = top + 4; y < top + 12; ++y)
    for (int x = x0; x < x1; ++x)
      if (lit(x, y)) {
        column[size_t(x - x0)] = true;
        ink.red += std::min(1.0f, frame.At(x, y)[0]);
        ink.green += std::min(1.0f, frame.At(x, y)[1]);
      }
  int start = -1, last = -100;
  for (int x = x0; x < x1; ++x) {
    if (!column[size_t(x - x0)]) continue;
    if (x - last > 4) {
      if (start >= 0) ink.runs.push_back({start / 2.0f, (last + 1) / 2.0f});
      start = x;
    }
    last = x;
  }
  if (start >= 0) ink.runs.push_back({start / 2.0f, (last + 1) / 2.0f});
  // The frame's vertical arms are thin runs at either end.
  if (ink.runs.size() >= 3 && ink.runs.front().second - ink.runs.front().first < 2.5f &&
      ink.runs.back().second - ink.runs.back().first < 2.5f) {
    ink.runs.erase(ink.runs.begin());
    ink.runs.pop_back();
  }
  return ink;
}

TEST_F(HeaderImageTest, TheModePageLabelAndTheResultsTitleLeaveADarkRowUnderWhatIsAboveThem) {
  // The Survival page, whose diagram label ("Bombe") lies under the title.
  ModeInfoScreen::Open(ModeMapA(0), 0, 0, 0);
  ASSERT_TRUE(RenderAndCapture("front_end_mode_page_header_de.png"));
  const float title_bottom = widget_layout::kTitleY + widget_layout::kTitleScaleY;
  EXPECT_GT(frame.Brightest(2 * 260, 2 * 30, 2 * 380, 2 * 46), 0.3f);  // the title
  EXPECT_LT(DarkestRow(280, 360, title_bottom - 2, title_bottom + 6), 0.6f);  // the glow between texts stays below half

  // The results of a one-player game: the banner (y 12 to 20), then the title.
  *g_game_object = GameObject{};
  g_game_flow->game_user = 0;
  LeaderboardScreen::Open();
  ASSERT_TRUE(RenderAndCapture("front_end_results_header_de.png"));
  EXPECT_GT(frame.Brightest(2 * 260, 2 * 10, 2 * 380, 2 * 20), 0.3f);  // the banner
  EXPECT_LT(DarkestRow(290, 350, 18, results_layout::kResultsTitleY + 2), 0.6f);
}

// The diagram's bomb frame says what the mode does, in each language: the bomb's name in the text colour where the
// mode has bombs (Survival), the highlighted "not used" text where it has none (Swarm).
TEST_F(HeaderImageTest, TheBombLabelNamesTheBombOnlyInAModeWithBombs) {
  struct Page {
    int32_t mode;
    bool bombs;
  };
  for (uint32_t language : {1u, 3u, 4u}) {
    UseLanguage(language);
    const std::string bomb = StringTable::Get(kPanelThirdFunctionText);
    const std::string unused = StringTable::Get(kPanelHighlightText);
    for (Page page : {Page{0, true}, Page{4, false}}) {
      SCOPED_TRACE(testing::Message() << "language " << language << " mode " << page.mode);
      ModeInfoScreen::Open(ModeMapA(page.mode), 0, 0, 0);
      ASSERT_TRUE(RenderAndCapture("front_end_bomb_label_" + std::to_string(language) + "_mode" +
                                   std::to_string(page.mode) + ".png"));
      const LabelInk ink = FindBombLabel(frame);
      ASSERT_FALSE(ink.runs.empty()) << "no label under the title";
      const std::string& shown = page.bombs ? bomb : unused;
      const std::string& other = page.bombs ? unused : bomb;
      const float expected = MeasureString(shown.c_str()) * kPanelTextSize;
      const float wrong = MeasureString(other.c_str()) * kPanelTextSize;
      EXPECT_LT(std::fabs(ink.Width() - expected), std::fabs(ink.Width() - wrong))
          << "the label is " << ink.Width() << " wide: \"" << shown << "\" is " << expected << ", \"" << other
          << "\" " << wrong;
      EXPECT_NEAR(ink.Width(), expected, 0.25f * expected);
      // Yellow text or the green highlight (whitened where its lines cross).
      if (page.bombs)
        EXPECT_GT(ink.red, 0.85f * ink.green);
      else
        EXPECT_LT(ink.red, 0.75f * ink.green);
    }
  }
}

// The credits' first two lines, the title and the line under it, with a dark row between them.
TEST_F(HeaderImageTest, TheCreditsTitleAndTheLineUnderItLeaveADarkRow) {
  MenuWidgets::OpenScrollingTextScreen(nullptr, nullptr);
  const ScrollTextTable& table = *g_scroll_text_table;
  const float title_y = 100.0f;
  g_scroll_text_state->offset = float(table[0].y) - title_y;
  ASSERT_TRUE(RenderAndCapture("front_end_credits_top.png"));
  const float second_y = float(table[1].y) - float(table[0].y) + title_y;
  EXPECT_GT(frame.Brightest(2 * 280, 2 * 100, 2 * 360, 2 * 116), 0.3f);  // the title
  EXPECT_GT(frame.Brightest(2 * 280, int(2 * second_y), 2 * 360, int(2 * (second_y + 8))), 0.3f);
  EXPECT_LT(DarkestRow(270, 370, title_y + scroll_layout::kScaleR - 1, second_y + 1), 0.6f);
}

// German letters at paragraph size: each small umlaut shows two dots with a dark gap between them and a dark row
// under them, above its letter; the sharp s rises above the small letters as high as a capital (it is no small
// capital B).
TEST_F(HeaderImageTest, SmallUmlautsKeepTwoDotsClearOfTheLetterAndTheSharpSIsNoSmallB) {
  MenuSystem::GoToScreen(0, 0, vos::GuestAddressOf<&DrawGlyphSamples>(), 1, 0, 0);
  ASSERT_TRUE(RenderAndCapture("front_end_german_letters.png"));
  // The menu layer is curved: the samples are found in the picture, each a run of lit columns.
  const float dark = 0.45f;
  const int y0 = int(2 * (kSampleY - 8)), y1 = int(2 * (kSampleY + kSampleScale + 8));
  auto column_lit = [&](int x, int ya, int yb) {
    for (int y = ya; y < yb; ++y)
      if (Level(x, y) > dark) return true;
    return false;
  };
  std::vector<std::pair<int, int>> glyphs;
  for (int x = 2 * 80; x < 2 * 340; ++x) {
    if (!column_lit(x, y0, y1)) continue;
    if (glyphs.empty() || x - glyphs.back().second > 12)
      glyphs.push_back({x, x});
    else
      glyphs.back().second = x;
  }
  ASSERT_EQ(glyphs.size(), std::size(kSamples));
  auto row_lit = [&](const std::pair<int, int>& g, int y) {
    for (int x = g.first; x <= g.second; ++x)
      if (Level(x, y) > dark) return true;
    return false;
  };
  auto top_of = [&](const std::pair<int, int>& g) {
    for (int y = y0; y < y1; ++y)
      if (row_lit(g, y)) return y;
    return y1;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kSamples[i].name);
    const auto& g = glyphs[size_t(i)];
    // From the top: the dots' rows, then at least one dark row, then the letter.
    const int top = top_of(g);
    int gap = top;
    while (gap < y1 && row_lit(g, gap)) ++gap;
    int letter = gap;
    while (letter < y1 && !row_lit(g, letter)) ++letter;
    EXPECT_LT(letter, y1) << "the dots touch the letter";
    EXPECT_GT(letter, gap);
    // Across the dots' rows: two lit runs of columns with dark columns between them.
    int runs = 0;
    bool in_run = false;
    for (int x = g.first; x <= g.second; ++x) {
      const bool lit = column_lit(x, top, gap);
      if (lit && !in_run) ++runs;
      in_run = lit;
    }
    EXPECT_EQ(runs, 2) << "the dots run together";
  }
  // The sharp s stands as tall as the capital B, taller than the small b (the row curves: heights, not tops).
  auto height_of = [&](const std::pair<int, int>& g) {
    int bottom = y1 - 1;
    while (bottom > y0 && !row_lit(g, bottom)) --bottom;
    return bottom - top_of(g);
  };
  const int sharp = height_of(glyphs[3]), small_b = height_of(glyphs[4]), capital_b = height_of(glyphs[5]);
  ASSERT_GT(capital_b, small_b + 2);
  EXPECT_GT(sharp, small_b + (capital_b - small_b) * 2 / 3) << "the sharp s has no ascender";
}

// Player set-up with the menu user alone: the right-hand panels' texts ("Spieler 2", "Controller anschließen") keep
// at least as wide a margin from their panel's outer column line as the left-hand texts keep from theirs.
TEST_F(HeaderImageTest, PlayerSetUpTextsKeepTheSameMarginOnBothSides) {
  LobbyScreen::Register(1);
  ASSERT_TRUE(RenderAndCapture("front_end_player_set_up_de.png"));
  using namespace lobby_layout;
  // The lower row of panels (controllers 3 and 4), at the pixel rows of their second line.
  const int y0 = int(2 * (kPanelFirstTop + kPanelRowStep + kPanelLineY + 1));
  const int y1 = int(2 * (kPanelFirstTop + kPanelRowStep + kPanelLineY + kPanelLineScale - 1));
  // A column line of the panel lights the whole height of the panel; a text only its rows.
  const int panel_top = int(2 * (kPanelFirstTop + kPanelRowStep + 4)), panel_bottom = panel_top + 2 * 24;
  // The panels of absent players are grey: their grid lines dimmer than their texts.
  auto column_line = [&](int x) {
    for (int y = panel_top; y < panel_bottom; ++y)
      if (std::max({Level(x - 1, y), Level(x, y), Level(x + 1, y)}) < 0.3f) return false;
    return true;
  };
  auto text_at = [&](int x) {
    for (int y = y0; y < y1; ++y)
      if (Level(x, y) > 0.48f) return true;
    return false;
  };
  // Left: the outermost column line, then the first text column to its right.
  int left_line = -1, left_text = -1;
  for (int x = 40; x < 400 && left_text < 0; ++x) {
    if (column_line(x)) {
      if (left_line < 0) left_line = x;
    } else if (left_line >= 0 && x > left_line + 4 && text_at(x)) {
      left_text = x;
    }
  }
  // Right, mirrored.
  int right_line = -1, right_text = -1;
  for (int x = 1240; x > 880 && right_text < 0; --x) {
    if (column_line(x)) {
      if (right_line < 0) right_line = x;
    } else if (right_line >= 0 && x < right_line - 4 && text_at(x)) {
      right_text = x;
    }
  }
  ASSERT_GE(left_text, 0);
  ASSERT_GE(right_text, 0);
  const int left_margin = left_text - left_line, right_margin = right_line - right_text;
  EXPECT_GE(left_margin, 5) << "line " << left_line << ", text " << left_text;
  EXPECT_GE(right_margin, left_margin) << "line " << right_line << ", text " << right_text << "; left: line "
                                       << left_line << ", text " << left_text;
}

// The results after the first game of a fresh profile, in English and German: "Your last games" shows the game in
// its row and the rows the reset left (its name, no score) as vacant, in the highlight colour (green), not as
// games of 0 points in the text colour (yellow).
TEST_F(HeaderImageTest, TheRecentGamesListShowsTheRowsTheResetLeftAsVacant) {
  using namespace results_layout;
  for (uint32_t language : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << "language " << language);
    UseLanguage(language);
    *g_game_object = GameObject{};
    HighScoreTable::ResetDefaults(0);
    HighScoreEntry& game = g_game_object->high_scores[0].entries[kHighScoreHistoryFirst];
    game.score = 70;
    std::snprintf(game.name, sizeof game.name, "Pilot");
    g_game_flow->game_user = 0;
    LeaderboardScreen::Open();
    ASSERT_TRUE(RenderAndCapture("front_end_recent_games_" + std::to_string(language) + ".png"));
    // The ink of each row's score column (the lit pixels that are not the purple grid: less blue than green).
    constexpr float kRowsTop = 108.0f;
    for (int row = 0; row < kResultsRows; ++row) {
      SCOPED_TRACE(testing::Message() << "row " << row);
      const float y = kRowsTop + float(row) * kListRowPitch;
      float red = 0.0f, green = 0.0f;
      for (int py = int(2 * (y - 3)); py < int(2 * (y + kListTextScale + 3)); ++py)
        for (int px = int(2 * (kLeftListScoreRight - 24)); px < int(2 * (kLeftListScoreRight + 3)); ++px) {
          const float* c = frame.At(px, py);
          if (std::max({c[0], c[1], c[2]}) < 0.5f || c[2] > c[1]) continue;
          red += std::min(1.0f, c[0]);
          green += std::min(1.0f, c[1]);
        }
      ASSERT_GT(green, 1.0f) << "nothing in the score column";
      if (row == 0)
        EXPECT_GT(red, 0.85f * green) << "the game shows in a yellow";
      else
        EXPECT_LT(red, 0.75f * green) << "a row the reset left shows as a game";
    }
  }
}

// Player set-up with the menu user alone: each panel's second line ("Controller anschließen") lies between the
// panel's grid rows, none running through its letters, and hangs from the upper row rather than rising to it (its
// small capitals sit on the baseline just over the lower row). The rows are read from the same screen drawn without
// the line.
TEST_F(HeaderImageTest, PlayerSetUpSecondLinesLieBetweenTheGridRows) {
  constexpr int32_t kConnectTextId = 134;  // an empty panel's prompt
  LobbyScreen::Register(1);
  char* prompt = const_cast<char*>(StringTable::Get(kConnectTextId));
  const char first = prompt[0];
  prompt[0] = 0;
  ASSERT_TRUE(RenderAndCapture("front_end_player_set_up_rows_de.png"));
  prompt[0] = first;
  const FramePixels rows = frame;
  ASSERT_TRUE(RenderAndCapture("front_end_player_set_up_de.png"));
  auto ink = [&](int x, int y) { return frame.At(x, y)[1] - rows.At(x, y)[1] > 0.15f; };
  // The empty panels' grid is grey; the player frame's behind them purple.
  auto row = [&](int x, int y) {
    const float* p = rows.At(x, y);
    return std::max({p[0], p[1], p[2]}) > 0.3f && p[2] - p[1] < 0.1f;
  };
  for (int panel = 0; panel < 4; ++panel) {
    SCOPED_TRACE(panel);
    const bool right = panel & 1, lower = panel >= 2;
    const int x0 = right ? 1000 : 100, x1 = right ? 1180 : 260;  // pixels round the line
    const int y0 = lower ? 170 : 110, y1 = lower ? 215 : 160;
    int columns = 0, crossed = 0;
    double above_sum = 0, below_sum = 0;
    for (int x = x0; x < x1; ++x) {
      int top = -1, bottom = -1;
      for (int y = y0; y < y1; ++y)
        if (ink(x, y)) {
          if (top < 0) top = y;
          bottom = y;
        }
      if (top < 0 || bottom - top < 7) continue;  // only columns of letters the line's height
      int above = -1, below = -1;
      bool through = false;
      for (int y = top - 6; y <= bottom + 6; ++y) {
        if (!row(x, y)) continue;
        if (y < top) above = y;
        else if (y > bottom && below < 0) below = y;
        else if (y > top && y < bottom) through = true;
      }
      if (above < 0 || below < 0) continue;  // a column line, or the name's glow above
      ++columns;
      crossed += through;
      above_sum += top - above - 1;
      below_sum += below - bottom - 1;
    }
    ASSERT_GE(columns, 20);
    EXPECT_LE(crossed, columns / 10) << "of " << columns << " columns";
    EXPECT_GE(above_sum / columns, below_sum / columns) << "gaps over " << columns << " columns";
  }
}

}  // namespace
}  // namespace ozu::test
