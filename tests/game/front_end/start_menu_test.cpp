// The start menu and its exit confirmation driven by pads: the items in order, the sign-in gate, which items bind
// the menus to a controller, B doing nothing; the start screen layer's images, pulses and panels.
#include <cmath>

#include "flow/flow_steps.h"
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "front_end/options_screen.h"
#include "front_end_fixture.h"
#include "front_end/profile_prompt.h"
#include "online/sign_in.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using vos::input::kA;
using vos::input::kB;
using vos::system::xam::Panel;

class StartMenuTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SkipSplash();
  }
  // Selects item n of the start menu with pad `pad` and stops before the frame's end, while a system panel the
  // item opened is still up (headless, it closes at the frame's end).
  void Select(int32_t n, int pad) {
    StartMenu::Open(0);
    MenuSystem::SetCursor(ctx, n);
    ozu::test::ClearRecordedCalls();
    ClearOnlineTasks();
    Pad(pad)->state.buttons = kA;
    PumpOnlineNotifications();
    StepGameFlow(ctx);
    Pad(pad)->state.buttons = 0;
  }
};

TEST_F(StartMenuTest, BootsIntoTheStartMenuWithItsSixItemsAndLegend) {
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2, 4, 16, 5, 7}));
  EXPECT_EQ(int32_t(menu().title_id), 0);
  EXPECT_EQ(uint32_t(menu().back_handler), 0u);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&StartMenu::Draw>());
  EXPECT_EQ(uint32_t(menu().prompt_filler), At<&BuildStandardLegend>());
  EXPECT_EQ(int32_t(flow().menu_user), -1);
  // B and Back do nothing: no back handler, no cue, the same screen.
  CursorTo(2);
  ozu::test::ClearRecordedCalls();
  Press(0, kB);
  Press(0, vos::input::kBack);
  EXPECT_TRUE(Cues().empty());
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  EXPECT_EQ(MenuSystem::GetCursor(), 2);
}

TEST_F(StartMenuTest, ItemsPassTheSignInGateAndBindTheMenus) {
  struct Case {
    int32_t item;
    bool binds;
  };
  const Case cases[] = {
      {0, true},  // the profile prompt over the start menu
      {1, true},  // the player set-up screen, with only pad 1 joined
      {2, true},  // the leaderboard mode list
      {4, true},  // the options menu
  };
  users().SignOut(2);
  Frames(kSignOutGraceFrames);
  users().SignIn(1, "Bob");
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // A pad without a player gets the sign-in panel and the menu stays as it was.
    Select(c.item, 2);
    EXPECT_EQ(users().open_panel(), Panel::kSignin);
    EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
    EXPECT_EQ(int32_t(flow().menu_user), -1);
    Frames(2);  // the panel closes
    // A signed-in pad carries the item out for itself.
    Select(c.item, 1);
    if (c.item == 2) {
      EXPECT_EQ(int32_t(menu().slot), kSlotLeaderboardModeList);
      EXPECT_EQ(uint32_t(menu().back_handler), At<&StartMenu::Reopen>());
    } else if (c.item == 4) {
      EXPECT_EQ(int32_t(menu().slot), kSlotOptions);
    } else if (c.item == 0) {
      EXPECT_EQ(uint32_t(menu().screen_draw), At<&ProfilePrompt::Draw>());
      EXPECT_EQ(uint32_t(g_profile_prompt->continuation), At<&MainMenu::BuildAndRefresh>());
    } else {
      EXPECT_EQ(int32_t(menu().slot), kSlotLobby);
      EXPECT_EQ(LobbyState::CountJoined(), 1);
      EXPECT_EQ(g_lobby_state->players[1].joined, 1);
    }
    EXPECT_EQ(int32_t(flow().menu_user), c.binds ? 1 : -1);
    EXPECT_EQ(users().open_panel(), Panel::kNone);
    if (c.item == 0) {
      // The profile is not loaded yet: it is read first, and the prompt shows over the start menu meanwhile.
      EXPECT_EQ(ProfileReads(), (std::vector<int64_t>{1}));
      EXPECT_EQ(uint32_t(g_profile_prompt->underlying_draw), At<&StartMenu::Draw>());
    }
    Frame();
  }
}

TEST_F(StartMenuTest, TheAchievementsItemOpensThePanelWithoutBindingAndRefusesBadPads) {
  Select(3, 0);
  EXPECT_EQ(users().open_panel(), Panel::kAchievements);
  EXPECT_EQ(int32_t(flow().menu_user), -1);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  Frames(2);
  for (int32_t pad : {-1, 4, 17}) {
    MenuInput* input = machine.New<MenuInput>();
    input->pad = pad;
    MenuItemRef* ref = machine.New<MenuItemRef>();
    StartMenu::OnAchievements(input, ref);
    EXPECT_EQ(users().open_panel(), Panel::kNone) << pad;
  }
}

TEST_F(StartMenuTest, TheExitConfirmationOpensOnStayAndBackKeepsTheStartCursor) {
  Select(5, 0);
  EXPECT_EQ(int32_t(menu().title_id), kExitConfirmTitle);
  EXPECT_EQ(Items(), (std::vector<int32_t>{kConfirmItemNo, kConfirmItemYes}));
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
  CursorTo(1);
  ozu::test::ClearRecordedCalls();
  Press(0, kB);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kMenuCueBack}));
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  EXPECT_EQ(MenuSystem::GetCursor(), 5);
  // A transient screen starts on its first item whatever was chosen last time.
  Press(0, kA);
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
  Press(0, kA);  // "no": back to the start menu
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  EXPECT_EQ(exits_, 0);
  Press(0, kA);
  CursorTo(1);
  Press(0, kA);  // "yes": the title leaves for the system menu
  EXPECT_EQ(exits_, 1);
}

TEST_F(StartMenuTest, TheStartLayerQueuesBannerAndBadgeAndTheBar) {
  *g_banner_pulse_phase = 0.0f;
  *g_badge_pulse_phase = 0.0f;
  *g_frame_delta = 0.5f;
  Draw();
  std::vector<ScreenItem> items = ScreenItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(uint32_t(items[0].texture), uint32_t(g_image_textures->bannerStrip));
  EXPECT_EQ(float(items[0].w), kScreenWidth);
  EXPECT_EQ(float(items[0].h), kLayoutSpan);
  EXPECT_EQ(float(items[0].alpha), 1.0f);  // no pulse by default: the banner's level stays its base
  EXPECT_EQ(uint32_t(items[1].texture), uint32_t(g_image_textures->bannerSquare));
  EXPECT_EQ(float(items[1].w), kLayoutSpan);
  const float badge = g_start_badge_level->value + g_start_badge_pulse->value * std::cos(0.5f * 1.5f);
  EXPECT_FLOAT_EQ(float(items[1].alpha), badge);
  EXPECT_FLOAT_EQ(float(*g_banner_pulse_phase), 0.5f);  // the phase runs even without a pulse
  for (const ScreenItem& item : items) EXPECT_EQ(item.pass_flag, 0);
  // The bar: one panel edge across the screen at the frame's anchor; no band below the text.
  const size_t with_bar = QuadCount(kPanelBatch) + QuadCount(kOverlayCoreBatch);
  g_start_bar_visible->value = 0;
  Draw();
  EXPECT_LT(QuadCount(kPanelBatch) + QuadCount(kOverlayCoreBatch), with_bar);

  // Flagged together; a zero badge scale still queues a badge of size 0; a hidden badge's phase holds.
  g_start_images_flagged->value = 1;
  g_start_badge_scale->value = 0.0f;
  Draw();
  items = ScreenItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].pass_flag, 1);
  EXPECT_EQ(items[1].pass_flag, 1);
  EXPECT_EQ(float(items[1].w), 0.0f);
  g_start_badge_visible->value = 0;
  const float held = *g_badge_pulse_phase;
  Draw();
  EXPECT_EQ(ScreenItems().size(), 1u);
  EXPECT_EQ(float(*g_badge_pulse_phase), held);
}

}  // namespace
