#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/sound_update.h"
#include "draw/frame.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/starfield.h"
#include "entities/entity_lists.h"
#include "entities/spatial_cells.h"
#include "flow/main_loop.h"
#include "foundation/random.h"
#include "state/pad_input.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "support/world_fixture.h"
#include "vos/chrono/clock.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/recording_backend.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/guest_call.h"
#include "vos/video/video.h"

namespace {

using namespace ozu;
using vos::video::VideoMode;

// One machine for the whole binary: the start-up leaves a music-status thread running that writes guest memory
// for as long as the process lives.
struct Machine {
  ozu::test::GuestMachine machine;
  vos::kernel::KernelState kernel{nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user")};
  Machine() {
    kernel.AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&kernel);
    vos::kernel::SetGameFolder(std::filesystem::path(OZU_BINARY_DIR) / "game");
    vos::crt::RunStaticInitializers(machine.ctx());
    vos::cvar::SetFlag("throttle", "false");
  }
};
Machine& M() {
  static Machine* m = new Machine;  // never destroyed, see above
  return *m;
}

struct StopLoop {};
std::vector<std::string> g_steps;
int g_frames_to_run = 0;
void Record(const char* step) {
  std::string name = step;
  if (name == "EmptyFunction" && !g_steps.empty() && g_steps.back() == "PresentFrame" && --g_frames_to_run == 0)
    throw StopLoop{};
  g_steps.push_back(name);
}

// The game starts up once per process, as the real one does (its particle buffers and music-status thread live as
// long as the process); every test here runs frames on that one start-up. The clock reads 0x80000005 ticks while
// it starts, for the seed test.
struct Started {
  std::vector<std::string> steps;
  RandomGenerator random;  // as the start-up left it
};
const Started& StartedGame() {
  static Started* started = [] {
    M();
    g_steps.clear();
    SetMainLoopObserver(&Record);
    vos::chrono::Clock::SetSourceForTesting([] { return uint64_t(0x80000005ull) * 1'000'000u; });
    Startup(M().machine.ctx());
    vos::chrono::Clock::SetSourceForTesting(nullptr);
    SetMainLoopObserver(nullptr);
    auto* s = new Started;
    s->steps = g_steps;
    s->random = *g_random;
    return s;
  }();
  return *started;
}

std::vector<std::string> RunFrames(int frames) {
  StartedGame();
  g_steps.clear();
  g_frames_to_run = frames;
  SetMainLoopObserver(&Record);
  try {
    FrameLoop(M().machine.ctx());
  } catch (const StopLoop&) {
  }
  SetMainLoopObserver(nullptr);
  return g_steps;
}

const std::vector<std::string> kStartupOrder = {
    "k::ControlFp", "PadInput::Init", "StringTable::SelectLanguage", "RandomGenerator::Seed", "InitGraphics",
    "NamedValueTable::Load", "VectorFont::BuildGlyphTables", "CreateParticleSystem", "EffectPool::Create",
    "Starfield::Create", "BackgroundGrid::Create", "InitOnlineServices", "StartOnlineWorkers", "InitGameFlow",
    "StartMusicStatusThread", "InitFrameRenderer", "AllocateCellTables", "BackgroundGrid::Reset",
    "SetCameraTransform", "StartSound"};
const std::vector<std::string> kFrameOrder = {
    "EmptyFunction", "PollRequests", "PadInput::Poll", "UpdateViewFromPad", "EmptyFunction",
    "PumpOnlineNotifications", "TaskWorker::PumpCompletions", "LeaderboardScreen::ProcessRefresh",
    "StepGameFlow", "UiStyleTable::RefreshColours", "LeaderboardCache::RetryPendingRequest", "WorldUpdate",
    "TickSound", "BeginFrame", "RenderFrame", "PresentFrame"};

TEST(MainLoopTest, StartsUpOnceThenRunsEveryFrameInOrder) {
  EXPECT_EQ(StartedGame().steps, kStartupOrder);
  vos::video::ResetSwapsForTesting();
  std::vector<std::string> steps = RunFrames(600);
  std::vector<std::string> expected;
  for (int i = 0; i < 600; ++i) expected.insert(expected.end(), kFrameOrder.begin(), kFrameOrder.end());
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(vos::video::SwapCount(), 600u);  // each frame ends in one video swap
  EXPECT_NE(*g_graphics_device, 0u);

  // The cell tables: 1024 empty self-linked heads each.
  for (auto* table : {&g_spatial_cells, &g_bullet_cells, &g_marker_cells}) {
    uint32_t block = (*table)->guest();
    ASSERT_NE(block, 0u);
    auto* nodes = vos::GuestToHost<CellNode>(block);
    for (uint32_t i : {0u, 511u, 1023u}) {
      uint32_t self = block + i * 16;
      EXPECT_EQ(nodes[i].owner, 0u);
      EXPECT_EQ(nodes[i].next, self);
      EXPECT_EQ(nodes[i].prev, self);
      EXPECT_EQ(nodes[i].cell, -1);
    }
  }
  // The music-status thread reports no user soundtrack.
  for (int i = 0; i < 3000 && vos::AtomicLoad(*g_music_player_status) != 1u; ++i) vos::kernel::Sleep(10);
  EXPECT_EQ(vos::AtomicLoad(*g_music_player_status), 1u);
}

// The world update steps the entity lists every frame; a minute of frames ends with the guest heap's live blocks
// where they were at the first frame, after a wave of entities has materialised, lived and died in between.
int g_world_frames = 0;
uint32_t g_live_at_start = 0, g_live_at_end = 0;
void CountWorldFrames(const char* step) {
  if (std::string_view(step) != "WorldUpdate") return;
  ++g_world_frames;
  if (g_world_frames == 1) {
    g_live_at_start = M().machine.heap().live_blocks();
    for (int i = 0; i < 20; ++i) {
      ozu::test::TestEntity* e = ozu::test::NewTestEntity(M().machine.ctx(), float(i * 40), 0.0f);
      e->base.base.flags |= kFlagMaterialising;  // about 48 frames of fade, then the first Update kills it
      e->kill_in_update = 1;
    }
  }
  if (g_world_frames == 3601) {
    g_live_at_end = M().machine.heap().live_blocks();
    throw StopLoop{};
  }
}

TEST(MainLoopTest, TheWorldStepsTheEntityListsEveryFrameWithoutLeaking) {
  StartedGame();
  g_world_frames = 0;  // a test program may run this test again in one process
  SetMainLoopObserver(&CountWorldFrames);
  try {
    FrameLoop(M().machine.ctx());
  } catch (const StopLoop&) {
  }
  SetMainLoopObserver(nullptr);
  EXPECT_EQ(g_world_frames, 3601);
  // Start-up work still in flight at the first frame (the sign-in's profile read) may finish and free its blocks.
  EXPECT_LE(g_live_at_end, g_live_at_start);
  EXPECT_EQ((*g_entity_lists)[kListWorldObjects].next.get(), &(*g_entity_lists)[kListWorldObjects]);
}

TEST(MainLoopTest, StartupSeedsTheGeneratorWithAnOddTickSeed) {
  EXPECT_EQ(StartupSeed(0), 1u);
  EXPECT_EQ(StartupSeed(0x80000000u), 1u);  // bit 31 is lost before doubling
  EXPECT_EQ(StartupSeed(0x80000005u), 11u);
  EXPECT_EQ(StartupSeed(0xFFFFFFFFu), 0xFFFFFFFFu);

  RandomGenerator started = StartedGame().random;
  RandomGenerator expected;
  RandomGenerator::Seed(&expected, 11);
  // The starfield's scatter draws four numbers a star after the seeding.
  for (int i = 0; i < 4 * kStarCount; ++i) RandomGenerator::Next(&expected);
  EXPECT_EQ(RandomGenerator::Next(&started), RandomGenerator::Next(&expected));
}

// ---- Video mode ----

VideoMode Mode(uint32_t hd, float refresh, uint32_t standard) {
  VideoMode m{};
  m.is_hi_def = hd;
  m.refresh_rate = refresh;
  m.video_standard = standard;
  return m;
}

TEST(VideoModeTest, FrameRateAndScreenConstantsFollowTheMode) {
  M();
  struct Case {
    VideoMode mode;
    int32_t rate;
    bool hd;
  };
  const Case cases[] = {
      {Mode(1, 60.0f, 1), 60, true},  {Mode(1, 50.0f, 3), 50, true},   {Mode(0, 50.0f, 3), 50, false},
      {Mode(0, 60.0f, 3), 60, false}, {Mode(0, 49.9f, 3), 60, false},  {Mode(0, 50.0f, 1), 60, false},
      {Mode(1, 50.9f, 3), 50, true},  {Mode(7, 60.0f, 2), 60, true},
  };
  vos::cvar::SetFlag("throttle", "false");
  for (const Case& c : cases) {
    vos::video::SetVideoModeForTesting(&c.mode);
    SetupVideoMode(M().machine.ctx());
    const FrameRateAndScreen& s = *g_frame_rate_and_screen;
    EXPECT_EQ(s.frame_rate, c.rate);
    EXPECT_EQ(float(*g_frame_delta), c.rate == 50 ? 0.02f : float(1.0 / 60.0));
    EXPECT_EQ(s.screen.high_definition, c.hd ? 1 : 0);
    EXPECT_EQ(s.screen.always_one, 1);
    EXPECT_EQ(s.screen.always_two, 2);
    EXPECT_EQ(float(s.screen.scale_a), c.hd ? kHighDefinitionScale : 1.0f);
    EXPECT_EQ(float(s.screen.scale_b), float(s.screen.scale_a));
    EXPECT_EQ(float(s.screen.width), c.hd ? kScreenWidthHigh : kScreenWidthStandard);
    EXPECT_EQ(float(s.screen.height), c.hd ? kScreenHeightHigh : kScreenHeightStandard);
    auto* device = vos::GuestToHost<vos::gpu::GraphicsDevice>(*g_graphics_device);
    EXPECT_EQ(device->width, uint32_t(float(s.screen.width)));
    EXPECT_EQ(device->present_interval, 1u);
  }
  vos::video::SetVideoModeForTesting(nullptr);
  VideoMode ours;
  vos::video::XGetVideoMode(&ours);
  EXPECT_EQ(ours.is_hi_def, 1u);
  EXPECT_EQ(float(ours.refresh_rate), 60.0f);
  EXPECT_EQ(ours.display_width, 1280u);
  EXPECT_EQ(ours.display_height, 720u);
}

// ---- Frame begin and present ----

TEST(FrameTest, PresentIntervalChangesReachTheDeviceOnce) {
  M();
  vos::video::SetVideoModeForTesting(nullptr);
  SetupVideoMode(M().machine.ctx());
  auto* device = vos::GuestToHost<vos::gpu::GraphicsDevice>(*g_graphics_device);
  g_present_interval_setting->value = 1;
  g_render_settings->applied_present_interval = 1;
  device->present_interval = 99u;
  BeginFrame();
  EXPECT_EQ(device->present_interval, 99u);  // unchanged setting: no call
  struct Case {
    int32_t setting;
    uint32_t passed;
  };
  for (const Case& c : {Case{3, 4}, Case{7, 0x80000000u}, Case{-1, 0x80000000u}, Case{0, 0x80000000u},
                        Case{2, 2}, Case{1, 1}}) {
    g_present_interval_setting->value = c.setting;
    BeginFrame();
    EXPECT_EQ(device->present_interval, c.passed) << c.setting;
    EXPECT_EQ(g_render_settings->applied_present_interval, c.setting);
    device->present_interval = 99u;
    BeginFrame();  // the second frame makes no call
    EXPECT_EQ(device->present_interval, 99u) << c.setting;
  }
  EXPECT_EQ(g_present_interval_setting->default_value, 1);
}

TEST(FrameTest, TheRenderSettingsBlockStartsAsTheImageHasItAndHoldsTheSetting) {
  M();
  vos::video::SetVideoModeForTesting(nullptr);
  SetupVideoMode(M().machine.ctx());
  auto* device = vos::GuestToHost<vos::gpu::GraphicsDevice>(*g_graphics_device);
  // The setting's storage is the block itself.
  EXPECT_EQ(uint32_t(g_present_interval_setting->storage), g_render_settings.guest());
  EXPECT_EQ(g_present_interval_setting->value, 1);
  // The block's initial words: the applied interval equals the setting's initial 1, lines have their width and
  // arcs their full turn.
  g_render_settings->applied_present_interval = 5;
  g_render_settings->line_width_scale = 3.0f;
  g_render_settings->shape_arc_sweep = 0.0f;
  vos::CallGuest(M().machine.ctx(), vos::FunctionRegistry::Get().AddressOf("InitRenderSettings"));
  EXPECT_EQ(g_render_settings->applied_present_interval, 1);
  EXPECT_EQ(float(g_render_settings->line_width_scale), 1.0f);
  EXPECT_FLOAT_EQ(float(g_render_settings->shape_arc_sweep), 6.2831855f);  // arcs close on a full turn
  // So the first frame with the initial setting keeps the device's interval.
  g_present_interval_setting->value = 1;
  device->present_interval = 99u;
  BeginFrame();
  EXPECT_EQ(device->present_interval, 99u);
}

TEST(FrameTest, BeginFrameEmptiesEveryBatchAndTheScreenItems) {
  M();
  for (auto* batch : g_line_batches) {
    (*batch)->entry_count = 3;
    (*batch)->write_base = 0x1234u;
    (*batch)->used = 77;
    (*batch)->entries[0].vertex_count = 5;
  }
  *g_screen_item_count = 12;
  BeginFrame();
  for (auto* batch : g_line_batches) {
    EXPECT_EQ((*batch)->entry_count, 0);
    EXPECT_EQ((*batch)->write_base, 0u);
    EXPECT_EQ((*batch)->used, 0);
    EXPECT_EQ((*batch)->entries[0].vertex_count, 5);  // recorded entries stay
  }
  EXPECT_EQ(*g_screen_item_count, 0);
}

TEST(FrameTest, SwapsArePacedToTheRefreshRateWhenThrottled) {
  M();
  using Clock = std::chrono::steady_clock;
  vos::cvar::SetFlag("throttle", "true");
  vos::video::ResetSwapsForTesting();
  // Real waits: a lower bound only, which a busy machine cannot break.
  auto start = Clock::now();
  for (int i = 0; i < 13; ++i) vos::video::VdSwap(1);  // 12 intervals of 1/60 s
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(190));

  // The deadlines asked for, without sleeping: one period apart by the interval, none when immediate or
  // unthrottled.
  std::vector<Clock::time_point> deadlines;
  vos::video::SetSleepUntilForTesting([&](Clock::time_point t) { deadlines.push_back(t); });
  vos::video::ResetSwapsForTesting();
  auto gaps = [&] {
    std::vector<double> out;
    for (size_t i = 1; i < deadlines.size(); ++i)
      out.push_back(std::chrono::duration<double>(deadlines[i] - deadlines[i - 1]).count() * 60.0);
    deadlines.clear();
    return out;
  };
  auto near = [](std::vector<double> got, double periods) {
    for (double g : got)
      if (std::abs(g - periods) > 1e-6) return false;
    return !got.empty();
  };
  for (int i = 0; i < 5; ++i) vos::video::VdSwap(1);
  EXPECT_TRUE(near(gaps(), 1.0));
  for (int i = 0; i < 5; ++i) vos::video::VdSwap(2);
  EXPECT_TRUE(near(gaps(), 2.0));
  for (int i = 0; i < 5; ++i) vos::video::VdSwap(4);  // 4 means three blanks
  EXPECT_TRUE(near(gaps(), 3.0));
  for (int i = 0; i < 50; ++i) vos::video::VdSwap(0x80000000u);  // immediate
  EXPECT_TRUE(deadlines.empty());
  vos::cvar::SetFlag("throttle", "false");
  for (int i = 0; i < 50; ++i) vos::video::VdSwap(1);
  EXPECT_TRUE(deadlines.empty());
  vos::video::SetSleepUntilForTesting(nullptr);
  EXPECT_EQ(vos::video::SwapCount(), 115u);
  EXPECT_EQ(vos::video::VerticalBlanksOf(4), 3u);
  EXPECT_EQ(vos::video::VerticalBlanksOf(0x80000001u), 0u);
}

}  // namespace
