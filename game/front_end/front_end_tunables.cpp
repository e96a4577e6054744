// The front end's named tunables: the start screen layer's switches, places and pulses, the debug unlock
// actions and three tunables nothing reads. Built before main in this order; unlinked again at exit.
#include "front_end/front_end.h"
#include "front_end/mode_select.h"
#include "front_end/start_menu.h"
#include "ui/panel_drawer.h"

namespace ozu {

namespace {
// The one bound of every level, pulse, speed and scale (also the splash's fade rate).
constexpr float kLevelBound = 2.0f;
// Lower bound shared by the banner's left and top places. With kLayoutSpan as the upper bound,
// both run from -100 to 100, so the banner can also be moved to negative places.
constexpr float kBannerEdgeMin = -100.0f;
}  // namespace

// The three unlock actions share one callback and differ in the last argument, which matches the
// digit in the name. They stand from 2 down to 0, and definitions within one file are initialised
// in that order.
OZU_CALLBACK_VARIABLE("13.frontend.tunables.01", g_debug_unlock_2, "DebugUnlock2", DebugModeUnlock, 2);
OZU_CALLBACK_VARIABLE("13.frontend.tunables.02", g_debug_unlock_1, "DebugUnlock1", DebugModeUnlock, 1);
OZU_CALLBACK_VARIABLE("13.frontend.tunables.03", g_debug_unlock_0, "DebugUnlock0", DebugModeUnlock, 0);
// Panel and text start switched off, while the banner, bar and badge below start switched on.
OZU_FLAG_VARIABLE("13.frontend.tunables.04", g_start_panel_visible, "StartPanelVisible", false);
OZU_FLAG_VARIABLE("13.frontend.tunables.05", g_start_text_visible, "StartTextVisible", false);
OZU_FLAG_VARIABLE("13.frontend.tunables.06", g_start_banner_visible, "StartBannerVisible", true);
OZU_FLAG_VARIABLE("13.frontend.tunables.07", g_start_bar_visible, "StartBarVisible", true);
OZU_FLAG_VARIABLE("13.frontend.tunables.08", g_start_badge_visible, "StartBadgeVisible", true);
OZU_FLAG_VARIABLE("13.frontend.tunables.09", g_start_images_flagged, "StartImagesFlagged", false);
// After the name come the starting value, the lower bound and the upper bound: here 0 within -100
// to 100.
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.10", g_start_banner_left, "StartBannerLeft", 0.0f, kBannerEdgeMin,
                         kLayoutSpan);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.11", g_start_banner_top, "StartBannerTop", 28.0f, kBannerEdgeMin,
                         kLayoutSpan);
// kLayoutSpan is the starting height here, not a bound. Changing that constant would move this
// default together with the upper bounds of the banner's places and of the badge's y.
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.12", g_start_banner_height, "StartBannerHeight", kLayoutSpan, 0.0f,
                         kScreenHeight);
// A level of 1 is the middle of its range, so it can be halved away to 0 or raised to double.
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.13", g_start_banner_level, "StartBannerLevel", 1.0f, 0.0f, kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.14", g_start_banner_pulse, "StartBannerPulse", 0.0f, 0.0f, kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.15", g_start_banner_pulse_speed, "StartBannerPulseSpeed", 1.0f, 0.0f,
                         kLevelBound);
// The badge can be placed across the whole overlay width, but its y stops at 100 of the 360 units
// of height.
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.16", g_start_badge_x, "StartBadgeX", 560.0f, 0.0f, kScreenWidth);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.17", g_start_badge_y, "StartBadgeY", 50.0f, 0.0f, kLayoutSpan);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.18", g_start_badge_level, "StartBadgeLevel", 0.8f, 0.0f, kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.19", g_start_badge_scale, "StartBadgeScale", 1.0f, 0.0f, kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.20", g_start_badge_pulse, "StartBadgePulse", 0.2f, 0.0f, kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.21", g_start_badge_pulse_speed, "StartBadgePulseSpeed", 1.5f, 0.0f,
                         kLevelBound);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.23", g_spare_tunable_a, "SpareTunableA", 0.0f, -0.5f, 0.5f);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.24", g_spare_tunable_b, "SpareTunableB", 0.5f, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("13.frontend.tunables.25", g_spare_tunable_c, "SpareTunableC", 0.5f, 0.0f, 1.0f);

}  // namespace ozu
