/*
 * Lets the menu user change controls, volumes and the score target, and sees that changes reach
 * the saved profile. Open builds the list; its pages return to it through ReturnFromPage, and
 * their item callbacks edit the player slot in place and call NoteChange. Leaving the list goes
 * through OnBack, where SaveChanges requests one profile write for all the edits of the visit. The
 * unsaved state is kept twice, as a game flag and as atomics, because another thread asks for it
 * through ChangesUnsaved. A debug action that inserts random high scores is here too.
 */
#include "front_end/options_screen.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "cue/cue_playback.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "entities/spawn_placement.h"
#include "foundation/random.h"
#include "foundation/registered_variable.h"
#include "front_end/front_end.h"
#include "front_end/menu_widgets.h"
#include "front_end/mode_info.h"
#include "front_end/pause_menu.h"
#include "front_end/profile_prompt.h"
#include "front_end/start_menu.h"
#include "online/profile_tasks.h"
#include "state/game_object.h"
#include "state/high_scores.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

// Set by NoteChange and cleared when Open starts a new visit or when SaveChanges finds that the
// slot was reset. Requesting a save does not clear it; only g_changes_unsaved drops then.
VOS_GUEST_GLOBAL(uint8_t, g_options_changed);
VOS_GUEST_TEXT(kVolumeFormat, "%d");

namespace {

using vos::GuestAddressOf;

// Layout (overlay units).
constexpr float kOptionsItemWidth = 260.0f;
constexpr float kControlsItemWidth = 380.0f;
constexpr float kSoundItemWidth = 380.0f;
constexpr float kControlsBandTop = 14.0f;
constexpr float kControlsBandBottom = 46.0f;
constexpr float kControlsCentreX = 320.0f;
constexpr float kControlsHeadingY = 30.0f;
constexpr float kControlsHeadingScaleX = 14.0f;
constexpr float kControlsHeadingScaleY = 16.0f;
constexpr float kControlsHeadingWidth = 520.0f;
constexpr float kControlsPanelTop = 52.0f;
constexpr float kControlsPanelGap = 6.0f;
// The outer panels end where the middle one begins, at 40 and 600, so each of these edges has to
// change together with its kControlsMiddle counterpart.
constexpr float kControlsLeftRight = 40.0f;
constexpr float kControlsRightLeft = 600.0f;
constexpr float kControlsMiddleLeft = 40.0f;
constexpr float kControlsMiddleRight = 600.0f;
constexpr float kRuleSegmentUnit = 4.0f;
constexpr float kRuleSegmentCount = 4.0f;  // with the unit: 16 units a segment, 640 for the 40
constexpr float kRuleLevel = 0.5f;
constexpr float kDiagramRaise = 4.0f;
constexpr float kDiagramScale = 200.0f;

constexpr int32_t kLeftStickText = 34;
constexpr int32_t kRightStickText = 35;
constexpr int32_t kTriggersText = 36;
constexpr int32_t kShouldersText = 37;
constexpr int32_t kEveryoneText = 40;
constexpr int32_t kOwnScoreText = 39;

// Looked up afresh on each call, so the items follow a change of menu user. The callers use the
// result without a null test.
PlayerSlot* MenuUserSlot() { return PlayerSlots::Get(GameFlow::GetMenuUser()); }

// Beside the game's own flag, for the close, which asks from another thread whether a change waits for its save.
std::atomic<bool> g_changes_unsaved{false};
// The slot of the last change (the menu user's, as MenuUserSlot gives it) in the high half, and how many times it
// had been reset then in the low half: one word, for the close reads it from another thread.
std::atomic<uint64_t> g_change_slot{0};

void NoteChange() {
  *g_options_changed = 1;
  const int32_t player = GameFlow::GetMenuUser();
  // The slot is stored before the flag is raised, so a thread that sees g_changes_unsaved true
  // also sees the slot of that change. Player 2 after 5 resets is stored as 0x0000000200000005;
  // going through uint32_t keeps a negative player number out of the low half's way and lets it
  // convert back.
  g_change_slot = uint64_t(uint32_t(player)) << 32 | PlayerSlots::Resets(player);
  g_changes_unsaved = true;
}

// A sign-in change on the pad reset the slot since the last change: what was changed went with it, and the slot
// holds the player signed in now (once read), whose saved one no save of the old change may replace.
bool ChangeResetSince() {
  // Read once, so both halves belong to the same change. The initial 0 stands for no change at
  // all, which is why the callers test a changed flag before they ask.
  const uint64_t slot = g_change_slot;
  return PlayerSlots::Resets(int32_t(uint32_t(slot >> 32))) != uint32_t(slot);
}

void AcceptChange() {
  MenuSystem::RestartHighlight();
  PlaySoundCue(kMenuCueSelect);
}

// Left only clears the bit, right only sets it.
void ToggleBit(const MenuInput* input, uint32_t bit) {
  // A press towards the state the bit already has does nothing: no cue and no change noted. The
  // second test reads the flags again, so left and right together on a set bit clear it and then
  // set it.
  PlayerSlot* slot = MenuUserSlot();
  if ((slot->option_flags & bit) && (input->pressed & kMenuButtonLeft)) {
    AcceptChange();
    slot->option_flags = slot->option_flags & ~bit;
    NoteChange();
  }
  if (!(slot->option_flags & bit) && (input->pressed & kMenuButtonRight)) {
    AcceptChange();
    slot->option_flags = slot->option_flags | bit;
    NoteChange();
  }
}

// Both bounds are inclusive and return the named constants, so repeated steps cannot leave a value
// slightly beyond an end.
float ClampVolume(float v) {
  if (v <= 0.0f) return kVolumeLow;
  if (v >= 1.0f) return kVolumeHigh;
  return v;
}

// A press at a bound plays nothing and keeps the value, but still counts as a change.
void StepVolume(const MenuInput* input, be<float>& field) {
  if (input->pressed & kMenuButtonLeft) {
    // The test looks at the value before the step, so the press that arrives at the bound still
    // plays its cue and only the next one is silent.
    if (field > 0.0f) AcceptChange();
    field = ClampVolume(field - kVolumeStep);
    NoteChange();
  }
  if (input->pressed & kMenuButtonRight) {
    if (field < 1.0f) AcceptChange();
    field = ClampVolume(field + kVolumeStep);
    NoteChange();
  }
}

// The last two arguments of DrawItemValue say whether left and right would change the value: a set
// bit can only be cleared with left, a clear one only set with right.
void DrawToggleValue(TextBlock* block, int32_t label, uint32_t bit, int32_t clear_text, int32_t set_text) {
  const bool set = (MenuUserSlot()->option_flags & bit) != 0;
  MenuSystem::DrawItemValue(block, StringTable::Get(label), StringTable::Get(set ? set_text : clear_text), set, !set);
}

void DrawVolumeValue(vos::PPCContext& ctx, TextBlock* block, int32_t label, float value) {
  // The direction hints come from the number shown, not from the stored float, so they always
  // agree with what the player reads.
  const int32_t n = VolumeDisplayNumber(value);
  std::array<char, 32> shown{};
  std::snprintf(shown.data(), shown.size(), kVolumeFormat.host(), n);
  // The row keeps the text's guest address, so the text lives on the guest stack.
  vos::GuestLocal<std::array<char, 32>> text(ctx);
  *text = shown;
  MenuSystem::DrawItemValue(block, StringTable::Get(label), text->data(), n > 0, n < 100);
}

}  // namespace

// The result is narrowed to float before the fraction is cut off towards zero, and the order
// matters: 69.9999988 narrows to 70.0 and shows as 70, where cutting the double directly would
// show 69.
int32_t VolumeDisplayNumber(float value) {
  const float shown = float(std::fma(double(value), kVolumeDisplayScale, kVolumeDisplayOffset));
  return vos::GuestFctiwz(double(shown));
}

void OptionsScreen::Open(uint8_t reset) {
  LogScreen("options");
  const bool in_game = GameFlow::IsInGame() != 0;
  // The screen is drawn over the HUD during a game and over the start menu's shapes otherwise;
  // OnBack makes the same choice for where to return.
  MenuSystem::GoToScreen(kSlotOptions, GuestAddressOf<&OptionsScreen::OnBack>(),
                         in_game ? GuestAddressOf<&HudScreen::Draw>() : GuestAddressOf<&StartMenu::DrawShapeLayer>(),
                         reset, 0, kOptionsTitle);
  MenuSystem::SetMinItemWidth(kOptionsItemWidth);
  MenuSystem::SetPromptFiller(GuestAddressOf<&BuildListLegend>());
  MenuSystem::AddItem(kOptionsItemModes, GuestAddressOf<&OptionsScreen::OpenModeList>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemControls, GuestAddressOf<&OptionsScreen::Register>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemSoundDisplay, GuestAddressOf<&OptionsScreen::RegisterSoundDisplayPage>(), 0, 0, 0,
                      0, 0);
  // During a game the list has three items, without the scrolling text.
  if (!GameFlow::IsInGame())
    MenuSystem::AddItem(kOptionsItemScrollText, GuestAddressOf<&OptionsScreen::OpenScrollingText>(), 0, 0, 0, 0, 0);
  // Only a fresh visit forgets earlier changes. ReturnFromPage passes 0, so an edit made on a page
  // is still noted when the player leaves the list.
  if (reset) {
    *g_options_changed = 0;
    g_changes_unsaved = false;
  }
}

// Meant for the thread that closes the game, so it reads the atomics and not g_options_changed. A
// change lost to a slot reset no longer counts as unsaved.
bool OptionsScreen::ChangesUnsaved() { return g_changes_unsaved && !ChangeResetSince(); }

bool OptionsScreen::SaveChanges() {
  // The changed options went away with the reset, so both flags are dropped and nothing is written
  // over the profile of the player now in the slot.
  if (*g_options_changed && ChangeResetSince()) {
    *g_options_changed = 0;
    g_changes_unsaved = false;
  }
  const int32_t user = GameFlow::GetMenuUser();
  // Without a menu user the flags stay as they are, so the change remains noted.
  if (user == -1 || !*g_options_changed) return false;
  // The request goes out before the flag drops, so the other thread cannot see the change as
  // settled while no write has been requested.
  RequestProfileWrite(user);
  g_changes_unsaved = false;
  return true;
}

// Leaves for the pause menu during a game and for the start menu otherwise. With a save requested,
// the way there leads through the profile prompt, which is given the same Reopen as its
// destination.
void OptionsScreen::OnBack(vos::PPCContext& ctx, MenuInput* input, MenuItemRef*) {
  const bool in_game = GameFlow::IsInGame() != 0;
  if (SaveChanges()) {
    ProfilePrompt::SetFlagA();
    if (in_game)
      ProfilePrompt::Open(ctx, GuestAddressOf<&PauseMenu::Reopen>(), GuestAddressOf<&HudScreen::Draw>(), 1);
    else
      ProfilePrompt::Open(ctx, GuestAddressOf<&StartMenu::Reopen>(), 0, 1);
    return;
  }
  // Reopen takes an item, but none was chosen here, so it gets an empty one with index -1 and
  // label 0.
  vos::GuestLocal<MenuItemRef> none(ctx);
  none->index = -1;
  none->label_id = 0;
  if (in_game)
    PauseMenu::Reopen(input, none.get());
  else
    StartMenu::Reopen(input, none.get());
}

void OptionsScreen::ReturnFromPage(MenuInput*, MenuItemRef*) { Open(0); }

void OptionsScreen::OpenModeList(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) { ModeListScreen::Open(ctx, 1); }

void OptionsScreen::OpenScrollingText(MenuInput* input, MenuItemRef* item) {
  MenuWidgets::OpenScrollingTextScreen(input, item);
}

void OptionsScreen::Register(MenuInput*, MenuItemRef*) {
  LogScreen("controls");
  // No title is passed, because DrawControlsPage draws the heading itself. Both pages use the
  // transient slot, not the list's own.
  MenuSystem::GoToScreen(kSlotTransient, GuestAddressOf<&OptionsScreen::ReturnFromPage>(),
                         GuestAddressOf<&OptionsScreen::DrawControlsPage>(), 0, 0, 0);
  MenuSystem::SetMinItemWidth(kControlsItemWidth);
  MenuSystem::SetPromptFiller(GuestAddressOf<&OptionsScreen::BuildPageLegend>());
  // Each row pairs an input callback with a drawer for its value, and the two must name the same
  // option bit.
  MenuSystem::AddItem(kOptionsItemMove, GuestAddressOf<&OptionsScreen::OnMoveStickItem>(),
                      GuestAddressOf<&OptionsScreen::DrawMoveStickValue>(), 1, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemAim, GuestAddressOf<&OptionsScreen::OnAimStickItem>(),
                      GuestAddressOf<&OptionsScreen::DrawAimStickValue>(), 1, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemBomb, GuestAddressOf<&OptionsScreen::OnBombButtonItem>(),
                      GuestAddressOf<&OptionsScreen::DrawBombButtonValue>(), 1, 0, 0, 0);
}

void OptionsScreen::RegisterSoundDisplayPage(MenuInput*, MenuItemRef*) {
  LogScreen("sound and display");
  const bool in_game = GameFlow::IsInGame() != 0;
  // Unlike the controls page, this one has no drawer of its own: it takes the list's background
  // and gives its title to the menu system.
  MenuSystem::GoToScreen(kSlotTransient, GuestAddressOf<&OptionsScreen::ReturnFromPage>(),
                         in_game ? GuestAddressOf<&HudScreen::Draw>() : GuestAddressOf<&StartMenu::DrawShapeLayer>(),
                         0, 0, kSoundDisplayTitle);
  MenuSystem::SetMinItemWidth(kSoundItemWidth);
  MenuSystem::SetPromptFiller(GuestAddressOf<&OptionsScreen::BuildPageLegend>());
  MenuSystem::AddItem(kOptionsItemEffects, GuestAddressOf<&OptionsScreen::OnEffectsVolumeItem>(),
                      GuestAddressOf<&OptionsScreen::DrawEffectsVolumeValue>(), 1, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemMusic, GuestAddressOf<&OptionsScreen::OnMusicVolumeItem>(),
                      GuestAddressOf<&OptionsScreen::DrawMusicVolumeValue>(), 1, 0, 0, 0);
  MenuSystem::AddItem(kOptionsItemScoreTarget, GuestAddressOf<&OptionsScreen::OnScoreTargetItem>(),
                      GuestAddressOf<&OptionsScreen::DrawScoreTargetValue>(), 1, 0, 0, 0);
}

// In these three options a clear bit means the left stick or the triggers, and a set bit the right
// stick or the shoulders, as the value drawers below show them.
void OptionsScreen::OnMoveStickItem(MenuInput* input, MenuItemRef*) { ToggleBit(input, kOptionMoveRightStick); }
void OptionsScreen::OnAimStickItem(MenuInput* input, MenuItemRef*) { ToggleBit(input, kOptionAimRightStick); }
void OptionsScreen::OnBombButtonItem(MenuInput* input, MenuItemRef*) { ToggleBit(input, kOptionBombShoulders); }
// The slot's field is passed by reference, so a step changes the volume in the slot at once and
// there is no separate apply.
void OptionsScreen::OnEffectsVolumeItem(MenuInput* input, MenuItemRef*) { StepVolume(input, MenuUserSlot()->sfx_volume); }
void OptionsScreen::OnMusicVolumeItem(MenuInput* input, MenuItemRef*) {
  StepVolume(input, MenuUserSlot()->music_volume);
}

void OptionsScreen::OnScoreTargetItem(MenuInput* input, MenuItemRef*) {
  PlayerSlot* slot = MenuUserSlot();
  if (slot->display_option != 0 && (input->pressed & kMenuButtonLeft)) {
    AcceptChange();
    slot->display_option = slot->display_option - 1;
    NoteChange();
  }
  // The unsigned comparison admits just -1 and 0: 0 + 1 = 1 passes and the option becomes 1, while
  // 1 + 1 = 2 stops it there. Other negative values wrap to large numbers and fail.
  if (uint32_t(slot->display_option + 1) < 2u && (input->pressed & kMenuButtonRight)) {
    AcceptChange();
    slot->display_option = slot->display_option + 1;
    NoteChange();
  }
}

void OptionsScreen::DrawMoveStickValue(TextBlock* block) {
  DrawToggleValue(block, kOptionsItemMove, kOptionMoveRightStick, kLeftStickText, kRightStickText);
}
void OptionsScreen::DrawAimStickValue(TextBlock* block) {
  DrawToggleValue(block, kOptionsItemAim, kOptionAimRightStick, kLeftStickText, kRightStickText);
}
void OptionsScreen::DrawBombButtonValue(TextBlock* block) {
  DrawToggleValue(block, kOptionsItemBomb, kOptionBombShoulders, kTriggersText, kShouldersText);
}
void OptionsScreen::DrawEffectsVolumeValue(vos::PPCContext& ctx, TextBlock* block) {
  DrawVolumeValue(ctx, block, kOptionsItemEffects, MenuUserSlot()->sfx_volume);
}
void OptionsScreen::DrawMusicVolumeValue(vos::PPCContext& ctx, TextBlock* block) {
  DrawVolumeValue(ctx, block, kOptionsItemMusic, MenuUserSlot()->music_volume);
}

void OptionsScreen::DrawScoreTargetValue(TextBlock* block) {
  const int32_t value = MenuUserSlot()->display_option;
  // A value outside 0 and 1 has no text, so the row's value is not drawn at all.
  if (value != 0 && value != 1) return;
  MenuSystem::DrawItemValue(block, StringTable::Get(kOptionsItemScoreTarget),
                            StringTable::Get(value == 0 ? kEveryoneText : kOwnScoreText), value == 1, value == 0);
}

void OptionsScreen::DrawControlsPage(vos::PPCContext& ctx) {
  (void)ctx;
  const UiColour* palette = g_ui_style->colours;
  PanelDrawer::DrawStyledPanel(kControlsBandTop, kControlsBandBottom);
  vos::crt::ValueArgs heading{vos::HostToGuest(StringTable::Get(kOptionsItemControls))};
  DrawScreenString(StringPlacement::kCentre, true, kControlsCentreX, kControlsHeadingY, kControlsHeadingScaleX,
                   kControlsHeadingScaleY, kControlsHeadingWidth, &palette[kUiTextColour],
                   kWidgetTextFormat.host(), heading);
  const float anchor = g_menu_state->layout_y;
  // The panels stop 6 units above the anchor, which leaves room for the rule drawn along the
  // anchor itself.
  const float bottom = anchor - kControlsPanelGap;
  PanelDrawer::DrawPanel(0.0f, kControlsPanelTop, kControlsLeftRight, bottom, &palette[kUiPanelColour],
                         kPanelNoLeft);
  PanelDrawer::DrawPanel(kControlsRightLeft, kControlsPanelTop, kScreenWidth, bottom, &palette[kUiPanelColour],
                         kPanelNoRight);
  PanelDrawer::DrawPanel(kControlsMiddleLeft, kControlsPanelTop, kControlsMiddleRight, bottom,
                         &palette[kUiPanelColour], 0);
  const UiColour& frame = palette[kUiPanelColour];
  // The rule takes the panel colour at half brightness with its alpha unchanged, so it follows the
  // palette.
  const ColourRecord rule{frame.red * kRuleLevel, frame.green * kRuleLevel, frame.blue * kRuleLevel, frame.alpha};
  // Neighbouring segments compute their shared end from the same expression, so they meet exactly:
  // segment 0 runs from 0 to 16 and segment 39 from 624 to 640.
  for (int32_t i = 0; i < 40; ++i)
    DrawLine2DCore(float(i) * kRuleSegmentUnit * kRuleSegmentCount, anchor,
                   float(i + 1) * kRuleSegmentUnit * kRuleSegmentCount, anchor, &rule, &rule);
  // The diagram sits halfway down the panels, raised by 4: an anchor of 400 gives a bottom of 394,
  // a middle of 223 and a diagram at 219.
  const float middle = (kControlsPanelTop + bottom) * 0.5f;
  PanelDrawer::DrawPlayerPanel(kControlsCentreX, middle - kDiagramRaise, kDiagramScale, 1, 1, 1);
}

// Plays out a made-up game as a number of scoring steps and enters the result in the high score
// table under the game user's name. It draws from g_random, so running it advances that
// generator's sequence.
void OptionsScreen::AddRandomTestScore(uint32_t size_class) {
  RandomGenerator* random = g_random.get();
  int32_t steps = 0;
  switch (int32_t(size_class)) {
    // Class 0 gives 11 to 100 steps and class 1 gives 201 to 500. An unknown class leaves 0 steps,
    // and a score of 0 with multiplier 1 is still inserted.
    case 0: steps = int32_t(RandomGenerator::Next(random) % 90u) + 11; break;
    case 1: steps = int32_t(RandomGenerator::Next(random) % 300u) + 201; break;
    case 2: steps = RandomIntInRange(random, 1000, 1500) + 1; break;
    default: break;
  }
  int64_t score = 0;
  int32_t multiplier = 1;
  for (int32_t i = 0; i < steps; ++i) {
    // The multiplier grows by 0 to 2 after each step, so n steps score between 50 x n and 50 x n x
    // n: 100 steps give 5,000 to 500,000. With growths of 1 and then 2, the first three steps add
    // 50, 100 and 200.
    score += int64_t(multiplier) * 50;
    multiplier += int32_t(RandomGenerator::Next(random) % 3u);
  }
  // The name is that of the game user, not of the menu user whose options the rest of the screen
  // edits.
  const OnlinePlayerRecord* player = OnlineServices::GetPlayerRecord(GameFlow::GetGameUser());
  HighScoreTable::InsertForMode(score, multiplier, vos::HostToGuest(player->display_name));
}

// The debug actions that run it, for a tool that edits registered variables. Their keys keep the place among the
// start-up initialisers that they have always had.
OZU_CALLBACK_VARIABLE("14.online.tunables.5", g_debug_score_action_0, "DebugScore0", OptionsScreen::AddRandomTestScore,
                      0);
OZU_CALLBACK_VARIABLE("14.online.tunables.6", g_debug_score_action_1, "DebugScore1", OptionsScreen::AddRandomTestScore,
                      1);
OZU_CALLBACK_VARIABLE("14.online.tunables.7", g_debug_score_action_2, "DebugScore2", OptionsScreen::AddRandomTestScore,
                      2);

VOS_GUEST_FUNCTION(OptionsScreen::Open);
VOS_GUEST_FUNCTION(OptionsScreen::OnBack);
VOS_GUEST_FUNCTION(OptionsScreen::ReturnFromPage);
VOS_GUEST_FUNCTION(OptionsScreen::OpenModeList);
VOS_GUEST_FUNCTION(OptionsScreen::OpenScrollingText);
VOS_GUEST_FUNCTION(OptionsScreen::Register);
VOS_GUEST_FUNCTION(OptionsScreen::RegisterSoundDisplayPage);
VOS_GUEST_FUNCTION(OptionsScreen::OnMoveStickItem);
VOS_GUEST_FUNCTION(OptionsScreen::OnAimStickItem);
VOS_GUEST_FUNCTION(OptionsScreen::OnBombButtonItem);
VOS_GUEST_FUNCTION(OptionsScreen::OnEffectsVolumeItem);
VOS_GUEST_FUNCTION(OptionsScreen::OnMusicVolumeItem);
VOS_GUEST_FUNCTION(OptionsScreen::OnScoreTargetItem);
VOS_GUEST_FUNCTION(OptionsScreen::DrawMoveStickValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawAimStickValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawBombButtonValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawEffectsVolumeValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawMusicVolumeValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawScoreTargetValue);
VOS_GUEST_FUNCTION(OptionsScreen::DrawControlsPage);
VOS_GUEST_FUNCTION(OptionsScreen::AddRandomTestScore);

}  // namespace ozu
