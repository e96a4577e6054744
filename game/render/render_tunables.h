// The frame renderer's tunables: layer switches, the clear colour, the test pattern, the bloom, composite and trail
// parameters, the camera's view settings, and three served to the banner loader and the screenshot writer. Every
// reader loads the value field at the moment of use.
#pragma once

#include "foundation/registered_variable.h"

namespace ozu {

// Layer switches and screen set-up.
extern vos::GuestGlobal<FlagVariable> g_draw_starfield;
extern vos::GuestGlobal<FlagVariable> g_draw_grid;
extern vos::GuestGlobal<FlagVariable> g_draw_grid_blur;
extern vos::GuestGlobal<FlagVariable> g_draw_particles;
extern vos::GuestGlobal<FlagVariable> g_draw_effect_layers;
extern vos::GuestGlobal<FlagVariable> g_draw_popups;
extern vos::GuestGlobal<FlagVariable> g_draw_collectible_layer;
extern vos::GuestGlobal<FlagVariable> g_draw_world_layer;
extern vos::GuestGlobal<FlagVariable> g_draw_world_shapes;
extern vos::GuestGlobal<FlagVariable> g_draw_ui;
extern vos::GuestGlobal<FlagVariable> g_draw_collision_circles;
extern vos::GuestGlobal<FlagVariable> g_draw_safe_frame;
extern vos::GuestGlobal<FlagVariable> g_draw_guide_grid;
extern vos::GuestGlobal<Vector4Variable> g_clear_colour;
extern vos::GuestGlobal<IntRangeVariable> g_screen_test_pattern;  // -1 the game, 0..7 a pattern

// Bloom, blur and composite.
extern vos::GuestGlobal<FloatRangeVariable> g_bg_bloom_strength;
extern vos::GuestGlobal<FloatRangeVariable> g_fg_bloom_strength;
extern vos::GuestGlobal<FloatRangeVariable> g_bloom_falloff;
extern vos::GuestGlobal<FloatRangeVariable> g_composite_contrast;
extern vos::GuestGlobal<FloatRangeVariable> g_exposure_gamma;
extern vos::GuestGlobal<FloatRangeVariable> g_blur_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_blur_width;
extern vos::GuestGlobal<FloatRangeVariable> g_fg_contrast_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_shadow_curve;
extern vos::GuestGlobal<FloatRangeVariable> g_shadow_floor;
extern vos::GuestGlobal<FloatRangeVariable> g_shadow_strength;
extern vos::GuestGlobal<FlagVariable> g_alt_downsample;
// A level of the composite's bloom terms that the boot splash sets to 1 as it hands over.
extern vos::GuestGlobal<vos::be<float>> g_bloom_level;

// Trail pass.
extern vos::GuestGlobal<FloatRangeVariable> g_trail_blur_width;
extern vos::GuestGlobal<FloatRangeVariable> g_trail_blur_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_trail_combine_base;
extern vos::GuestGlobal<FloatRangeVariable> g_trail_combine_levels;
extern vos::GuestGlobal<FloatRangeVariable> g_trail_mix_x;
extern vos::GuestGlobal<FloatRangeVariable> g_trail_mix_y;

// Camera. The free view's switch, g_view_state, is the game flow's (state/game_flow.h): play pauses under it.
extern vos::GuestGlobal<FlagVariable> g_scaled_view_locked;
extern vos::GuestGlobal<FloatRangeVariable> g_camera_magnification;
extern vos::GuestGlobal<FloatRangeVariable> g_projection_scale;
extern vos::GuestGlobal<FloatRangeVariable> g_scaled_view_target_y;
extern vos::GuestGlobal<FloatRangeVariable> g_scaled_view_eye_y;
extern vos::GuestGlobal<FloatRangeVariable> g_scaled_view_eye_z;
// The image shift of both perspectives in half-screens; the screenshot writer moves them per tile.
extern vos::GuestGlobal<FloatRangeVariable> g_projection_offset_x;
extern vos::GuestGlobal<FloatRangeVariable> g_projection_offset_y;

// Served to other subsystems. `g_banner_index` is the banner loader's banner setting and `g_screenshot_tiles` the
// screenshot writer's scale: one variable each.
extern vos::GuestGlobal<IntRangeVariable> g_banner_index;
extern vos::GuestGlobal<IntRangeVariable> g_screenshot_tiles;
extern vos::GuestGlobal<IntRangeVariable> g_screenshot_number;

// Read by nothing.
extern vos::GuestGlobal<FloatRangeVariable> g_render_spare_float;
extern vos::GuestGlobal<FlagVariable> g_render_spare_flag;

// The title constants of the tunables' defaults and limits.
constexpr float kTunableT1 = 2.0f;
constexpr float kTunableT2 = 10.0f;
constexpr float kTunableT3 = 1.25f;
constexpr float kTunableT4 = 1.0f;
constexpr float kTunableT5 = 0.5f;
constexpr float kTunableT6 = 0.5f;
constexpr float kTunableT7 = 1.0f;
constexpr float kTunableT8 = 0.0f;
constexpr float kTunableT9 = -500.0f;
constexpr float kTunableT10 = 500.0f;
constexpr float kTunableT11 = 428.0f;
constexpr float kTunableT12 = 2000.0f;
constexpr float kTunableT13 = 1.0f;

}  // namespace ozu
