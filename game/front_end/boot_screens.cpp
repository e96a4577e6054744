/*
 * Runs the start-up splash and the banner as screens that MenuSystem reaches through guest
 * addresses. SplashScreen::Update advances the timer, fade and spring in g_splash_state, and
 * LegalSplashScreen::Draw reads that state to place either the picture or the logo with its text.
 * Once the timer passes kSplashPhaseEnd, Update either resets the state for phase 1 or hands over
 * to the start menu. SplashScreen::Open resets none of this state, so the splash carries on from
 * whatever it holds.
 */
#include "front_end/boot_screens.h"

#include <algorithm>

#include "core/sound_update.h"
#include "cue/cue_playback.h"
#include "draw/graphics_startup.h"
#include "draw/screen_queues.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/video_mode.h"
#include "draw/wrapped_text.h"
#include "effects/starfield.h"
#include "front_end/front_end.h"
#include "front_end/start_menu.h"
#include "render/render_tunables.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/kernel/console_settings.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(SplashState, g_splash_state);
VOS_GUEST_TEXT(kSplashLine1, "PRESENTED BY THE OZU TEAM");
VOS_GUEST_TEXT(kSplashLine2, "EVERY LINE DRAWN IN LIGHT");

namespace {
VOS_GUEST_TEXT(kSplashRegionFormat, "%s");
}  // namespace

OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.01", g_splash_logo_y, "SplashLogoY", 150.0f, 0.0f, kScreenHeight);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.02", g_splash_logo_size, "SplashLogoSize", 150.0f, 0.0f, kScreenHeight);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.03", g_splash_tint, "SplashTint", 1.0f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.04", g_splash_text_width, "SplashTextWidth", 1.0f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.05", g_splash_text_gap, "SplashTextGap", 14.0f, 0.0f, kLayoutSpan);
OZU_FLAG_VARIABLE("13.frontend.splash.06", g_splash_region_line_always, "SplashRegionLineAlways", false);
OZU_FLAG_VARIABLE("13.frontend.splash.07", g_splash_hold, "SplashHold", false);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.08", g_splash_spring_stiffness, "SplashSpringStiffness", 0.06f, 0.0f,
                         1.0f);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.09", g_splash_spring_damping, "SplashSpringDamping", 0.86f, 0.0f, 1.0f);
OZU_CALLBACK_VARIABLE("13.frontend.splash.10", g_splash_restart, "SplashRestart", SplashScreen::Restart, 0);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.splash.11", g_banner_brightness, "BannerBrightness", 0.5f, 0.0f,
                         kSplashFadeRate);

void SplashScreen::Open() {
  LogScreen("boot splash");
  MenuSystem::GoToScreen(kSlotTransient, 0, vos::GuestAddressOf<&LegalSplashScreen::Draw>(), 0,
                         vos::GuestAddressOf<&SplashScreen::Update>(), 0);
}

void SplashScreen::Update(MenuInput* input) {
  SplashState* s = g_splash_state.get();
  const float delta = *g_frame_delta;
  // Holding stops only the timer: fade and spring go on, and Confirm can still raise the time to
  // 3.25, where the image is at full level.
  if (!g_splash_hold->value) s->phase_time = s->phase_time + delta;
  // At a rate of 2 the fade-in takes half a time unit, and the clamp then keeps it at 1.
  s->fade = std::clamp(s->fade + delta * kSplashFadeRate, 0.0f, 1.0f);
  if (s->phase == 0) {
    s->spring_position = 1.0f;
    s->spring_velocity = 0.0f;
  } else {
    // Once per frame, whatever the frame time.
    s->spring_position = s->spring_position + s->spring_velocity;
    // The pull uses the position just moved above, so the order matters. With the defaults a logo
    // starting at rest at width 0 gets velocity (0 + 1 * 0.06) * 0.86 = 0.0516, and the next frame
    // shows it at 0.0516 of its full width.
    s->spring_velocity = (s->spring_velocity + (1.0f - s->spring_position) * g_splash_spring_stiffness->value) *
                         g_splash_spring_damping->value;
  }
  // Skipping jumps to the moment the fade-out begins, so the image still fades instead of
  // vanishing. The max keeps a later press from turning the timer back.
  if (input->pressed & kMenuButtonConfirm) s->phase_time = std::max(float(s->phase_time), kSplashSkipTime);
  if (s->phase_time > kSplashPhaseEnd) {
    if (s->phase == 1 || s->skip_second_phase) {
      PlayModeMusic(kFrontEndMusic);
      StartMenu::Open(0);
      *g_bloom_level = 1.0f;
    } else {
      // The timer has to return to 0 here, or the next Update would find the end already passed
      // and open the start menu at once. Position 0 lets the logo open from no width.
      s->spring_position = 0.0f;
      s->phase_time = 0.0f;
      s->fade = 0.0f;
      s->spring_velocity = 0.0f;
      s->phase = 1;
      LogScreen("boot logo");
      *g_bloom_level = 1.0f;
      PlaySoundCue(kSplashPhaseCue);
    }
  }
  // Also runs on the frame that opens the start menu, after that call, so these zeros win over a
  // level set there.
  g_game_flow->fade_level = 0.0f;
  *g_starfield_fade = 0.0f;
}

// During phase 0 only the fade-in visibly replays, because the next Update puts the spring
// position back to 1.
void SplashScreen::Restart(uint32_t) {
  SplashState* s = g_splash_state.get();
  s->fade = 0.0f;
  s->spring_position = 0.0f;
  s->spring_velocity = 0.0f;
}

void LegalSplashScreen::Draw(vos::PPCContext& ctx) {
  const SplashState* s = g_splash_state.get();
  // The second factor is the fade-out: 2 * (4 - 3.25 - 0.25) = 1 at time 3.25, and it falls to 0
  // at 3.75. The image therefore stays dark for the last quarter unit before the phase ends.
  const float b = s->fade * std::clamp(kSplashFadeOutRate * (kSplashPhaseEnd - s->phase_time - kSplashFadeOutLead),
                                       0.0f, 1.0f);
  const ImageTextures* textures = g_image_textures.get();
  const float tint = g_splash_tint->value;
  if (s->phase == 0) {
    const float v = kSplashImageLevel * tint * b;
    const ColourRecord grey{v, v, v, v};
    ScreenItemQueue::AddFlagged(0.0f, 0.0f, kScreenWidth, kScreenHeight, &grey, textures->splashImage);
    return;
  }
  const ColourRecord& text = g_ui_style->colours[kUiTextColour];
  // The tint dims the logo alone; the text lines below follow the fade but not the tint.
  const ColourRecord logo_colour{text.red * b * tint, text.green * b * tint, text.blue * b * tint,
                                 text.alpha * b * tint};
  const ColourRecord line_colour{text.red * b, text.green * b, text.blue * b, text.alpha * b};
  // Only the width follows the spring. The height is fixed, so the logo opens sideways about the
  // screen's middle.
  const float h = g_splash_logo_size->value, w = s->spring_position * h, logo_y = g_splash_logo_y->value;
  ScreenItemQueue::Add(kScreenMidX - w * 0.5f, logo_y - h * 0.5f, w, h, &logo_colour, textures->squareImage);

  *g_font_kerning_disabled = 1;
  // The width limit of both fixed lines grows with the logo, starting from 0.
  const float max_width = g_splash_text_width->value * w;
  // With the default tunables the first line sits at 150 + 75 + 14 = 239 and the second at 257.
  float y = logo_y + h * 0.5f + g_splash_text_gap->value;
  vos::crt::ValueArgs none1{};
  DrawScreenString(StringPlacement::kCentre, true, kScreenMidX, y, kSplashTextScaleX, kSplashTextScaleY, max_width,
                   &line_colour, kSplashLine1.host(), none1);
  vos::crt::ValueArgs none2{};
  DrawScreenString(StringPlacement::kCentre, true, kScreenMidX, y + kSplashLineStep, kSplashTextScaleX,
                   kSplashTextScaleY, max_width, &line_colour, kSplashLine2.host(), none2);
  *g_font_kerning_disabled = 0;

  // Tests bits 8 to 15 of the region: 0x00FF shows the line, 0x01FF does not unless the flag
  // forces it.
  if ((vos::kernel::XGetGameRegion() & kRegionGroupMask) == 0 || g_splash_region_line_always->value) {
    // The table's text is passed as the argument of a fixed format, so a percent sign in it is not
    // read as a conversion.
    vos::crt::ValueArgs region{vos::HostToGuest(StringTable::Get(kSplashRegionString))};
    DrawWrappedTextWith(ctx, kScreenMidX, kSplashRegionLineY, kSplashRegionTextScale, kSplashRegionTextScale,
                        kSplashFadeRate, kWrapAlignCentre, kWrapVAlignEnd, kScreenWidth, &line_colour,
                        kSplashRegionFormat.host(), region);
  }
}

void BannerScreen::Open() {
  LogScreen("banner");
  MenuSystem::GoToScreen(kSlotTransient, 0, vos::GuestAddressOf<&BannerScreen::Draw>(), 0, 0, 0);
  MenuSystem::SetAltHandler(vos::GuestAddressOf<&StartMenu::Reopen>());
}

void BannerScreen::Draw() {
  // The brightness tunable goes up to 2, so the level can exceed 1. Alpha stays 1 here, unlike the
  // splash picture, whose alpha fades with its colour.
  const float g = g_game_flow->fade_level * g_banner_brightness->value;
  const ColourRecord grey{g, g, g, 1.0f};
  ScreenItemQueue::AddFlagged(0.0f, 0.0f, kScreenWidth, kScreenHeight, &grey, g_image_textures->bannerStrip);
}

VOS_GUEST_FUNCTION(SplashScreen::Open);
VOS_GUEST_FUNCTION(SplashScreen::Update);
VOS_GUEST_FUNCTION(SplashScreen::Restart);
VOS_GUEST_FUNCTION(LegalSplashScreen::Draw);
VOS_GUEST_FUNCTION(BannerScreen::Open);
VOS_GUEST_FUNCTION(BannerScreen::Draw);

}  // namespace ozu
