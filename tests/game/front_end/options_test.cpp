// The options screens, the mode list and mode information pages, the menu widgets' markers and the scrolling
// text, driven by pads through the game flow.
#include <cmath>
#include <limits>

#include "foundation/registered_variable.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "front_end/options_screen.h"
#include "front_end/scroll_text.h"
#include "front_end_fixture.h"
#include "front_end/profile_prompt.h"
#include "vos/base/title_close.h"

namespace {

using namespace ozu;
using namespace ozu::test;
using vos::input::kA;
using vos::input::kB;
using vos::input::kDpadLeft;
using vos::input::kDpadRight;
using vos::input::kX;

class OptionsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SkipSplash();
  }
  // The options from the start menu's item, chosen with pad 0.
  void EnterOptions() {
    StartMenu::Open(0);
    MenuSystem::SetCursor(ctx, 4);
    Press(0, kA);
    ASSERT_EQ(int32_t(menu().slot), kSlotOptions);
    ozu::test::ClearRecordedCalls();
  }
  // Opens the options menu's item n.
  void OpenItem(int32_t n) {
    MenuSystem::SetCursor(ctx, n);
    Press(0, kA);
    ozu::test::ClearRecordedCalls();
  }
  PlayerSlot& slot() { return *PlayerSlots::Get(0); }
  static std::vector<std::string> WriteTasks() {
    std::vector<std::string> kinds;
    for (uint32_t task : WorkerTasks(g_task_worker_b.get()))
      if (TaskKind(task) == "ProfileWriteTask") kinds.push_back("write");
    return kinds;
  }
};

TEST_F(OptionsTest, TheMenuHasFourItemsOutsideAGameAndThreeInOne) {
  EnterOptions();
  EXPECT_EQ(Items(), (std::vector<int32_t>{15, 17, 18, 19}));
  EXPECT_EQ(int32_t(menu().title_id), kOptionsTitle);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&StartMenu::DrawShapeLayer>());
  StartGame();
  Press(0, vos::input::kStart);  // pause
  ASSERT_EQ(int32_t(menu().slot), kSlotPauseMenu);
  MenuSystem::SetCursor(ctx, 1);
  Press(0, kA);
  ASSERT_EQ(int32_t(menu().slot), kSlotOptions);
  EXPECT_EQ(Items(), (std::vector<int32_t>{15, 17, 18}));
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&HudScreen::Draw>());
}

TEST_F(OptionsTest, TogglesTurnOffOnlyWithLeftAndOnOnlyWithRight) {
  struct Case {
    int32_t item;
    uint32_t bit;
    bool set_before;
    uint16_t button;
    bool set_after;
    bool cue;
  };
  const Case cases[] = {
      {0, kOptionMoveRightStick, true, kDpadRight, true, false},  {0, kOptionMoveRightStick, true, kDpadLeft, false, true},
      {0, kOptionMoveRightStick, false, kDpadLeft, false, false}, {1, kOptionAimRightStick, false, kDpadRight, true, true},
      {2, kOptionBombShoulders, true, kA, true, false},          {2, kOptionBombShoulders, false, kA, false, false},
  };
  EnterOptions();
  OpenItem(1);
  ASSERT_EQ(Items(), (std::vector<int32_t>{12, 13, 14}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " button " << c.button << " set " << c.set_before);
    MenuSystem::SetCursor(ctx, c.item);
    slot().option_flags = c.set_before ? (0x10u | c.bit) : 0x10u;
    *g_options_changed = 0;
    ozu::test::ClearRecordedCalls();
    Press(0, c.button);
    EXPECT_EQ((slot().option_flags & c.bit) != 0, c.set_after);
    EXPECT_EQ(slot().option_flags & 0x10u, 0x10u);  // other bits stay
    EXPECT_EQ(Cues(), c.cue ? std::vector<int64_t>{kMenuCueSelect} : std::vector<int64_t>{});
    EXPECT_EQ(*g_options_changed, c.cue ? 1 : 0);
  }
}

TEST_F(OptionsTest, VolumesStopAtTheirBoundsButStillCountAsAChange) {
  struct Case {
    int32_t item;
    float before;
    uint16_t button;
    float after;
    bool cue;
  };
  const Case cases[] = {
      {0, 1.0f, kDpadRight, 1.0f, false}, {0, 0.0f, kDpadLeft, 0.0f, false},
      {1, 0.5f, kDpadLeft, 0.375f, true}, {1, 0.875f, kDpadRight, 1.0f, true},
      {0, 0.1f, kDpadLeft, 0.0f, true},
  };
  EnterOptions();
  OpenItem(2);
  ASSERT_EQ(Items(), (std::vector<int32_t>{11, 10, 26}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " from " << c.before);
    be<float>& field = c.item == 0 ? slot().sfx_volume : slot().music_volume;
    MenuSystem::SetCursor(ctx, c.item);
    field = c.before;
    *g_options_changed = 0;
    ozu::test::ClearRecordedCalls();
    Press(0, c.button);
    EXPECT_EQ(float(field), c.after);
    EXPECT_EQ(Cues(), c.cue ? std::vector<int64_t>{kMenuCueSelect} : std::vector<int64_t>{});
    EXPECT_EQ(*g_options_changed, 1);
  }
  // The markers follow the number shown, not the value kept.
  EXPECT_EQ(VolumeDisplayNumber(0.004f), 0);
  EXPECT_EQ(VolumeDisplayNumber(0.005f), 1);
  EXPECT_EQ(VolumeDisplayNumber(1.0f), 100);
  EXPECT_EQ(VolumeDisplayNumber(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
}

TEST_F(OptionsTest, TheScoreTargetMovesBetweenZeroAndOneAndOtherValuesDrawNoRow) {
  EnterOptions();
  OpenItem(2);
  MenuSystem::SetCursor(ctx, 2);
  slot().display_option = 0;
  Press(0, kDpadLeft);
  EXPECT_EQ(int32_t(slot().display_option), 0);
  Press(0, kDpadRight);
  EXPECT_EQ(int32_t(slot().display_option), 1);
  Press(0, kDpadRight);
  EXPECT_EQ(int32_t(slot().display_option), 1);
  slot().display_option = -1;  // from a damaged profile: right still moves it into range
  Press(0, kDpadRight);
  EXPECT_EQ(int32_t(slot().display_option), 0);

  TextBlock* block = machine.New<TextBlock>();
  for (int32_t value : {0, 1, 2}) {
    TextBlock::Reset(block);
    slot().display_option = value;
    OptionsScreen::DrawScoreTargetValue(block);
    EXPECT_EQ(int32_t(block->line_count) > 0, value != 2) << value;
  }
}

TEST_F(OptionsTest, LeavingAfterAChangeSavesOnceAndAReEntryStartsClean) {
  EnterOptions();
  OpenItem(2);
  slot().sfx_volume = 0.5f;
  Press(0, kDpadLeft);
  Press(0, kB);  // back to the options menu, the change kept
  ASSERT_EQ(int32_t(menu().slot), kSlotOptions);
  EXPECT_EQ(MenuSystem::GetCursor(), 2);
  EXPECT_EQ(*g_options_changed, 1);
  OpenItem(1);
  Press(0, kB);
  ClearOnlineTasks();
  Press(0, kB);  // leave the options: one profile write, then the prompt over the start menu
  EXPECT_EQ(WriteTasks(), (std::vector<std::string>{"write"}));
  EXPECT_EQ(uint32_t(g_profile_prompt->continuation), At<&StartMenu::Reopen>());
  EXPECT_EQ(float(slot().sfx_volume), 0.375f);

  // Entering again clears the flag: leaving without a change goes straight back.
  ClearOnlineTasks();
  *g_profile_prompt = ProfilePromptState{};
  EnterOptions();
  EXPECT_EQ(*g_options_changed, 0);
  Press(0, kB);
  EXPECT_TRUE(WriteTasks().empty());
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
}

// A change the player leaves on its row, still in Options, is the close's to save: every kind of row tells it so.
TEST_F(OptionsTest, AChangeLeftOnItsRowIsDueForTheClose) {
  const struct {
    int32_t page, item;
    uint16_t button;
    int32_t score_target;
  } cases[] = {
      {1, 1, kDpadLeft, 0},                          // the aim stick, on by default, turned off
      {1, 0, kDpadRight, 0},                         // the move stick turned on
      {2, 0, kDpadLeft, 0},  {2, 1, kDpadRight, 0},  // the volumes
      {2, 2, kDpadRight, 0}, {2, 2, kDpadLeft, 1},   // the score target
  };
  // The close's words for what it has due; saves other tests of this process asked for may stand beside them.
  const auto options_due = [] {
    return vos::TitleSavesDueNow().find("the options changed in Options") != std::string::npos;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " item " << c.item << " button " << c.button);
    slot().option_flags = kOptionAimRightStick;
    slot().sfx_volume = slot().music_volume = 0.5f;
    slot().display_option = c.score_target;
    EnterOptions();
    OpenItem(c.page);
    EXPECT_FALSE(options_due());
    MenuSystem::SetCursor(ctx, c.item);
    Press(0, c.button);
    ASSERT_EQ(Cues(), std::vector<int64_t>{kMenuCueSelect}) << "no change made";
    EXPECT_TRUE(options_due());
  }
}

// Another player signs in on the menu player's pad while the options are open: the slot is reset for them, and the
// change went with it. Nothing is due for the close then, and no save writes the reset slot over the new player's
// saved one; a change made in their slot waits for its save as any does.
TEST_F(OptionsTest, ASignInChangeWhileTheOptionsAreOpenDropsTheChangeTheResetUndid) {
  EnterOptions();
  OpenItem(2);
  Press(0, kDpadLeft);
  ASSERT_TRUE(OptionsScreen::ChangesUnsaved());
  users().SignIn(0, "Eve");
  Frame();
  ASSERT_EQ(float(slot().sfx_volume), 1.0f);  // reset
  EXPECT_FALSE(OptionsScreen::ChangesUnsaved());
  ClearOnlineTasks();
  EXPECT_FALSE(OptionsScreen::SaveChanges());
  EXPECT_TRUE(WriteTasks().empty());
  EnterOptions();
  OpenItem(2);
  Press(0, kDpadLeft);
  EXPECT_TRUE(OptionsScreen::ChangesUnsaved());
  EXPECT_TRUE(OptionsScreen::SaveChanges());
  EXPECT_EQ(WriteTasks(), (std::vector<std::string>{"write"}));
}

TEST_F(OptionsTest, ModeListAndPagesLeaveTheWayTheyCame) {
  EnterOptions();
  OpenItem(0);
  ASSERT_EQ(int32_t(menu().slot), kSlotModeList);
  EXPECT_EQ(Items(), (std::vector<int32_t>{30, 33, 28, 32, 31, 29}));
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
  CursorTo(3);
  Press(0, kA);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&ModeInfoScreen::DrawMode4Page>());
  EXPECT_EQ(MenuSystem::GetItemCount(), 0);
  // On a page without items A and X leave like B, with the back cue; the list keeps its cursor.
  for (uint16_t button : {kA, kX, kB}) {
    ozu::test::ClearRecordedCalls();
    Press(0, button);
    EXPECT_EQ(int32_t(menu().slot), kSlotModeList) << button;
    EXPECT_EQ(MenuSystem::GetCursor(), 3);
    EXPECT_EQ(Cues(), (std::vector<int64_t>{kMenuCueBack}));
    Press(0, kA);
  }
  // A label outside the modes changes nothing.
  MenuItemRef* ref = machine.New<MenuItemRef>();
  ref->label_id = 40;
  ModeInfoScreen::OpenFromList(machine.New<MenuInput>(), ref);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&ModeInfoScreen::DrawMode4Page>());
  Press(0, kB);
  Press(0, kB);  // the list returns to the options on its item
  EXPECT_EQ(int32_t(menu().slot), kSlotOptions);
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
}

TEST_F(OptionsTest, TheModeSelectsPagesStartTheGameOrStay) {
  // Mapped mode 1 is game mode 0; with a handler the page has one item that runs it.
  StartMenu::Open(0);
  ModeInfoScreen::Open(1, At<&StartMenu::Reopen>(), kModeInfoStartText, At<&ExitToSystemMenu>());
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&ModeInfoScreen::DrawMode0Page>());
  EXPECT_EQ(Items(), (std::vector<int32_t>{kModeInfoStartText}));
  Press(0, kA);
  EXPECT_EQ(exits_, 1);
  ModeInfoScreen::Open(5, At<&StartMenu::Reopen>(), 0, 0);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&ModeInfoScreen::DrawMode2Page>());
  Press(0, kB);
  EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  // No page for a mapped mode outside 0..5: the caller's screen stays.
  for (int32_t mapped : {-1, 6}) {
    ModeInfoScreen::Open(mapped, At<&StartMenu::Reopen>(), 0, 0);
    EXPECT_EQ(int32_t(menu().slot), kSlotStartMenu);
  }
}

TEST_F(OptionsTest, TheModePagesLegendSaysWhatItsButtonsDo) {
  SetString(kModeInfoStartText, "Start");
  SetString(kLegendMoveText, "Move");
  SetString(kLegendBackText, "Back");
  auto legend = [&] {
    vos::GuestLocal<TextBlock> block(ctx);
    TextBlock::Reset(block.get());
    ModeInfoScreen::BuildButtonLegend(block.get());
    std::vector<std::string> texts;
    for (int32_t i = 0; i < block->line_count; ++i)
      texts.push_back(block->lines[i].text ? vos::GuestToHost<const char>(block->lines[i].text) : "");
    return texts;
  };
  StartMenu::Open(0);
  // The page before a new mode's first game: A starts it, the stick moves over its item.
  ModeInfoScreen::Open(1, At<&StartMenu::Reopen>(), kModeInfoStartText, At<&ExitToSystemMenu>());
  EXPECT_EQ(legend(), (std::vector<std::string>{"(A)", "Start", "(STICK)", "Move"}));
  // A page without an item: A and B both go back, and the stick moves nothing.
  ModeInfoScreen::Open(1, At<&StartMenu::Reopen>(), 0, 0);
  EXPECT_EQ(legend(), (std::vector<std::string>{"(A)(B)", "Back"}));
}

TEST_F(OptionsTest, TheModeListInAGameStartsOnTheModePlayed) {
  StartGame();
  g_game_object->rules.mode = 4;
  ModeListScreen::Open(ctx, 1);
  EXPECT_EQ(MenuSystem::GetCursor(), 3);
  EXPECT_EQ(uint32_t(menu().screen_draw), At<&HudScreen::Draw>());
  g_game_object->rules.mode = 7;
  ModeListScreen::Open(ctx, 1);
  EXPECT_EQ(MenuSystem::GetCursor(), 0);
}

TEST_F(OptionsTest, AParagraphsMarkerSitsMidwayOrAtItsOffset) {
  using namespace widget_layout;
  SetString(170, "A");
  SetString(171, "WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW");
  SetString(173, "A");
  const char* key = StringTable::Get(173);  // guest text, as the pages pass their keys
  const be<float> facing[2] = {0.0f, 0.0f};
  const ColourRecord white{1.0f, 1.0f, 1.0f, 1.0f};
  // A key without a record shows itself as the marker ("A"), drawn at the marker column.
  auto marker_y = [&](int32_t id, float* height) {
    EmptyOverlay();
    *height = MenuWidgets::DrawNamedLabelBox(ctx, 100.0f, id, key, facing, &white, 0.0f, 1.0f);
    float y = -1.0f;
    for (auto m : Midpoints())
      if (std::fabs(m[0] - kMarkerColumn) < 6.0f) y = m[1];
    return y;
  };
  float short_h = 0.0f, long_h = 0.0f;
  const float short_marker = marker_y(170, &short_h);
  const float long_marker = marker_y(171, &long_h);
  ASSERT_GT(short_marker, 0.0f);
  EXPECT_GT(long_h - kParagraphGap, 2.0f * (short_h - kParagraphGap));
  EXPECT_NEAR(long_marker - short_marker, kMarkerOffset - (short_h - kParagraphGap) * 0.5f, 0.01f);
  EXPECT_TRUE(Written(kMenuCoreBatch).empty());
  // An empty text still moves the caller on by the gap.
  SetString(172, "");
  EXPECT_GE(MenuWidgets::DrawLabelBox(ctx, 100.0f, 172, nullptr, nullptr, facing, nullptr, &white, 0.0f, 1.0f),
            kParagraphGap);
}

// The debug score actions are commands of the registered-variable list, each naming its size class.
TEST_F(OptionsTest, TheDebugScoreActionsAreCommandsOnTheVariableList) {
  auto find = [](const std::string& name) -> RegisteredVariable* {
    RegisteredVariable* head = g_variable_registry.get();
    for (RegisteredVariable* v = head->next.get(); v && v != head; v = v->next.get())
      if (name == vos::GuestToHost<const char>(v->name)) return v;
    return nullptr;
  };
  for (uint32_t size_class : {0u, 1u, 2u}) {
    const std::string name = "DebugScore" + std::to_string(size_class);
    auto* v = reinterpret_cast<CallbackVariable*>(find(name));
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(int32_t(v->base.type), kCallbackVariable);
    EXPECT_EQ(uint32_t(v->function), vos::GuestAddressOf<&OptionsScreen::AddRandomTestScore>()) << name;
    EXPECT_EQ(uint32_t(v->parameter), size_class) << name;
  }
}

class ScrollTextTest : public OptionsTest {};

TEST_F(ScrollTextTest, TheLayoutPlacesTheFirstLineAtTheStartAndAnEmptyTableDrawsNothing) {
  using namespace scroll_layout;
  ScrollTextTable& table = *g_scroll_text_table;
  const ScrollTextTable saved = table;
  table[0] = {2, 0u, 0.0f};
  table[1] = {3, 0u, 0.0f};
  table[2] = {0, 0u, 0.0f};
  table[3] = {9, 0u, 0.0f};  // an unknown kind takes no room
  table[4] = {kScrollTextEnd, 0u, 0.0f};
  ScrollingTextScreen::Layout();
  EXPECT_EQ(float(table[0].y), kStartY);
  EXPECT_EQ(float(table[1].y), kStartY + kGapF);  // a kind-3 line adds no space before itself
  EXPECT_EQ(float(table[2].y), kStartY + kGapF + kGapE + kGapA);
  EXPECT_EQ(float(table[3].y), float(table[2].y) + kGapB);
  EXPECT_EQ(float(g_scroll_text_state->height), float(table[3].y));
  EXPECT_EQ(float(g_scroll_text_state->fade), 1.0f);

  table[0].kind = kScrollTextEnd;
  ScrollingTextScreen::Layout();
  EXPECT_EQ(float(g_scroll_text_state->height), kStartY);
  EmptyOverlay();
  ScrollingTextScreen::Draw();
  EXPECT_TRUE(Written(kOverlayCoreBatch).empty());
  table = saved;
}

TEST_F(ScrollTextTest, TheOffsetWrapsBothWaysAndTheInputIsLimited) {
  using namespace scroll_layout;
  EnterOptions();
  OpenItem(3);
  ASSERT_EQ(uint32_t(menu().screen_draw), At<&ScrollingTextScreen::Draw>());
  const float height = g_scroll_text_state->height;
  ASSERT_GT(height, kStartY);
  MenuInput* input = machine.New<MenuInput>();
  struct Case {
    float left_y, right_y, left_trigger, right_trigger;
    float offset_before;
    float expected_speed;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 100.0f, kBaseSpeed},
      {0, 0, 1, 1, 100.0f, kBaseSpeed},                                     // the triggers cancel
      {1, 1, 0, 0, 100.0f, kUpperReplacement * kStickGain + kBaseSpeed},    // limited above
      {-1, -1, 1, 0, 100.0f, kLowerReplacement * kStickGain + kBaseSpeed},  // and below
      {0.5f, 0, 0, 0, 100.0f, 0.25f * kStickGain + kBaseSpeed},
  };
  for (const Case& c : cases) {
    input->left_y = c.left_y;
    input->right_y = c.right_y;
    input->left_trigger = c.left_trigger;
    input->right_trigger = c.right_trigger;
    g_scroll_text_state->offset = c.offset_before;
    ScrollingTextScreen::Update(ctx, input);
    EXPECT_NEAR(float(g_scroll_text_state->offset), c.offset_before + c.expected_speed * 0.25f, 1e-3f);
  }
  // Running backwards past the start wraps to the end, never below 0.
  input->left_y = -1.0f;
  input->right_y = input->left_trigger = input->right_trigger = 0.0f;
  g_scroll_text_state->offset = 1.0f;
  ScrollingTextScreen::Update(ctx, input);
  const float back = 1.0f + (kLowerReplacement * kStickGain + kBaseSpeed) * 0.25f;
  ASSERT_LT(back, 0.0f);
  EXPECT_NEAR(float(g_scroll_text_state->offset), height + back, 1e-3f);
  // B and A leave for the options menu.
  for (uint16_t button : {kB, kA}) {
    Press(0, button);
    EXPECT_EQ(int32_t(menu().slot), kSlotOptions);
    EXPECT_EQ(MenuSystem::GetCursor(), 3);
    Press(0, kA);
  }
}

}  // namespace
