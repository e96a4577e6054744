// The boot splash, the start menu and the pause menu through the whole frame on Mesa's software renderer, with the
// built pictures and texts of the game folder; the pictures go under the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mode_presets.h"
#include "draw/frame.h"
#include "draw/graphics_startup.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "foundation/random.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/lobby_screen.h"
#include "front_end/pause_menu.h"
#include "front_end/play_display.h"
#include "front_end/start_menu.h"
#include "online/leaderboard_cache.h"
#include "front_end/results_layout.h"
#include "front_end/results_screen.h"
#include "front_end/score_view.h"
#include "front_end/score_view_layout.h"
#include "online/sign_in.h"
#include "render/render_targets.h"
#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/high_scores.h"
#include "state/online_players.h"
#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/console_settings.h"
#include "vos/kernel/file_io.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
namespace fs = std::filesystem;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  const float* at(int x, int y) const { return &rgba[(size_t(y) * width + size_t(x)) * 4]; }
  // The mean brightness of a box given in the overlay's units (2 pixels per unit).
  float Mean(float x0, float y0, float x1, float y1) const {
    double sum = 0;
    int n = 0;
    for (int y = int(2 * y0); y < int(2 * y1); ++y)
      for (int x = int(2 * x0); x < int(2 * x1); ++x, ++n) sum += at(x, y)[0] + at(x, y)[1] + at(x, y)[2];
    return n ? float(sum / n) : 0.0f;
  }
};

class FrontEndRenderTest : public ozu::test::DeviceTest {
 protected:
  void SetUp() override {
    MakeDevice(true, 1280, 720);
    *g_graphics_device = device;
    vos::crt::ClearAtexit();
    vos::crt::RunStaticInitializers(ctx);
    ScreenConstants& screen = g_frame_rate_and_screen->screen;
    screen.high_definition = 1;
    screen.width = 1280.0f;
    screen.height = 720.0f;
    std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));
    BuildBuiltinShaders(ctx);
    InitFrameRenderer(ctx);
    RandomGenerator::Seed(g_random.get(), 7);
    VectorFont::BuildGlyphTables();
    vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
    ImageTextures* t = g_image_textures.get();
    LoadTextureFile(kSplashImageFile.host(), &t->splashImage, 1280, 720);
    LoadTextureFile(kSquareImageFile.host(), &t->squareImage, 1024, 1024);
    LoadBannerTextures(0);
    StringTable::SelectLanguage(ctx);
    *g_frame_delta = 1.0f / 60.0f;
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::system::xam::ConsoleUsers::Get().SignIn(0, "Pilot");
    InitOnlineServices();
    g_game_flow->state = kFlowFrontEnd;
    g_game_flow->fade_level = 1.0f;
    g_game_flow->menu_user = -1;  // as the game flow starts
  }
  void TearDown() override {
    vos::system::xam::ConsoleUsers::Get().Reset();
    vos::kernel::SetGameFolder({});
    vos::crt::ClearAtexit();
    DeviceTest::TearDown();
  }

  Image Frame(const std::string& name) {
    UiStyleTable::RefreshColours();
    BeginFrame();
    RenderFrame(ctx);
    Image image;
    uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    uint32_t id = vos::GuestToHost<GraphicsSurface>(back)->head.host_id;
    EXPECT_TRUE(ActiveBackend()->ReadSurface(id, &image.rgba, &image.width, &image.height));
    std::vector<float> opaque = image.rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
    EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath(name), opaque, image.width, image.height));
    return image;
  }
};

TEST_F(FrontEndRenderTest, SplashStartMenuAndPauseMenuReachTheScreen) {
  // The splash's picture fills the screen; its logo phase lights the middle and leaves the corners dark.
  SplashScreen::Open();
  *g_splash_state = SplashState{};
  g_splash_state->phase_time = 2.0f;
  g_splash_state->fade = 1.0f;
  Image picture = Frame("front_end_splash_picture.png");
  ASSERT_EQ(picture.width, 1280u);
  EXPECT_GT(picture.Mean(0, 0, 640, 360), 0.05f);

  g_splash_state->phase = 1;
  g_splash_state->spring_position = 1.0f;
  Image logo = Frame("front_end_splash_logo.png");
  const float logo_y = g_splash_logo_y->value;
  EXPECT_GT(logo.Mean(280, logo_y - 40, 360, logo_y + 40), 4.0f * logo.Mean(0, 0, 60, 60) + 0.01f);

  // The start menu: the banner across the top, the badge at its right, the item rows below.
  StartMenu::Open(1);
  Image start = Frame("front_end_start_menu.png");
  const float top = g_start_banner_top->value;
  EXPECT_GT(start.Mean(40, top + 10, 500, top + 90), 0.05f);
  EXPECT_GT(start.Mean(300, 310, 340, 330), 0.02f);

  // The pause menu over the (empty) play display: the title band and the rows.
  g_game_flow->state = kFlowPaused;
  g_game_flow->game_user = 0;
  g_game_flow->menu_user = 0;
  PauseMenu::Open(1);
  Image pause = Frame("front_end_pause_menu.png");
  EXPECT_GT(pause.Mean(200, 200, 440, 330), 0.02f);
  EXPECT_LT(pause.Mean(0, 0, 640, 60), pause.Mean(200, 200, 440, 330));
}

TEST_F(FrontEndRenderTest, ThePauseMenusNameBannerStaysClearOfTheGamesClock) {
  // A timed game (mode 0: the clock in the display's top middle) paused: the menu user's name banner is drawn at
  // the top middle too. Down the middle columns, the banner and the clock are two lines with dark rows between.
  GameObject& game = *g_game_object;
  GameObject::Reset(&game, 0);
  vos::CallGuest<void>(ctx, ModePresetAddress(0));
  game.scores[0].member_count = 1;
  game.scores[0].members[0] = 0;
  g_game_flow->state = kFlowPaused;
  g_game_flow->game_user = 0;
  g_game_flow->menu_user = 0;
  PauseMenu::Open(1);
  Image pause = Frame("front_end_pause_clock.png");
  std::vector<std::pair<int, int>> lines;  // pixel rows, top and bottom, of each line of ink
  for (int y = 0; y < 120; ++y) {
    float light = 0.0f;
    for (int x = 2 * 290; x < 2 * 350; ++x)
      light = std::max({light, pause.at(x, y)[0], pause.at(x, y)[1], pause.at(x, y)[2]});
    if (light < 0.5f) continue;
    if (lines.empty() || y - lines.back().second > 1)
      lines.push_back({y, y});
    else
      lines.back().second = y;
  }
  ASSERT_EQ(lines.size(), 2u);  // the banner's name and the clock; they were drawn over each other
  EXPECT_GE(lines[1].first - lines[0].second, 6);
}

TEST_F(FrontEndRenderTest, PlayerSetUpAndResultsReachTheScreen) {
  // Three players with teams on: the player panels at the top, the cells of both areas below.
  g_game_flow->menu_user = 0;
  vos::system::xam::ConsoleUsers::Get().SignIn(1, "Wing");
  vos::system::xam::ConsoleUsers::Get().SignIn(2, "Rook");
  InitOnlineServices();
  LobbyState::Reset(0);
  g_lobby_state->players[1].joined = 1;
  g_lobby_state->players[2].joined = 1;
  g_lobby_state->teams_on = 1;
  LobbyState::ApplyTeams();
  LobbyScreen::Register(1);
  Image lobby = Frame("front_end_player_setup.png");
  EXPECT_GT(lobby.Mean(0, 30, 640, 100), 0.02f);    // the player panels
  EXPECT_GT(lobby.Mean(10, 120, 300, 225), 0.02f);  // the left block of mode cells
  EXPECT_GT(lobby.Mean(340, 230, 620, 275), 0.02f); // the teams cells

  // The results of that game: this game's ranking over the series standings.
  GameObject& game = *g_game_object;
  game.rules.multiplayer = 1;
  game.slot_count = 3;
  game.record_count = 3;
  game.score_count = 3;
  for (int32_t k = 0; k < 3; ++k) {
    game.slots[k].user = k;
    game.slots[k].record = k;
    game.records[k].slot_a = k;
    game.records[k].slot_b = k;
    game.records[k].voice_index = k;
    game.records[k].group_plus_one = k + 1;
    game.scores[k].member_count = 1;
    game.scores[k].members[0] = k;
    game.scores[k].score = 1000 * (k + 1);
    g_lobby_state->players[k].last_value = 2 - k;
    g_lobby_state->players[k].series_total = 10 * (k + 1);
  }
  g_game_flow->game_user = 0;
  LeaderboardScreen::Open();
  Image results = Frame("front_end_results.png");
  EXPECT_GT(results.Mean(40, 60, 600, 130), 0.02f);   // the game's ranking
  EXPECT_GT(results.Mean(40, 160, 600, 230), 0.02f);  // the series standings
  EXPECT_LT(results.Mean(0, 250, 640, 300), results.Mean(40, 60, 600, 130));
  // Each player's name on the line of the side's score, though the curved screen shows the name's column and the
  // score's at other heights: the pixel rows of each line of bright ink in the two columns.
  auto ink_lines = [&](int x0, int x1) {
    std::vector<std::pair<int, int>> lines;
    for (int y = 155; y < 240; ++y) {
      float light = 0.0f;
      for (int x = x0; x < x1; ++x)
        light = std::max({light, results.at(x, y)[0], results.at(x, y)[1], results.at(x, y)[2]});
      if (light < 0.8f) continue;
      if (lines.empty() || y - lines.back().second > 4)
        lines.push_back({y, y});
      else
        lines.back().second = y;
    }
    return lines;
  };
  const auto names = ink_lines(240, 330), scores = ink_lines(880, 935);
  ASSERT_EQ(names.size(), 3u);
  ASSERT_EQ(scores.size(), 3u);
  for (size_t r = 0; r < 3; ++r)  // a row is 28 pixels; the names were 5 or 6 below their scores
    EXPECT_NEAR(names[r].first + names[r].second, scores[r].first + scores[r].second, 4) << "row " << r;
}

TEST_F(FrontEndRenderTest, ScoreViewReachesTheScreen) {
  // The board from the top: six rows of names and scores, the cursor on the fourth, the rest empty panels.
  using namespace score_view_layout;
  g_game_flow->menu_user = 0;
  ScoreViewScreen::Open(0, 0, 0);
  TaskList::DeleteAll(ctx, &g_task_worker_a->pending);
  *g_score_read_in_flight = 0;
  *g_score_refresh_pending = 0;
  *g_score_no_rows = 0;
  *g_score_page = kScorePageTop;
  *g_score_total_rows = 26;
  *g_score_first_rank = 0;
  *g_score_visible_rows = 6;
  *g_score_cursor = 3;
  const char* names[] = {"ACE", "NOVA", "Pilot", "VEGA", "ORBIT", "HALO"};
  for (int i = 0; i < 6; ++i) {
    LeaderboardRow& row = (*g_score_rows)[size_t(i)];
    row = LeaderboardRow{};
    row.player_id = i == 2 ? uint64_t((*g_online_players)[0].player_id) : uint64_t(900 + i);
    row.rank = i + 1;
    row.score = 250000 - 17000 * i;
    std::strncpy(row.name, names[i], 15);
  }
  Image view = Frame("front_end_score_view.png");
  const float legend_top = g_menu_state->layout_y;
  // How much yellower than blue a box is: the texts are yellow, the panels blue and the empty rows grey.
  auto yellow = [&](float x0, float y0, float x1, float y1) {
    double sum = 0;
    int n = 0;
    for (int y = int(2 * y0); y < int(2 * y1); ++y)
      for (int x = int(2 * x0); x < int(2 * x1); ++x, ++n) {
        const float* p = view.at(x, y);
        sum += std::min(p[0], p[1]) - p[2];
      }
    return n ? float(sum / n) : 0.0f;
  };
  // The six rows' names and scores, against the empty middle of the same rows.
  const float middle = yellow(380, 55, 460, 215);
  EXPECT_GT(yellow(115, 55, 195, 215), middle + 0.02f);
  EXPECT_GT(yellow(520, 55, 600, 215), middle + 0.02f);
  // The title band and the scroll indicator's column.
  EXPECT_GT(view.Mean(200, kBannerTop, 440, kBannerBottom), 0.02f);
  EXPECT_GT(view.Mean(kIndicatorX - 2, kContentTop, kIndicatorX + 2, legend_top), 0.01f);
}

TEST_F(FrontEndRenderTest, AGamesDisplayReachesTheScreen) {
  using namespace hud_layout;
  // One player in mode 1: the score at the top left, the best at the top right, lives and bombs in the middle.
  GameObject& game = *g_game_object;
  GameObject::Reset(&game, 0);
  vos::CallGuest<void>(ctx, ModePresetAddress(1));
  ScoreRecord& side = game.scores[0];
  side.member_count = 1;
  side.members[0] = 0;
  side.score = 1234567;
  side.lives = 3;
  side.bombs = 2;
  side.multiplier = 6;
  game.high_scores[1].entries[1].score = 2500000;
  g_game_flow->state = kFlowPlaying;
  g_game_flow->game_user = 0;
  g_game_flow->menu_user = 0;
  HudScreen::Open();
  Image solo = Frame("front_end_play_display.png");
  const float dark = solo.Mean(100, 150, 540, 300);
  EXPECT_GT(solo.Mean(kHudLeftX, kHudValueY, kHudLeftX + 100, kHudValueY + 14), 4.0f * dark + 0.01f);
  EXPECT_GT(solo.Mean(kHudRightX - 100, kHudValueY, kHudRightX, kHudValueY + 14), 4.0f * dark + 0.01f);
  EXPECT_GT(solo.Mean(kLivesX - 40, kHudTopY, kLivesX, kHudTopY + 12), 4.0f * dark + 0.01f);
  EXPECT_GT(solo.Mean(kBombsX, kHudTopY, kBombsX + 30, kHudTopY + 12), 4.0f * dark + 0.01f);

  // Four sides in a set-up game: a panel in each top corner, two rows.
  game.rules.multiplayer = 1;
  game.slot_count = 4;
  game.record_count = 4;
  game.score_count = 4;
  for (int32_t k = 0; k < 4; ++k) {
    game.slots[k].user = 0;
    game.slots[k].record = k;
    game.records[k].slot_a = k;
    game.records[k].slot_b = k;
    game.records[k].group_plus_one = k + 1;
    game.scores[k].member_count = 1;
    game.scores[k].members[0] = k;
    game.scores[k].score = 1000 * (k + 1);
    game.scores[k].lives = 2;
    game.scores[k].multiplier = k + 1;
  }
  Image panels = Frame("front_end_play_panels.png");
  for (int32_t k = 0; k < 4; ++k) {
    const float x0 = (k & 1) ? 400.0f : kPanelX[0], x1 = (k & 1) ? kPanelX[1] : 240.0f;
    const float y = (k >> 1) ? kHudValueY : kHudTopY;
    EXPECT_GT(panels.Mean(x0, y, x1, y + kHintScale), 4.0f * dark + 0.01f) << k;
  }
  EXPECT_LT(panels.Mean(100, 150, 540, 300), panels.Mean(kPanelX[0], kHudTopY, 240, kHudTopY + kHintScale));
}

}  // namespace

TEST_F(FrontEndRenderTest, TheScoresOfBothResultsListsSitOnTheLinesOfTheirNamesOnTheCurvedScreen) {
  // Eight earlier games, none of them the one just played, so every row is in the text colour; beside them eight
  // friends' rows, none of them the player's. The names start at the screen's edges and the scores end near its
  // middle (on the left) or its edge (on the right), where the curved screen shows the rows at other heights.
  GameObject& game = *g_game_object;
  game.rules.multiplayer = 0;
  game.rules.mode = 0;
  HighScoreTable::ResetDefaults(0);
  for (int32_t k = 0; k < kResultsRows; ++k) {
    HighScoreEntry& e = game.high_scores[0].entries[kHighScoreHistoryFirst + k];
    e.score = 10000 * (k + 1) + 1111;
    std::snprintf(e.name, sizeof(e.name), "Pilot");
  }
  LeaderboardCache* cache = g_leaderboard_cache.get();
  cache->state = kCacheReady;
  LeaderboardBoard& board = cache->boards[FindBoardIndex(0)];
  board.row_count = kResultsRows;
  board.own_row = -1;
  for (int32_t k = 0; k < kResultsRows; ++k) {
    LeaderboardRow& row = board.rows[k];
    row = LeaderboardRow{};
    row.rank = k + 1;
    row.score = 900000 - 50000 * k;
    std::strncpy(row.name, "Wingmate", sizeof(row.name));
  }
  g_game_flow->game_user = 0;
  LeaderboardScreen::Open();

  // The centre heights of the rows of text-coloured (yellow) ink between two columns of pixels, from the top of
  // the list area (below its heading) down; gaps of a few pixels inside a glyph are bridged (rows are 40 apart).
  using namespace results_layout;
  const int list_top = int(2.0f * (kPageTop + kHeaderAdvance + kScoreBandHeight + kSectionGap + kHeaderAdvance));
  auto rows = [&](const Image& results, int x0, int x1) {
    std::vector<float> centres;
    int first = -1, last = -1;
    for (int y = list_top; y <= 560; ++y) {
      bool ink = false;
      for (int x = x0; x < x1 && !ink; ++x) {
        const float* p = results.at(x, y);
        ink = std::min(p[0], p[1]) - p[2] > 0.6f;
      }
      if (!ink) continue;
      if (first >= 0 && y - last > 8) {
        centres.push_back(0.5f * float(first + last));
        first = -1;
      }
      if (first < 0) first = y;
      last = y;
    }
    if (first >= 0) centres.push_back(0.5f * float(first + last));
    return centres;
  };
  const struct {
    const char* list;
    int name_x0, name_x1, score_x0, score_x1;
  } lists[] = {{"recent games", 130, 330, 460, 625}, {"friends", 670, 860, 1060, 1200}};
  // In English and in German (other headings, other digit groups).
  for (int32_t language : {1, 3}) {
    SCOPED_TRACE(language);
    vos::cvar::FLAGS_console_language = language;
    StringTable::SelectLanguage(ctx);
    const Image results = Frame(language == 1 ? "front_end_results_recent.png" : "front_end_results_recent_de.png");
    for (const auto& list : lists) {
      SCOPED_TRACE(list.list);
      std::vector<float> names = rows(results, list.name_x0, list.name_x1);
      std::vector<float> scores = rows(results, list.score_x0, list.score_x1);
      ASSERT_EQ(names.size(), size_t(kResultsRows));
      ASSERT_EQ(scores.size(), size_t(kResultsRows));
      // Each name on the line of its score (a row is 40 pixels; the recent games' first and last names were 14
      // off).
      for (size_t r = 0; r < names.size(); ++r) EXPECT_NEAR(names[r], scores[r], 3.0f) << "row " << r;
    }
  }
  vos::cvar::FLAGS_console_language = 1;
  StringTable::SelectLanguage(ctx);
}
