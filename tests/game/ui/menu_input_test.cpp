// The menu framework and its default runner: screens, items, the cursor per slot, moving with wrap, disabled
// items, select, back, adjust and the item-less screens, with the cues they play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/flow_steps.h"
#include "menu_fixture.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using Strings = std::vector<std::string>;

// One row of the cursor table. `disabled` lists the item indices for which the test predicate
// answers false, and `cursor` is stored before the run. An empty `cues` also states that the
// highlight timer must stay untouched.
struct MoveCase {
  const char* what;
  int32_t items;
  std::vector<int32_t> disabled;
  int32_t cursor;
  uint32_t pressed;
  int32_t expected;
  std::vector<int64_t> cues;
};

// On longer screens a move steps past disabled items and round the ends: from 1 with 0 and 4
// disabled, up tries 0, wraps to 4 and lands on 3. Two-item screens do not wrap: up means item 0
// and down means item 1, even if that item is disabled, and a press that changes nothing plays no
// cue.
TEST_F(MenuTest, CursorMovesWrapsAndSkipsDisabledItems) {
  const MoveCase cases[] = {
      {"up from the top wraps", 5, {}, 0, kMenuButtonUp, 4, {22}},
      {"down from the bottom wraps", 5, {}, 4, kMenuButtonDown, 0, {22}},
      {"down skips disabled", 5, {1, 2}, 0, kMenuButtonDown, 3, {22}},
      {"up skips disabled and wraps", 5, {0, 4}, 1, kMenuButtonUp, 3, {22}},
      {"two items: down at the bottom", 2, {}, 1, kMenuButtonDown, 1, {}},
      {"two items: up at the bottom", 2, {}, 1, kMenuButtonUp, 0, {22}},
      {"two items: up at the top", 2, {}, 0, kMenuButtonUp, 0, {}},
      {"two items move without the enabled test", 2, {1}, 0, kMenuButtonDown, 1, {22}},
      {"one item: up, no cue", 1, {}, 0, kMenuButtonUp, 0, {}},
      {"one item: down, no cue", 1, {}, 0, kMenuButtonDown, 0, {}},
      {"saved cursor past the end resets", 4, {}, 7, 0, 0, {}},
      {"disabled under the cursor: previous enabled, no cue", 5, {2}, 2, 0, 1, {}},
      {"disabled under the cursor wraps to the bottom", 5, {0}, 0, 0, 4, {}},
      {"all disabled: stays, still cues", 3, {0, 1, 2}, 1, kMenuButtonDown, 1, {22}},
      {"up then down in one frame", 5, {}, 2, kMenuButtonUp | kMenuButtonDown, 2, {22, 22}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Screen(c.items, 3);
    // The answers are shared by all the cases, so those the previous case disabled have to be
    // enabled again.
    MenuEnabled().fill(true);
    for (int32_t i : c.disabled) MenuEnabled()[size_t(i)] = false;
    // Written directly because SetCursor refuses a disabled item or an index past the end, and
    // some cases start on exactly those.
    g_menu_state->saved_cursor[3] = c.cursor;
    // GoToScreen zeroes this timer, so the marker has to be set after the screen is built. A cued
    // move sets it back to 0.
    g_menu_state->highlight_timer = 1.0f;
    ozu::test::ClearRecordedCalls();
    Press(c.pressed);
    EXPECT_EQ(MenuSystem::GetCursor(), c.expected);
    EXPECT_EQ(Cues(), c.cues);
    // Exact comparison works because Press calls Run and not Update, so no frame time is added to
    // the timer.
    EXPECT_EQ(float(g_menu_state->highlight_timer), c.cues.empty() ? 1.0f : 0.0f);
  }
}

// The last number of a handler's entry is the pressed mask it was given: A alone logs 2, and up
// with A logs 6. The back button's handler gets index -1 and label 0, since no item was chosen.
TEST_F(MenuTest, SelectBackAndAdjustCallOneHandlerWithTheirCues) {
  MenuSystem::GoToScreen(2, BackHandler(), 0, 1, 0, 0);
  MenuSystem::AddItem(40, HandlerA(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(41, BackHandler(), 0, 0, 0, 0, 0);
  // The only item here with a predicate, so "Pred" entries appear just in the steps that start on
  // it or move to it.
  MenuSystem::AddItem(42, HandlerB(), 0, 1, Predicate(), 0, 0);
  MenuSystem::AddItem(43, 0, 0, 1, 0, 0, 0);

  struct Step {
    int32_t cursor;
    uint32_t pressed;
    Strings calls;
    std::vector<int64_t> cues;
  };
  // The steps share one screen, which is not rebuilt between them. Each sets its own cursor,
  // because a step such as up with A leaves it on another item.
  const Step steps[] = {
      {0, kMenuButtonA, {"A 0 40 2"}, {24}},
      {0, kMenuButtonStart, {"A 0 40 1"}, {24}},
      {1, kMenuButtonA, {"Back 1 41 2"}, {23}},               // the screen's back handler as an item
      {2, kMenuButtonA, {"Pred 2 42", "Pred 2 42", "B 2 42 2"}, {}},  // adjustable: no cue
      {2, kMenuButtonRight, {"Pred 2 42", "Pred 2 42", "B 2 42 20"}, {}},
      {0, kMenuButtonLeft, {}, {}},                           // not adjustable
      {3, kMenuButtonA, {}, {}},                              // no handler
      {3, kMenuButtonRight, {}, {}},
      {0, kMenuButtonBack, {"Back -1 0 40"}, {23}},
      {3, kMenuButtonUp | kMenuButtonA, {"Pred 2 42", "Pred 2 42", "B 2 42 6"}, {22}},  // up, then select
      {1, kMenuButtonA | kMenuButtonBack, {"Back 1 41 42"}, {23}},        // select wins over back
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "cursor " << s.cursor << " pressed " << s.pressed);
    g_menu_state->saved_cursor[2] = s.cursor;
    MenuCalls().clear();
    ozu::test::ClearRecordedCalls();
    Press(s.pressed);
    EXPECT_EQ(MenuCalls(), s.calls);
    EXPECT_EQ(Cues(), s.cues);
  }

  // A disabled adjustable item (nowhere else to go) ignores select and adjust.
  MenuSystem::GoToScreen(2, BackHandler(), 0, 1, 0, 0);
  MenuSystem::AddItem(42, HandlerB(), 0, 1, Predicate(), 0, 0);
  // The predicate answers by item index, not by label, so the only item, labelled 42, is governed
  // by entry 0.
  MenuEnabled()[0] = false;
  for (uint32_t pressed : {uint32_t(kMenuButtonA), uint32_t(kMenuButtonLeft)}) {
    MenuCalls().clear();
    ozu::test::ClearRecordedCalls();
    Press(pressed);
    // The exact list also proves that handler B did not run: only the predicate left entries.
    EXPECT_EQ(MenuCalls(), (Strings{"Pred 0 42", "Pred 0 42", "Pred 0 42"})) << pressed;
    EXPECT_TRUE(Cues().empty());
  }
}

// With no items there is nothing to move to or adjust, so up and left must leave no trace, while
// select and back still reach the screen's own handlers with index -1 and label 0.
TEST_F(MenuTest, ItemLessScreenTakesSelectAndBack) {
  MenuSystem::GoToScreen(0, BackHandler(), 0, 0, 0, 0);
  MenuSystem::SetAltHandler(AltHandler());
  for (uint32_t pressed : {uint32_t(kMenuButtonUp), uint32_t(kMenuButtonLeft)}) Press(pressed);
  EXPECT_TRUE(MenuCalls().empty());
  Press(kMenuButtonA);
  Press(kMenuButtonBack);
  // The log is not cleared between the two presses, so this checks their order as well: select
  // goes to the alternate handler, back to the back handler.
  EXPECT_EQ(MenuCalls(), (Strings{"Alt -1 0 2", "Back -1 0 40"}));
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24, 23}));

  // Without an alternate handler select calls the back handler, with the select cue.
  MenuSystem::GoToScreen(0, BackHandler(), 0, 0, 0, 0);
  MenuCalls().clear();
  ozu::test::ClearRecordedCalls();
  // The previous GoToScreen dropped the alternate handler, which is why select falls through here.
  // The cue is 24, whereas an item that carries the back handler plays 23.
  Press(kMenuButtonStart);
  EXPECT_EQ(MenuCalls(), (Strings{"Back -1 0 1"}));
  EXPECT_EQ(Cues(), (std::vector<int64_t>{24}));

  // Nothing at all: nothing happens.
  MenuSystem::GoToScreen(0, 0, 0, 0, 0, 0);
  ozu::test::ClearRecordedCalls();
  Press(kMenuButtonA | kMenuButtonBack);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(MenuTest, GoToScreenKeepsOrResetsTheSlotCursorAndClearsTheScreen) {
  Screen(6, 3);
  // A cursor other than 0 is needed to tell a kept position from a reset one.
  ASSERT_TRUE(MenuSystem::SetCursor(ctx, 4));
  MenuSystem::SetAltHandler(AltHandler());
  MenuSystem::SetPromptFiller(PromptFiller());
  MenuSystem::SetItemDrawer(ItemDrawer());
  MenuSystem::SetDrawFlagA(1);
  MenuSystem::SetDrawFlagB(1);
  MenuSystem::SetDrawFlagC(1);
  MenuSystem::SetMinItemWidth(50.0f);
  g_menu_state->screen_timer = 3.0f;
  g_menu_state->layout_y = 77.0f;

  // In order, the arguments are the slot, back handler, screen draw, cursor reset, update callback
  // and title id, as the checks below show.
  MenuSystem::GoToScreen(3, 0, ScreenDraw(), 0, UpdateHook(), 9);
  const MenuState& s = *g_menu_state;
  // The cursor survives although the new screen has no items yet: it is not checked against the
  // item count at this point.
  EXPECT_EQ(MenuSystem::GetCursor(), 4);
  EXPECT_EQ(MenuSystem::GetItemCount(), 0);
  EXPECT_EQ(MenuSystem::GetScreenSlot(), 3);
  EXPECT_EQ(MenuSystem::GetBackHandler(), 0u);
  EXPECT_EQ(uint32_t(s.screen_draw), ScreenDraw());
  EXPECT_EQ(uint32_t(s.update_callback), UpdateHook());
  EXPECT_EQ(int32_t(s.title_id), 9);
  // Joined with OR, the three addresses give 0 only if each of them was cleared.
  EXPECT_EQ(uint32_t(s.alt_handler) | uint32_t(s.prompt_filler) | uint32_t(s.item_drawer), 0u);
  EXPECT_EQ(s.draw_flag_a | s.draw_flag_b | s.draw_flag_c, 0);
  EXPECT_EQ(float(s.min_item_width) + float(s.screen_timer) + float(s.highlight_timer), 0.0f);
  EXPECT_EQ(float(s.layout_y), 77.0f);  // left to the drawing

  MenuSystem::GoToScreen(3, 0, 0, 1, 0, 0);
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
  // The reset argument below is 0, so a cleared cursor can only come from the special treatment of
  // slot 0.
  g_menu_state->saved_cursor[0] = 5;
  MenuSystem::GoToScreen(0, 0, 0, 0, 0, 0);  // slot 0 remembers nothing
  EXPECT_EQ(int32_t(g_menu_state->saved_cursor[0]), 0);

  // A slot outside the table is refused (slot 0 is used) rather than writing past the cursors.
  g_menu_state->saved_cursor[9] = 2;
  MenuSystem::GoToScreen(12, 0, 0, 1, 0, 0);
  EXPECT_EQ(MenuSystem::GetScreenSlot(), 0);
  EXPECT_EQ(int32_t(g_menu_state->saved_cursor[9]), 2);
  EXPECT_EQ(int32_t(g_menu_state->slot), 0);
}

// The table holds 24 items, indices 0 to 23. Labels are 100 plus the index, so the last one kept
// is 123, and queries outside the range answer 0 or false.
TEST_F(MenuTest, ItemTableLimitsAndQueries) {
  Screen(25, 4);
  EXPECT_EQ(MenuSystem::GetItemCount(), 24);
  EXPECT_EQ(MenuSystem::GetItemId(23), 123);
  EXPECT_EQ(int32_t(g_menu_state->slot), 4);  // the 25th item wrote nothing past the table
  for (int32_t n : {-1, 24, 25}) {
    EXPECT_EQ(MenuSystem::GetItemId(n), 0) << n;
    EXPECT_FALSE(MenuSystem::IsItemEnabled(ctx, n)) << n;
  }

  Screen(3, 4);
  MenuEnabled()[1] = false;
  MenuCalls().clear();
  EXPECT_FALSE(MenuSystem::IsItemEnabled(ctx, 1));
  // One query asks the predicate exactly once, with the item's index and label.
  EXPECT_EQ(MenuCalls(), (Strings{"Pred 1 101"}));
  g_menu_state->saved_cursor[4] = 2;
  EXPECT_FALSE(MenuSystem::SetCursor(ctx, 1));
  // Index 3 is just past the three items. Like the disabled item 1, it is refused and the cursor
  // stays at 2.
  EXPECT_FALSE(MenuSystem::SetCursor(ctx, 3));
  EXPECT_EQ(MenuSystem::GetCursor(), 2);
  EXPECT_EQ(MenuSystem::GetSelectedItemId(), 102);
  // Entry 3 held label 103 on the 25-item screen before this one, so the answer must depend on the
  // current item count.
  g_menu_state->saved_cursor[4] = 3;
  EXPECT_EQ(MenuSystem::GetSelectedItemId(), 0);

  // Items without a predicate are enabled; SetCursor neither cues nor restarts the pulse.
  MenuSystem::GoToScreen(4, 0, 0, 0, 0, 0);
  MenuSystem::AddItem(7, 0, 0, 0, 0, 0, 0);
  MenuSystem::AddItem(8, 0, 0, 0, 0, 0, 0);
  g_menu_state->highlight_timer = 0.5f;
  ozu::test::ClearRecordedCalls();
  EXPECT_TRUE(MenuSystem::SetCursor(ctx, 1));
  EXPECT_EQ(float(g_menu_state->highlight_timer), 0.5f);
  EXPECT_TRUE(Cues().empty());
  MenuSystem::RestartHighlight();
  EXPECT_EQ(float(g_menu_state->highlight_timer), 0.0f);
}

TEST_F(MenuTest, UpdateAdvancesClockFadeAndPulse) {
  Screen(3, 1);
  g_game_flow->fade_level = 0.0f;
  Update(kMenuButtonDown);
  EXPECT_EQ(MenuSystem::GetCursor(), 1);
  // The move restarted the pulse, then the update advanced it once.
  EXPECT_FLOAT_EQ(float(g_menu_state->highlight_timer), *g_frame_delta * kHighlightSpeed);
  EXPECT_FLOAT_EQ(float(g_menu_state->screen_timer), *g_frame_delta);

  // Starts at 1 because the update with the down press has already taken one fade step. The limit
  // of 1000 ends the loop if the fade never reaches 1.
  int frames = 1;
  while (g_game_flow->fade_level < 1.0f && frames < 1000) Update(), ++frames;
  EXPECT_EQ(frames, int(std::ceil(1.0f / kMenuFadeStep)));
  // One more update after the fade is complete shows that the level stops at exactly 1 and does
  // not run on.
  Update();
  EXPECT_EQ(float(g_game_flow->fade_level), 1.0f);

  // Whatever the frame time, the phase stays within half a wrap.
  *g_frame_delta = 0.37f;
  for (int i = 0; i < 500; ++i) {
    Update();
    // The absolute value is taken because the bound applies on both sides of zero; the small
    // allowance covers float rounding.
    ASSERT_LE(std::fabs(double(float(g_menu_state->highlight_timer))), 0.5 * kHighlightWrap + 1e-6) << i;
  }
}

TEST_F(MenuTest, UpdateCallbackReplacesTheDefaultRunner) {
  Screen(3, 1);
  // Set after Screen, whose GoToScreen call passes 0 for the callback and would clear it.
  g_menu_state->update_callback = UpdateHook();
  Update(kMenuButtonDown);
  // The hook logs the mask 8 for down and then runs the default runner, which asks about item 0
  // under the cursor and item 1, where the move lands.
  EXPECT_EQ(MenuCalls(), (Strings{"Update 8", "Pred 0 100", "Pred 1 101"}));
  EXPECT_EQ(MenuSystem::GetCursor(), 1);

  // The game flow's step runs the menus in the front end, through the register contract.
  MenuCalls().clear();
  g_game_flow->state = kFlowFrontEnd;
  StepGameFlow(ctx);
  // Has to stop the test on an empty log, since the next line reads the first entry. Only that
  // entry is compared; the mask 0 means no new presses.
  ASSERT_FALSE(MenuCalls().empty());
  EXPECT_EQ(MenuCalls()[0], "Update 0");
}

}  // namespace
