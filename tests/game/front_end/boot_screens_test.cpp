// The boot splash and the banner screen: the phase timer and its strict end, skips, the hold flag, the logo's
// spring, the region line, the hand-over to the start menu; the banner screen's way out.
#include <cmath>

#include "cue/cue_names.h"
#include "front_end_fixture.h"
#include "render/render_tunables.h"
#include "vos/kernel/console_settings.h"

namespace {

using namespace ozu;
using namespace ozu::test;

class BootScreensTest : public FrontEndTest {
 protected:
  SplashState& splash() { return *g_splash_state; }
  // Frames until the phase changes; a frame delta of 0.25 puts the timer exactly on the phase end after 16.
  int FramesToPhaseEnd() {
    int n = 0;
    const uint8_t phase = splash().phase;
    while (splash().phase == phase && menu().slot != kSlotStartMenu && n < 1000) {
      Frame();
      ++n;
    }
    return n;
  }
};

TEST_F(BootScreensTest, EachPhaseEndsStrictlyPastItsEndAndHandsOverToTheStartMenu) {
  EXPECT_EQ(int32_t(menu().slot), kSlotTransient);
  EXPECT_EQ(uint32_t(menu().update_callback), At<&SplashScreen::Update>());
  Frames(16);
  EXPECT_EQ(float(splash().phase_time), kSplashPhaseEnd);
  EXPECT_EQ(splash().phase, 0);
  *g_bloom_level = 0.5f;
  Frame();  // the first frame past the end
  EXPECT_EQ(splash().phase, 1);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kSplashPhaseCue}));
  EXPECT_EQ(float(*g_bloom_level), 1.0f);
  // That frame's drawing already shows the logo, dark and without width.
  Draw();
  std::vector<ScreenItem> items = ScreenItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(uint32_t(items[0].texture), uint32_t(g_image_textures->squareImage));
  EXPECT_EQ(float(items[0].w), 0.0f);
  EXPECT_EQ(float(items[0].alpha), 0.0f);
  EXPECT_EQ(items[0].pass_flag, 0);
  // Phase 1 runs its own 16 frames and ends on the 17th with the music and the start menu.
  ozu::test::ClearRecordedCalls();
  EXPECT_EQ(FramesToPhaseEnd(), 17);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  // The front end's music and its selector, nothing else.
  EXPECT_EQ(Cues(), (std::vector<int64_t>{28}));
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicSelector), 0.0f);
  // The splash held the menus and the stars dark; the start menu then fades in from the first step.
  EXPECT_EQ(float(flow().fade_level), kMenuFadeStep);
  EXPECT_EQ(float(*g_starfield_fade), 0.0f);
  Frame();
  EXPECT_EQ(float(flow().fade_level), 2 * kMenuFadeStep);
}

TEST_F(BootScreensTest, ASkipJumpsToTheSkipPointOnceAndTheHoldFlagStopsOnlyTheTimer) {
  *g_frame_delta = 0.05f;
  Frames(2);
  Pad(1)->state.buttons = vos::input::kStart;  // any pad drives the splash
  Frame();
  EXPECT_EQ(float(splash().phase_time), kSplashSkipTime);
  Frame();  // still held: not a new press
  EXPECT_NEAR(float(splash().phase_time), kSplashSkipTime + 0.05f, 1e-5f);
  Pad(1)->state.buttons = 0;
  Frame();
  Press(1, vos::input::kA);  // past the skip point already: the timer just runs on
  EXPECT_NEAR(float(splash().phase_time), kSplashSkipTime + 0.2f, 1e-5f);
  EXPECT_EQ(splash().phase, 0);

  // Held: the timer stands, the fade-in and the spring still move, and a skip still moves the timer.
  *g_frame_delta = 0.25f;
  splash() = SplashState{};
  splash().phase = 1;
  g_splash_hold->value = 1;
  Frames(3);
  EXPECT_EQ(float(splash().phase_time), 0.0f);
  EXPECT_EQ(float(splash().fade), 1.0f);
  EXPECT_GT(float(splash().spring_position), 0.0f);
  Press(0, vos::input::kA);
  EXPECT_EQ(float(splash().phase_time), kSplashSkipTime);
}

TEST_F(BootScreensTest, TheLogoSpringsUnclampedAndStaysShutWithoutStiffness) {
  Frames(17);
  ASSERT_EQ(splash().phase, 1);
  float widest = 0.0f;
  g_splash_hold->value = 1;
  for (int i = 0; i < 60; ++i) {
    Frame();
    widest = std::max(widest, float(splash().spring_position));
  }
  EXPECT_GT(widest, 1.0f);  // it overshoots the full width before it settles
  EXPECT_NEAR(float(splash().spring_position), 1.0f, 0.05f);

  SplashScreen::Restart(0);
  EXPECT_EQ(float(splash().spring_position), 0.0f);
  EXPECT_EQ(float(splash().fade), 0.0f);
  EXPECT_EQ(splash().phase, 1);
  g_splash_spring_stiffness->value = 0.0f;
  for (int i = 0; i < 20; ++i) {
    Frame();
    Draw();
    ASSERT_EQ(ScreenItems().size(), 1u);
    EXPECT_EQ(float(ScreenItems()[0].w), 0.0f);
  }
}

TEST_F(BootScreensTest, TheRegionLineShowsForRegionsWithoutAGroupOrWhenForced) {
  SetString(kSplashRegionString, "AAAA");
  Frames(17);
  splash().fade = 1.0f;
  splash().phase_time = 1.0f;
  struct Case {
    uint32_t region;
    bool always;
    bool shown;
  };
  const Case cases[] = {{0x00FF, false, true}, {0x0000, false, true}, {0x01FF, false, false},
                        {0x02FE, false, false}, {0x0100, false, false}, {0x02FE, true, true}};
  const uint32_t saved = vos::cvar::FLAGS_console_region;
  vos::cvar::FLAGS_console_region = 0x02FE;
  Draw();
  const size_t without = QuadCount(kOverlayCoreBatch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    vos::cvar::FLAGS_console_region = c.region;
    g_splash_region_line_always->value = c.always;
    Draw();
    EXPECT_EQ(QuadCount(kOverlayCoreBatch), without + (c.shown ? 4 : 0));
  }
  vos::cvar::FLAGS_console_region = saved;
}

TEST_F(BootScreensTest, PhaseZeroShowsOnlyTheFlaggedPictureFadingInAndOut) {
  struct Case {
    float time, fade, level;
  };
  // Fade-in by the fade level, full, then the linear fade-out that is dark kSplashFadeOutLead before the end.
  const Case cases[] = {{1.0f, 0.5f, 0.5f}, {2.0f, 1.0f, 1.0f}, {3.5f, 1.0f, 0.5f}, {3.75f, 1.0f, 0.0f},
                        {3.9f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    splash().phase_time = c.time;
    splash().fade = c.fade;
    Draw();
    std::vector<ScreenItem> items = ScreenItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].pass_flag, 1);
    EXPECT_EQ(uint32_t(items[0].texture), uint32_t(g_image_textures->splashImage));
    EXPECT_EQ(float(items[0].w), kScreenWidth);
    EXPECT_EQ(float(items[0].h), kScreenHeight);
    EXPECT_FLOAT_EQ(float(items[0].alpha), c.level) << c.time;
    EXPECT_EQ(QuadCount(kOverlayCoreBatch), 0u);
  }
}

TEST_F(BootScreensTest, WithoutASecondPhaseTheSplashEndsAfterThePicture) {
  splash().skip_second_phase = 1;
  Frames(17);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{28}));  // the front end's music only
}

TEST_F(BootScreensTest, TheBannerScreenLeavesOnAOrStartOnly) {
  for (uint16_t button : {vos::input::kA, vos::input::kStart}) {
    BannerScreen::Open();
    flow().fade_level = 0.5f;
    Draw();
    ASSERT_EQ(ScreenItems().size(), 1u);
    EXPECT_EQ(ScreenItems()[0].pass_flag, 1);
    EXPECT_EQ(float(ScreenItems()[0].alpha), 1.0f);
    EXPECT_FLOAT_EQ(float(ScreenItems()[0].r), 0.25f * kLineColourScale);  // fade 0.5 x brightness 0.5
    EXPECT_EQ(uint32_t(ScreenItems()[0].texture), uint32_t(g_image_textures->bannerStrip));
    for (uint16_t ignored : {vos::input::kB, vos::input::kBack}) Press(0, ignored);
    EXPECT_EQ(uint32_t(menu().screen_draw), At<&BannerScreen::Draw>());
    ozu::test::ClearRecordedCalls();
    Press(0, button);
    EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
    EXPECT_EQ(Cues(), (std::vector<int64_t>{kMenuCueSelect}));
  }
}

}  // namespace
