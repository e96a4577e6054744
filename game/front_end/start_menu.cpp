/*
 * Builds the start menu and its exit confirmation, handles their items and draws the logo, banner
 * and badge behind them. Open registers six items and clears the menu user; the handlers for mode
 * select, play, leaderboards and options then take the user from the pad that made the choice,
 * through SignedInMenuUser. A signed-out player gets the system's sign-in window and the handler
 * stops there. Draw runs apart from this flow: it reads tunable values and the menu's layout_y,
 * and keeps two pulse phases between frames.
 */
#include "front_end/start_menu.h"

#include <cmath>

#include "draw/graphics_startup.h"
#include "draw/screen_queues.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "front_end/front_end.h"
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "front_end/options_screen.h"
#include "front_end/profile_prompt.h"
#include "online/profile_tasks.h"
#include "state/online_players.h"
#include "ui/menu_layout.h"
#include "ui/panel_drawer.h"
#include "vos/kernel/xam_user.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// Kept between frames, and advanced only while the banner or badge is visible, so a hidden image
// resumes its pulse where it stopped.
VOS_GUEST_GLOBAL(be<float>, g_banner_pulse_phase);
VOS_GUEST_GLOBAL(be<float>, g_badge_pulse_phase);

// The name the system library reads as "back to the system menu".
VOS_GUEST_TEXT(kExitImageName, "system_menu");

namespace {

// The start screen's logo lines.
constexpr const char kLogoText[] = "OZU";
constexpr const char kLogoSubtext[] = "VECTOR ARENA";
constexpr float kLogoRaise = 30.0f;
constexpr float kLogoScale = 48.0f;
constexpr float kLogoSubtextOffsetY = 58.0f;
constexpr float kLogoSubtextScaleX = 16.0f;
// The far factor is applied on top of the near one, so the outer glow has 0.5 * 0.4 = 0.2 of the
// text's colour.
constexpr float kGlowNear = 0.5f;
constexpr float kGlowFar = 0.4f;

template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

// The level goes into alpha as well as the three colours, so a pulse changes them together. One
// flag chooses the queue for both images.
void QueueImage(float x, float y, float w, float h, float level, uint32_t texture) {
  const ColourRecord colour{level, level, level, level};
  if (g_start_images_flagged->value)
    ScreenItemQueue::AddFlagged(x, y, w, h, &colour, texture);
  else
    ScreenItemQueue::Add(x, y, w, h, &colour, texture);
}

UiColour Times(const UiColour& c, float k) { return {c.red * k, c.green * k, c.blue * k, c.alpha * k}; }

}  // namespace

// Returns -1 both for no pad and for a signed-out player, so callers need one test. It does not
// wait for the sign-in window to give a result; the item has to be chosen again afterwards.
int32_t SignedInMenuUser(const MenuInput* input) {
  int32_t user = input->pad;
  if (user == -1) return -1;
  if (OnlineServices::GetPlayerRecord(user)->signin_state == kSignedOut) {
    vos::kernel::ShowSigninUiWrapper(1, 0);
    return -1;
  }
  return user;
}

void StartMenu::Open(uint8_t reset) {
  LogScreen("start menu");
  MenuSystem::GoToScreen(kSlotStartMenu, 0, Address<&StartMenu::Draw>(), reset, 0, 0);
  MenuSystem::SetPromptFiller(Address<&BuildStandardLegend>());
  MenuSystem::AddItem(kStartItemSelectMode, Address<&StartMenu::OnSelectMode>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemPlay, Address<&StartMenu::OnPlay>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemLeaderboards, Address<&StartMenu::OnLeaderboards>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemAchievements, Address<&StartMenu::OnAchievements>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemOptions, Address<&StartMenu::OnOptions>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kStartItemExit, Address<&StartMenu::OnExit>(), 0, 0, 0, 0, 0);
  // No user is kept from an earlier visit. Handlers that need one must set it again before opening
  // the next screen.
  GameFlow::ClearMenuUser();
}

void StartMenu::Reopen(MenuInput*, MenuItemRef*) { Open(0); }

void StartMenu::OnSelectMode(vos::PPCContext& ctx, MenuInput* input, MenuItemRef*) {
  int32_t user = SignedInMenuUser(input);
  if (user < 0) return;
  GameFlow::SetMenuUser(user);
  // With the flag set the main menu opens directly. Otherwise a profile read is requested and the
  // prompt opens, with BuildAndRefresh handed over as the way on to the main menu.
  if (PlayerSlots::GetFlagB(user)) {
    MainMenu::Build(ctx, 1);
    return;
  }
  RequestProfileRead(user);
  ProfilePrompt::OpenFromMenu(ctx, Address<&MainMenu::BuildAndRefresh>(), Address<&StartMenu::Draw>());
}

void StartMenu::OnPlay(MenuInput* input, MenuItemRef*) {
  int32_t user = SignedInMenuUser(input);
  if (user < 0) return;
  GameFlow::SetMenuUser(user);
  // The lobby state is reset for this user before the screen is registered, so the screen does not
  // start from an earlier lobby's state.
  LobbyState::Reset(user);
  LobbyScreen::Register(1);
}

void StartMenu::OnLeaderboards(MenuInput* input, MenuItemRef*) {
  int32_t user = SignedInMenuUser(input);
  if (user < 0) return;
  // During a game the menu user stays as it is, whichever pad opened the list.
  if (!GameFlow::IsInGame()) GameFlow::SetMenuUser(user);
  LeaderboardModeList::Open(0);
}

void StartMenu::OnAchievements(MenuInput* input, MenuItemRef*) {
  int32_t user = input->pad;
  // This handler does not go through SignedInMenuUser, so it checks the range itself before the
  // lookup; -1, no pad, ends here too. It leaves the menu user alone.
  if (user < 0 || user >= kOnlinePlayers) return;
  int32_t state = OnlineServices::GetPlayerRecord(user)->signin_state;
  if (state == kSignedInLocally || state == kSignedInOnline)
    vos::kernel::ShowAchievementsUiWrapper(uint32_t(user));
  else
    vos::kernel::ShowSigninUiWrapper(1, 0);
}

void StartMenu::OnOptions(MenuInput* input, MenuItemRef*) {
  int32_t user = SignedInMenuUser(input);
  if (user < 0) return;
  OptionsScreen::Open(1);
  if (!GameFlow::IsInGame()) GameFlow::SetMenuUser(user);
}

void StartMenu::OnExit(MenuInput*, MenuItemRef*) { ExitConfirm::Open(); }

void ExitConfirm::Open() {
  LogScreen("exit confirmation");
  // Reopen is passed here as well as to the No item, so leaving the question and answering No both
  // rebuild the start menu.
  MenuSystem::GoToScreen(kSlotTransient, Address<&StartMenu::Reopen>(), 0, 0, 0, kExitConfirmTitle);
  MenuSystem::SetPromptFiller(Address<&BuildStandardLegend>());
  MenuSystem::AddItem(kConfirmItemNo, Address<&StartMenu::Reopen>(), 0, 0, 0, 0, 0);
  MenuSystem::AddItem(kConfirmItemYes, Address<&ExitToSystemMenu>(), 0, 0, 0, 0, 0);
}

void ExitToSystemMenu(MenuInput*, MenuItemRef*) { vos::kernel::LaunchImageWrapper(kExitImageName.host(), 0); }

// The shape layer goes first and the bar's panel after it. Both use the band from kStartBandTop
// down to the menu's layout_y.
void StartMenu::Draw() {
  DrawShapeLayer();
  if (g_start_bar_visible->value)
    PanelDrawer::DrawPanel(0.0f, kStartBandTop, kScreenWidth, g_menu_state->layout_y,
                           &g_ui_style->colours[kUiPanelColour], kStartBarPanelStyle);
}

// Draws two lines of text, five times each: two faint copies far out, two stronger ones nearer,
// and the full colour last so that it lies on top. The big line's copies are shifted up and down,
// the small line's left and right. The fade level scales all of them, alpha included.
void StartMenu::DrawLogoText(float x, float y) {
  const UiColour* palette = g_ui_style->colours;
  float level = g_game_flow->fade_level;
  const UiColour c1 = Times(palette[kUiTextColour], level), c2 = Times(palette[kUiAccentColour], level);
  const UiColour near1 = Times(c1, kGlowNear), far1 = Times(Times(c1, kGlowNear), kGlowFar);
  const UiColour near2 = Times(c2, kGlowNear), far2 = Times(Times(c2, kGlowNear), kGlowFar);
  // The text serves as the format with no arguments, so it must not contain a percent sign.
  auto draw = [](float px, float py, float sx, float sy, const UiColour& colour, const char* text) {
    vos::crt::ValueArgs none{};
    DrawScreenString(StringPlacement::kCentre, false, px, py, sx, sy, 0.0f, &colour, text, none);
  };
  // The first line is raised by 30 and the second placed 58 below it: for y 200 they start at 170
  // and 228.
  float y1 = y - kLogoRaise;
  draw(x, y1 - kMenuSpacing, kLogoScale, kLogoScale, far1, kLogoText);
  draw(x, y1 + kMenuSpacing, kLogoScale, kLogoScale, far1, kLogoText);
  draw(x, y1 - kInset, kLogoScale, kLogoScale, near1, kLogoText);
  draw(x, y1 + kInset, kLogoScale, kLogoScale, near1, kLogoText);
  draw(x, y1, kLogoScale, kLogoScale, c1, kLogoText);

  *g_font_kerning_disabled = 1;
  // Kerning is off for the small line's five passes. The flag is global, so it must be cleared
  // afterwards or later text would be spaced the same way; it is set to 0, not to its earlier
  // value.
  float y2 = y1 + kLogoSubtextOffsetY;
  draw(x - kMenuSpacing, y2, kLogoSubtextScaleX, kTitleScale, far2, kLogoSubtext);
  draw(x + kMenuSpacing, y2, kLogoSubtextScaleX, kTitleScale, far2, kLogoSubtext);
  draw(x - kInset, y2, kLogoSubtextScaleX, kTitleScale, near2, kLogoSubtext);
  draw(x + kInset, y2, kLogoSubtextScaleX, kTitleScale, near2, kLogoSubtext);
  draw(x, y2, kLogoSubtextScaleX, kTitleScale, c2, kLogoSubtext);
  *g_font_kerning_disabled = 0;
}

void StartMenu::DrawShapeLayer() {
  const float anchor = g_menu_state->layout_y;
  if (g_start_panel_visible->value) PanelDrawer::DrawStyledPanel(kStartBandTop, anchor);
  // The y passed is the middle of the band plus an offset, so the logo moves by half as much as
  // layout_y does.
  if (g_start_text_visible->value) DrawLogoText(kScreenMidX, (kStartBandTop + anchor) * 0.5f + kStartTextOffset);
  const float delta = *g_frame_delta;
  const ImageTextures* textures = g_image_textures.get();
  if (g_start_banner_visible->value) {
    // Multiplying by the frame time keeps the pulse rate the same at different frame rates.
    float phase = *g_banner_pulse_phase + g_start_banner_pulse_speed->value * delta * kPulsePhaseScale;
    *g_banner_pulse_phase = phase;
    // The pulse swings evenly around the base level: 0.8 with a pulse of 0.2 runs from 0.6 to 1.0.
    float level = g_start_banner_level->value + g_start_banner_pulse->value * float(std::cos(double(phase)));
    QueueImage(g_start_banner_left->value, g_start_banner_top->value, kScreenWidth, g_start_banner_height->value,
               level, textures->bannerStrip);
  }
  if (g_start_badge_visible->value) {
    float phase = *g_badge_pulse_phase + g_start_badge_pulse_speed->value * delta * kPulsePhaseScale;
    *g_badge_pulse_phase = phase;
    // The badge's x and y name its centre, so half the size is taken off for the corner: a size of
    // 100 at x 320 starts at 270. Its y counts from the banner's top, so moving the banner moves
    // the badge too.
    float size = kLayoutSpan * g_start_badge_scale->value;
    float level = g_start_badge_level->value + g_start_badge_pulse->value * float(std::cos(double(phase)));
    QueueImage(g_start_badge_x->value - size * 0.5f, g_start_banner_top->value + g_start_badge_y->value - size * 0.5f,
               size, size, level, textures->bannerSquare);
  }
}

VOS_GUEST_FUNCTION(SignedInMenuUser);
VOS_GUEST_FUNCTION(StartMenu::Open);
VOS_GUEST_FUNCTION(StartMenu::Reopen);
VOS_GUEST_FUNCTION(StartMenu::OnSelectMode);
VOS_GUEST_FUNCTION(StartMenu::OnPlay);
VOS_GUEST_FUNCTION(StartMenu::OnLeaderboards);
VOS_GUEST_FUNCTION(StartMenu::OnAchievements);
VOS_GUEST_FUNCTION(StartMenu::OnOptions);
VOS_GUEST_FUNCTION(StartMenu::OnExit);
VOS_GUEST_FUNCTION(StartMenu::Draw);
VOS_GUEST_FUNCTION(StartMenu::DrawShapeLayer);
VOS_GUEST_FUNCTION(StartMenu::DrawLogoText);
VOS_GUEST_FUNCTION(ExitConfirm::Open);
VOS_GUEST_FUNCTION(ExitToSystemMenu);

}  // namespace ozu
