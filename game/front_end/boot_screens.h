// The boot splash (two timed phases: a full-screen picture, then a logo that springs open with two fixed lines and
// a region line; Start or A skips ahead within a phase) and the banner screen. Both are item-less slot-0 screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

struct SplashState {
  /* 0x00 */ uint8_t skip_second_phase;  // nothing sets it: phase 0 then ends the splash
  /* 0x01 */ uint8_t phase;              // 0 the picture, 1 the logo
  /* 0x02 */ uint8_t pad[2];
  /* 0x04 */ be<float> spring_velocity;  // per frame
  /* 0x08 */ be<float> spring_position;  // logo width factor
  /* 0x0C */ be<float> phase_time;       // in g_frame_delta units
  /* 0x10 */ be<float> fade;             // fade-in level 0..1
};
static_assert(offsetof(SplashState, phase) == 1);
static_assert(offsetof(SplashState, spring_velocity) == 4);
static_assert(offsetof(SplashState, spring_position) == 8);
static_assert(offsetof(SplashState, phase_time) == 12);
static_assert(offsetof(SplashState, fade) == 16);
static_assert(sizeof(SplashState) == 20);
extern vos::GuestGlobal<SplashState> g_splash_state;

// Timing and layout of the title (overlay units; times in g_frame_delta units).
constexpr float kSplashPhaseEnd = 4.0f;
constexpr float kSplashSkipTime = 3.25f;
constexpr float kSplashFadeRate = 2.0f;  // also the bound of every level tunable and the region line's spacing
constexpr float kSplashFadeOutRate = 2.0f;
constexpr float kSplashFadeOutLead = 0.25f;
constexpr float kSplashImageLevel = 1.0f;
constexpr float kSplashTextScaleX = 9.0f;
constexpr float kSplashTextScaleY = 12.0f;
constexpr float kSplashLineStep = 18.0f;
constexpr float kSplashRegionLineY = 344.0f;
constexpr float kSplashRegionTextScale = 6.0f;
constexpr uint32_t kSplashPhaseCue = 112;
constexpr int32_t kSplashRegionString = 127;
constexpr uint32_t kRegionGroupMask = 0xFF00;
constexpr int32_t kFrontEndMusic = 0;

extern vos::GuestText kSplashLine1;
extern vos::GuestText kSplashLine2;

extern vos::GuestGlobal<FloatRangeVariable> g_splash_logo_y;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_logo_size;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_tint;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_text_width;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_text_gap;
extern vos::GuestGlobal<FlagVariable> g_splash_region_line_always;
extern vos::GuestGlobal<FlagVariable> g_splash_hold;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_spring_stiffness;
extern vos::GuestGlobal<FloatRangeVariable> g_splash_spring_damping;
extern vos::GuestGlobal<CallbackVariable> g_splash_restart;
extern vos::GuestGlobal<FloatRangeVariable> g_banner_brightness;

struct SplashScreen {
  static void Open();
  static void Update(MenuInput* input);
  // Replays the fade-in and the logo's spring; the timer and the phase stay.
  static void Restart(uint32_t unused);
};

struct LegalSplashScreen {
  static void Draw(vos::PPCContext& ctx);
};

struct BannerScreen {
  static void Open();
  static void Draw();
};

}  // namespace ozu
