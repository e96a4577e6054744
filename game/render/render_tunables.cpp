/*
 * Defines the renderer's tunables as registered variables that other code reads through their
 * value fields. Each range definition gives a key, a global, a display name, a default, then the
 * lower and upper limits. The defaults and limits mostly come from the shared constants in the
 * header, so one constant can feed several variables. The bloom level at the end is a plain global
 * with no default of its own, so a static initialiser gives it its first value.
 */
#include "render/render_tunables.h"

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// The key's suffix is padded to two digits, so text order and number order agree: "09" sorts
// before "10", where a bare "9" would sort after it.
OZU_FLAG_VARIABLE("06.render.tunable.00", g_draw_starfield, "DrawStarfield", true);
OZU_FLAG_VARIABLE("06.render.tunable.01", g_draw_grid, "DrawGrid", true);
OZU_FLAG_VARIABLE("06.render.tunable.02", g_draw_grid_blur, "DrawGridBlur", true);
OZU_FLAG_VARIABLE("06.render.tunable.03", g_draw_particles, "DrawParticles", true);
OZU_FLAG_VARIABLE("06.render.tunable.04", g_draw_effect_layers, "DrawEffectLayers", true);
OZU_FLAG_VARIABLE("06.render.tunable.05", g_draw_popups, "DrawPopups", true);
OZU_FLAG_VARIABLE("06.render.tunable.06", g_draw_collectible_layer, "DrawCollectibleLayer", true);
OZU_FLAG_VARIABLE("06.render.tunable.07", g_draw_world_layer, "DrawWorldLayer", true);
OZU_FLAG_VARIABLE("06.render.tunable.08", g_draw_world_shapes, "DrawWorldShapes", true);
OZU_FLAG_VARIABLE("06.render.tunable.09", g_draw_ui, "DrawUi", true);
OZU_FLAG_VARIABLE("06.render.tunable.10", g_draw_collision_circles, "DrawCollisionCircles", false);
OZU_FLAG_VARIABLE("06.render.tunable.11", g_draw_safe_frame, "DrawSafeFrame", false);
OZU_FLAG_VARIABLE("06.render.tunable.12", g_draw_guide_grid, "DrawGuideGrid", false);
OZU_VECTOR4_VARIABLE("06.render.tunable.13", g_clear_colour, "ClearColour", 0.0f, 0.0f, 0.0f, 0.0f, kTunableT13);
// The default of -1 matches no case in DrawScreenTestPattern, so nothing is drawn. The upper limit
// must move together with that switch: a value of 8 would reach its default branch and draw
// nothing.
OZU_INT_RANGE_VARIABLE("06.render.tunable.14", g_screen_test_pattern, "ScreenTestPattern", -1, -1, 7);

// Reads as default 0.5, lower limit 0, upper limit 2.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.15", g_bg_bloom_strength, "BgBloomStrength", 0.5f, 0.0f, kTunableT1);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.16", g_fg_bloom_strength, "FgBloomStrength", 0.5f, 0.0f, kTunableT1);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.17", g_bloom_falloff, "BloomFalloff", kTunableT3, 0.0f, kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.18", g_composite_contrast, "CompositeContrast", kTunableT4, 0.0f,
                         kTunableT2);
// kTunableT1 is the default here but the upper limit of the bloom strengths, the blur scale and
// the shadow settings. Changing the constant to retune the gamma would move those limits too.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.19", g_exposure_gamma, "ExposureGamma", kTunableT1, 0.0f, kTunableT2);
// The lower limit equals the default, so this scale can only be raised, from 1 up to 2. The
// trail's own blur scale may go down to 0.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.20", g_blur_scale, "BlurScale", 1.0f, 1.0f, kTunableT1);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.21", g_blur_width, "BlurWidth", 1.0f, 0.0f, kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.22", g_fg_contrast_scale, "FgContrastScale", 1.0f, 0.0f, kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.23", g_shadow_curve, "ShadowCurve", 0.0f, 0.0f, kTunableT1);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.24", g_shadow_floor, "ShadowFloor", kTunableT5, 0.0f, kTunableT1);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.25", g_shadow_strength, "ShadowStrength", kTunableT6, 0.0f, kTunableT1);
OZU_FLAG_VARIABLE("06.render.tunable.26", g_alt_downsample, "AltDownsample", false);

OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.27", g_trail_blur_width, "TrailBlurWidth", kTunableT1, 0.0f, kTunableT2);
// Used twice in a frame by the trail pass: for every blur in the chain and again when the blurred
// levels are combined.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.28", g_trail_blur_scale, "TrailBlurScale", 1.0f, 0.0f, kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.29", g_trail_combine_base, "TrailCombineBase", kTunableT7, 0.0f,
                         kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.30", g_trail_combine_levels, "TrailCombineLevels", kTunableT6, 0.0f,
                         kTunableT2);
// The two mix values become x and y of one pixel shader constant. Their limits are independent, so
// nothing here holds their sum at 1: the defaults give 0.5 + 0.5, but both may be set to 1.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.31", g_trail_mix_x, "TrailMixX", kTunableT6, 0.0f, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.32", g_trail_mix_y, "TrailMixY", 0.5f, kTunableT8, 1.0f);

OZU_FLAG_VARIABLE("06.render.tunable.34", g_scaled_view_locked, "ScaledViewLocked", true);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.35", g_camera_magnification, "CameraMagnification", 1.0f, 0.0f,
                         kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.36", g_projection_scale, "ProjectionScale", 1.0f, 0.0f, kTunableT2);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.37", g_scaled_view_target_y, "ScaledViewTargetY", 0.0f, kTunableT9,
                         kTunableT10);
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.38", g_scaled_view_eye_y, "ScaledViewEyeY", 0.0f, kTunableT9,
                         kTunableT10);
// Defaults to 428 in a range of 0 to 2000; unlike the two y settings above, it has no negative
// side.
OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.39", g_scaled_view_eye_z, "ScaledViewEyeZ", kTunableT11, 0.0f,
                         kTunableT12);

OZU_INT_RANGE_VARIABLE("06.render.tunable.40", g_banner_index, "BannerIndex", 0, 0, 10);
// The range starts at 1, since a scale of 0 would leave no tile to write.
OZU_INT_RANGE_VARIABLE("06.render.tunable.41", g_screenshot_tiles, "ScreenshotTiles", 1, 1, 5);
OZU_INT_RANGE_VARIABLE("06.render.tunable.42", g_screenshot_number, "ScreenshotNumber", 0, 0, 1000);

OZU_FLOAT_RANGE_VARIABLE("06.render.tunable.43", g_render_spare_float, "RenderSpareFloat", 0.0f, 0.0f, kTunableT2);
OZU_FLAG_VARIABLE("06.render.tunable.44", g_render_spare_flag, "RenderSpareFlag", false);

// The screenshot writer's projection offsets (built with the shader programs' initialisers).
OZU_FLOAT_RANGE_VARIABLE("05.shaders.projection_offset.0", g_projection_offset_x, "ProjectionOffsetX", 0.0f, -10.0f,
                         10.0f);
OZU_FLOAT_RANGE_VARIABLE("05.shaders.projection_offset.1", g_projection_offset_y, "ProjectionOffsetY", 0.0f, -10.0f,
                         10.0f);

// Keyed with the front end, whose boot splash owns the level, to keep the order of the initialisers.
VOS_GUEST_GLOBAL(vos::be<float>, g_bloom_level);
namespace {
// Writes through the byte-order wrapper, so the 1.0 is stored in the guest's layout.
void InitBloomLevel() { *g_bloom_level = 1.0f; }
}  // namespace
VOS_GUEST_FUNCTION(InitBloomLevel);
// The 13 prefix files this write under a later group than the 05 and 06 keys above, although it is
// defined beside them.
VOS_STATIC_INITIALIZER("13.frontend.bloom_level", InitBloomLevel);

}  // namespace ozu
