// Whole pictures of the running game on Mesa's software renderer: the real start-up and frame loop run in a child
// process (the loop never returns and its threads live on), driven by an input script; at the chosen frame the
// back buffer is read before it is presented, written as a PNG under the test output folder and handed to the
// parent with the camera it was drawn with.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "flow/main_loop.h"
#include "front_end/lobby_screen.h"
#include "front_end/options_screen.h"
#include "front_end/pause_menu.h"
#include "render/camera.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "state/game_flow.h"
#include "support/gl_context.h"
#include "support/guest_fixture.h"
#include "support/png_image.h"
#include "support/scratch_folder.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace {

using namespace ozu;
namespace fs = std::filesystem;

struct StopLoop {};

// What the child hands back: the camera of the captured frame, then width x height RGBA floats (row 0 the top),
// then the grid points where this frame's lines were drawn (x, y per point, row-major), when the grid exists.
struct Header {
  float eye_x, eye_y, zoom;
  uint32_t width, height, frames;
};

struct Picture {
  Header h{};
  std::vector<float> rgba;
  std::vector<float> grid;
  float GridX(int r, int c) const { return grid[size_t(r * kGridColumns + c) * 2]; }
  float GridY(int r, int c) const { return grid[size_t(r * kGridColumns + c) * 2 + 1]; }
  // The brightest pixel within one of (x, y).
  float Around(float fx, float fy) const {
    const int x = int(std::lround(fx)), y = int(std::lround(fy));
    float m = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) m = std::max(m, Level(x + dx, y + dy));
    return m;
  }
  float Level(int x, int y) const {
    const float* p = &rgba[(size_t(y) * h.width + size_t(x)) * 4];
    return std::max({p[0], p[1], p[2]});
  }
  // Where the arena camera of this frame puts a point of the arena plane (depth 0, the eye 800 in front of it).
  float ScreenX(float x) const {
    const double ys = 1.0 / std::tan(double(kCameraFovA * kCameraFovB * h.zoom) * 0.5);
    return float((double(x - h.eye_x) * ys / double(kCameraAspect) / -double(kCameraEyeZ) + 1.0) * 0.5 * h.width);
  }
  float ScreenY(float y) const {
    const double ys = 1.0 / std::tan(double(kCameraFovA * kCameraFovB * h.zoom) * 0.5);
    return float((1.0 - double(y - h.eye_y) * ys / -double(kCameraEyeZ)) * 0.5 * h.height);
  }
};

// Where the arena camera of the frame now being drawn puts the arena's top edge, in pixels of a 720-row picture.
float TopEdgeRow() {
  const double zoom = *g_camera_zoom / g_camera_magnification->value;
  const double ys = 1.0 / std::tan(double(kCameraFovA * kCameraFovB * zoom) * 0.5);
  const double eye_y = g_screen_rect->centre_y + g_screen_rect->offset_y;
  return float((1.0 - (double(kArenaResetHalfHeight) - eye_y) * ys / -double(kCameraEyeZ)) * 0.5 * 720.0);
}

std::function<bool(int)> g_stop_when;
int g_frames = 0;

void OnStep(const char* step) {
  if (std::string_view(step) != "PresentFrame") return;
  if (g_stop_when(++g_frames)) throw StopLoop{};
}

[[noreturn]] void RunGame(const fs::path& out, const std::string& png,
                          const std::vector<std::pair<std::string, std::string>>& flags,
                          const std::string& script_text, std::function<bool(int)> stop_when) {
  std::string error;
  auto gl = ozu::test::GlContext::Create(&error);
  if (!gl) {
    std::fprintf(stderr, "offscreen GL context: %s\n", error.c_str());
    _exit(2);
  }
  vos::gpu::SetBackendFactory([] { return vos::gpu::CreateGlBackend(nullptr); });
  auto* machine = new ozu::test::GuestMachine;
  auto* kernel = new vos::kernel::KernelState(nullptr, &machine->memory(), out.parent_path() / "user");
  kernel->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
  vos::kernel::SetActiveKernelState(kernel);
  vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
  const fs::path script = out.string() + ".script.txt";
  std::ofstream(script) << script_text;
  vos::cvar::SetFlag("throttle", "false");
  vos::cvar::SetFlag("input_script", script.string());
  for (const auto& [name, value] : flags) vos::cvar::SetFlag(name, value);
  vos::crt::RunStaticInitializers(machine->ctx());
  g_stop_when = std::move(stop_when);
  SetMainLoopObserver(&OnStep);
  try {
    MainLoop(machine->ctx());
  } catch (const StopLoop&) {
  }
  SetMainLoopObserver(nullptr);

  Header h{};
  h.eye_x = g_screen_rect->centre_x + g_screen_rect->offset_x;
  h.eye_y = g_screen_rect->centre_y + g_screen_rect->offset_y;
  h.zoom = *g_camera_zoom / g_camera_magnification->value;
  h.frames = uint32_t(g_frames);
  std::vector<float> rgba;
  const uint32_t back = vos::GuestToHost<vos::gpu::GraphicsDevice>(GraphicsDeviceHandle())->back_buffer;
  const uint32_t id = vos::GuestToHost<vos::gpu::GraphicsSurface>(back)->head.host_id;
  if (!vos::gpu::ActiveBackend()->ReadSurface(id, &rgba, &h.width, &h.height)) _exit(3);
  std::vector<float> opaque = rgba;
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1.0f;
  ozu::test::WritePng(png, opaque, h.width, h.height);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(&h), sizeof h);
  file.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size() * sizeof(float)));
  if (*g_background_grid != 0u) {
    const int32_t set = *g_grid_previous_position_index;  // the set this frame's line quads were built from
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      const GridPoint& point = g_background_grid->get()[i];
      const float xy[2] = {point.positions[set][0], point.positions[set][1]};
      file.write(reinterpret_cast<const char*>(xy), sizeof xy);
    }
  }
  file.close();
  _exit(file ? 0 : 4);
}

// Runs the game in a child until `stop_when` (given the count of drawn frames) holds, and reads its picture.
::testing::AssertionResult Capture(const std::string& name, const std::vector<std::pair<std::string, std::string>>& flags,
                                   const std::string& script, std::function<bool(int)> stop_when, Picture* picture) {
  // What the child hands back, and its saves, in this process's own folder; only the picture goes where people look.
  const fs::path out = ozu::test::FreshScratchFolder(name) / "picture.bin";
  fs::create_directories(out.parent_path() / "user");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) RunGame(out, ozu::test::TestOutputPath(name + ".png"), flags, script, std::move(stop_when));
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "no child process";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "the game's process failed (status " << status << ")";
  std::ifstream file(out, std::ios::binary);
  file.read(reinterpret_cast<char*>(&picture->h), sizeof picture->h);
  picture->rgba.resize(size_t(picture->h.width) * picture->h.height * 4);
  file.read(reinterpret_cast<char*>(picture->rgba.data()), std::streamsize(picture->rgba.size() * sizeof(float)));
  if (!file || picture->h.width == 0) return ::testing::AssertionFailure() << "no picture from the game";
  picture->grid.resize(size_t(kGridPointCount) * 2);
  file.read(reinterpret_cast<char*>(picture->grid.data()), std::streamsize(picture->grid.size() * sizeof(float)));
  if (!file) picture->grid.clear();
  return ::testing::AssertionSuccess();
}

bool HaveGameData() { return fs::is_regular_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex"); }

// A round of mode 0 with the ship flown up and left into the arena's corner, so the camera shows the corner: the
// lattice lights the arena inside its edges, the border lies on the edges, brighter than the lattice, and beyond
// it there is only the dark sky.
TEST(PictureTest, APlayedRoundShowsTheGridLatticeOverTheArenaAndTheBorderOnItsEdges) {
  if (!HaveGameData()) GTEST_SKIP() << "no built game data";
  Picture p;
  ASSERT_TRUE(Capture("picture_round_corner", {{"start_mode", "0"}, {"random_seed", "55"}},
                      "60 0 lx -1.0\n60 0 ly 1.0\n", [](int frames) { return frames >= 200; }, &p));
  ASSERT_EQ(p.h.width, 1280u);
  const float hw = kArenaResetHalfWidth, hh = kArenaResetHalfHeight;
  const int left = int(std::lround(p.ScreenX(-hw))), top = int(std::lround(p.ScreenY(hh)));
  ASSERT_GT(left, 40) << "the camera does not show the arena's left edge";
  ASSERT_GT(top, 40) << "the camera does not show the arena's top edge";
  ASSERT_LT(left, 900);
  ASSERT_LT(top, 500);

  // The lattice: the brightest lines (every eighth row and column) lie where the grid's points were this frame,
  // bent as they are, and are brighter than the middle of the cells beside them, over the whole arena in view
  // away from the ship (in the corner) and the score panels.
  ASSERT_EQ(p.grid.size(), size_t(kGridPointCount) * 2);
  int samples = 0, lit = 0;
  for (int r = 8; r < kGridRows - 8; r += 8)
    for (int c = 1; c < kGridColumns - 2; ++c) {
      // The middle of the row's segment from column c to c + 1, and the middles of the cells above and below.
      const float mx = 0.5f * (p.GridX(r, c) + p.GridX(r, c + 1)), my = 0.5f * (p.GridY(r, c) + p.GridY(r, c + 1));
      const float sx = p.ScreenX(mx), sy = p.ScreenY(my);
      if (sx < left + 60 || sx > 1260 || sy < top + 60 || sy > 700 || (sx < 720 && sy < 420)) continue;
      float cell = 0.0f;
      for (int k : {-1, 1}) {
        const float cx = 0.25f * (p.GridX(r, c) + p.GridX(r, c + 1) + p.GridX(r + k, c) + p.GridX(r + k, c + 1));
        const float cy = 0.25f * (p.GridY(r, c) + p.GridY(r, c + 1) + p.GridY(r + k, c) + p.GridY(r + k, c + 1));
        cell = std::max(cell, p.Level(int(std::lround(p.ScreenX(cx))), int(std::lround(p.ScreenY(cy)))));
      }
      ++samples;
      lit += p.Around(sx, sy) > cell + 0.05f;
    }
  for (int c = 8; c < kGridColumns - 8; c += 8)
    for (int r = 1; r < kGridRows - 2; ++r) {
      const float mx = 0.5f * (p.GridX(r, c) + p.GridX(r + 1, c)), my = 0.5f * (p.GridY(r, c) + p.GridY(r + 1, c));
      const float sx = p.ScreenX(mx), sy = p.ScreenY(my);
      if (sx < left + 60 || sx > 1260 || sy < top + 60 || sy > 700 || (sx < 720 && sy < 420)) continue;
      float cell = 0.0f;
      for (int k : {-1, 1}) {
        const float cx = 0.25f * (p.GridX(r, c) + p.GridX(r + 1, c) + p.GridX(r, c + k) + p.GridX(r + 1, c + k));
        const float cy = 0.25f * (p.GridY(r, c) + p.GridY(r + 1, c) + p.GridY(r, c + k) + p.GridY(r + 1, c + k));
        cell = std::max(cell, p.Level(int(std::lround(p.ScreenX(cx))), int(std::lround(p.ScreenY(cy)))));
      }
      ++samples;
      lit += p.Around(sx, sy) > cell + 0.05f;
    }
  EXPECT_GT(samples, 200) << "too little of the arena in view";
  EXPECT_GE(lit, samples * 9 / 10) << lit << " of " << samples << " line samples lit above their cells";

  // The border: a bright line along each edge, brighter than the lattice beside it, and dark beyond its outer
  // copy (which lies 2% of the half-width further out) and its glow.
  auto column_mean = [&](int x, int ya, int yb) {
    double s = 0;
    for (int y = ya; y < yb; ++y) s += p.Level(x, y);
    return s / double(yb - ya);
  };
  auto row_mean = [&](int y, int xa, int xb) {
    double s = 0;
    for (int x = xa; x < xb; ++x) s += p.Level(x, y);
    return s / double(xb - xa);
  };
  double edge = 0, outside = 0, inside = 0;
  for (int x = left - 3; x <= left + 3; ++x) edge = std::max(edge, column_mean(x, top + 40, 700));
  for (int x = 5; x < left - 100; ++x) outside = std::max(outside, column_mean(x, top + 40, 700));
  for (int x = left + 30; x < left + 60; ++x) inside = std::max(inside, column_mean(x, top + 40, 700));
  EXPECT_GT(inside, 0.05) << "no lattice inside the arena";
  EXPECT_GT(edge, 1.5 * inside) << "no border along the left edge at x " << left;
  EXPECT_LT(outside, 0.5 * inside) << "lattice beyond the left edge";
  double top_edge = 0, top_inside = 0;
  for (int y = top - 3; y <= top + 3; ++y) top_edge = std::max(top_edge, row_mean(y, left + 40, 1270));
  for (int y = top + 30; y < top + 60; ++y) top_inside = std::max(top_inside, row_mean(y, left + 40, 1270));
  EXPECT_GT(top_edge, 1.5 * top_inside) << "no border along the top edge at y " << top;
}

// The pixels of the box that belong to lit patches of at least `min_size` pixels (8-connected): long lines make
// large patches, stars only patches of a few pixels.
int PixelsInLargePatches(const Picture& p, int x0, int y0, int x1, int y1, float threshold, int min_size) {
  const int w = x1 - x0, h = y1 - y0;
  std::vector<int> seen(size_t(w) * size_t(h), 0);
  int total = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !(p.Level(x0 + x, y0 + y) > threshold)) continue;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[size_t(y) * w + x] = 1;
      int size = 0;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        ++size;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny) * w + nx]) continue;
            if (!(p.Level(x0 + nx, y0 + ny) > threshold)) continue;
            seen[size_t(ny) * w + nx] = 1;
            stack.push_back({nx, ny});
          }
      }
      if (size >= min_size) total += size;
    }
  return total;
}

// The player set-up screen reached from the start menu as a player does: nothing is drawn across the dark
// margins beside its panels (the mode icons once crossed the whole screen there as long lines).
TEST(PictureTest, ThePlayerSetUpScreenHasNoStrayLinesAcrossItsMargins) {
  if (!HaveGameData()) GTEST_SKIP() << "no built game data";
  static int shown = 0;
  // Past the splash and the banner, down to "Players", A; the picture once the screen has been up for a while.
  const std::string script =
      "40 0 a 1\n45 0 a 0\n90 0 a 1\n95 0 a 0\n160 0 dpad_down 1\n165 0 dpad_down 0\n200 0 a 1\n205 0 a 0\n";
  Picture p;
  ASSERT_TRUE(Capture("picture_player_setup", {}, script,
                      [](int frames) {
                        const bool lobby = uint32_t(g_menu_state->screen_draw) ==
                                           vos::GuestAddressOf<&LobbyScreen::Draw>();
                        shown = lobby ? shown + 1 : 0;
                        if (frames > 3000) std::_Exit(5);  // the screen never came
                        return shown >= 60;
                      },
                      &p));
  ASSERT_EQ(p.h.width, 1280u);
  // The margins left and right of the panels (which span about 105 to 1175 of the 1280 pixels).
  EXPECT_EQ(PixelsInLargePatches(p, 0, 230, 90, 600, 0.2f, 12), 0) << "lines across the left margin";
  EXPECT_EQ(PixelsInLargePatches(p, 1190, 230, 1280, 600, 0.2f, 12), 0) << "lines across the right margin";
}

// A two-player round with both ships flown up, the second stopping short, so the camera nears the arena's top edge
// and the edge crosses the display's centred multiplier ("x1"): the edge breaks under the text rather than running
// through it, and shows bright on either side.
TEST(PictureTest, TheArenaEdgeBreaksUnderTheDisplaysMultiplier) {
  if (!HaveGameData()) GTEST_SKIP() << "no built game data";
  // The multiplier's text, centred at the top (its box in pixels of the 1280 x 720 picture).
  constexpr int kTextLeft = 628, kTextRight = 652, kTextTop = 50, kTextBottom = 72;
  Picture p;
  ASSERT_TRUE(Capture("picture_edge_under_multiplier",
                      {{"start_mode", "6"}, {"random_seed", "1"}, {"console_users", "Pilot:online,Wing:online"}},
                      "0 1 lx 0\n30 0 ly 1.0\n30 1 ly 1.0\n100 1 ly 0\n",
                      [](int frames) {
                        if (frames > 600) std::_Exit(5);  // the edge never came under the text
                        const float row = TopEdgeRow();
                        return frames > 60 && row > kTextTop + 4 && row < kTextBottom - 4;
                      },
                      &p));
  ASSERT_EQ(p.h.width, 1280u);
  const int edge = int(std::lround(p.ScreenY(kArenaResetHalfHeight)));
  ASSERT_GT(edge, kTextTop);
  ASSERT_LT(edge, kTextBottom);
  // The edge's brightest row near its place, found beside the text.
  auto mean = [&](int y, int xa, int xb) {
    double s = 0;
    for (int x = xa; x < xb; ++x) s += p.Level(x, y);
    return s / double(xb - xa);
  };
  int row = edge;
  for (int y = edge - 3; y <= edge + 3; ++y)
    if (mean(y, 420, 560) > mean(row, 420, 560)) row = y;
  const double beside = std::min(mean(row, 420, 560), mean(row, 720, 860));
  EXPECT_GT(beside, 0.5) << "no bright edge beside the text at row " << row;
  // Along that row inside the text's box only the glyphs' strokes are lit: most of the row is well below the edge.
  int lit = 0;
  for (int x = kTextLeft; x < kTextRight; ++x) lit += p.Level(x, row) > 0.6 * beside;
  EXPECT_LT(lit, (kTextRight - kTextLeft) / 2) << lit << " of " << (kTextRight - kTextLeft)
                                               << " pixels of the edge's row lit inside the text (edge row " << row
                                               << ", level beside " << beside << ")";
}


// A round of mode 0 with the ship flown up into the arena's corner, then paused, and from the pause the options and
// the quit confirmation: each menu's panels hold the arena dark behind them, so its border, the brightest line on
// the screen, does not run through the menu's texts.
TEST(PictureTest, TheMenusOverPlayHoldTheArenaBorderDarkBehindTheirPanels) {
  if (!HaveGameData()) GTEST_SKIP() << "no built game data";
  struct Menu {
    const char* name;
    int32_t title;
    const char* presses;   // after the pause at frame 220
    bool top_edge_inside;  // the border's top edge runs through the band (title, rows and legend), under the title
  };
  const Menu menus[] = {
      {"pause", kPauseTitle, "", true},
      {"options", kOptionsTitle, "300 0 dpad_down 1\n306 0 dpad_down 0\n340 0 a 1\n346 0 a 0\n", false},
      {"quit", kQuitConfirmTitle, "300 0 dpad_up 1\n306 0 dpad_up 0\n340 0 a 1\n346 0 a 0\n", false},
  };
  for (const Menu& menu : menus) {
    SCOPED_TRACE(menu.name);
    static int32_t wanted = 0;
    static int shown = 0;
    wanted = menu.title;
    shown = 0;
    Picture p;
    const std::string script =
        std::string("60 0 lx -1.0\n60 0 ly 1.0\n200 0 lx 0\n200 0 ly 0\n220 0 start 1\n226 0 start 0\n") + menu.presses;
    const std::string name = std::string("picture_") + menu.name + "_over_play";
    ASSERT_TRUE(Capture(name, {{"start_mode", "0"}, {"random_seed", "55"}}, script,
                        [](int frames) {
                          const bool up = g_game_flow->state == kFlowPaused && g_menu_state->title_id == wanted;
                          shown = up ? shown + 1 : 0;
                          if (frames > 1500) std::_Exit(5);  // the menu never came
                          return shown >= 60;
                        },
                        &p));
    ASSERT_EQ(p.h.width, 1280u);
    const int top = int(std::lround(p.ScreenY(kArenaResetHalfHeight)));
    const int left = int(std::lround(p.ScreenX(-kArenaResetHalfWidth)));
    // The border's corner lies left of the menu's rows and above its band's bottom; its left edge runs down through
    // the band, and for the pause menu its top edge right under the title. Along both the dark fill shows the border
    // nowhere at full brightness, not even between the band's panels.
    ASSERT_GT(left, 300);
    ASSERT_LT(left, 500);
    ASSERT_GT(top, 320);
    ASSERT_LT(top, 400);
    // The border in full is bright blue with some green; the panels' frames are purple (little green), the texts
    // yellow (little blue), and the border held dark is grey.
    auto full_border = [&](int x, int y) {
      const float* c = &p.rgba[(size_t(y) * p.h.width + size_t(x)) * 4];
      return std::min(c[2], 1.0f) > 0.8f && std::min(c[1], 1.0f) > 0.4f;
    };
    // The band begins at its title panel's top line (purple: more red than green), found left of the border.
    int band_top = 300;
    auto purple = [&](int x, int y) {
      const float* c = &p.rgba[(size_t(y) * p.h.width + size_t(x)) * 4];
      return c[0] > 0.25f && c[0] > 1.5f * c[1] && c[2] > 0.5f;
    };
    while (band_top < 600 && !purple(left - 30, band_top)) ++band_top;
    ASSERT_LT(band_top, 600) << "no menu band left of the border";
    band_top += 3;  // below the line's own glow, which the border's crosses
    int inside = 0, at_x = 0, at_y = 0;
    auto look = [&](int x, int y) {
      if (full_border(x, y)) ++inside, at_x = x, at_y = y;
    };
    for (int y = std::max(top - 4, band_top); y < 668; ++y)
      for (int x = left - 6; x <= left + 6; ++x) look(x, y);
    if (menu.top_edge_inside)
      for (int y = top - 4; y <= top + 4; ++y)
        for (int x = left; x < 1150; ++x)
          if (x < 510 || x > 770) look(x, y);  // beside the title and the rows, whose frames mix purple and orange
    EXPECT_EQ(inside, 0) << "the border shows in full inside the menu's band, last at " << at_x << ", " << at_y;
    // Below the band, and above it where the band begins lower, it does.
    int outside = 0;
    for (int x = left - 6; x <= left + 6; ++x) outside += full_border(x, 712);
    EXPECT_GT(outside, 0);
    if (!menu.top_edge_inside) {
      int above = 0;
      for (int x = left - 6; x <= left + 6; ++x) above += full_border(x, band_top - 20);
      EXPECT_GT(above, 0) << "the border does not show above the band";
    }
  }
}

}  // namespace
