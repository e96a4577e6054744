// The display mode, the frame time every velocity is multiplied with, the screen constants and the graphics
// device, all fixed once at graphics start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct ScreenConstants {
  /* 0x00 */ uint8_t high_definition;
  /* 0x01 */ uint8_t always_one;
  /* 0x02 */ uint8_t unused[2];
  /* 0x04 */ be<int32_t> always_two;
  /* 0x08 */ be<float> scale_a;
  /* 0x0C */ be<float> scale_b;
  /* 0x10 */ be<float> height;
  /* 0x14 */ be<float> width;
};
static_assert(offsetof(ScreenConstants, always_one) == 1);
static_assert(offsetof(ScreenConstants, always_two) == 4);
static_assert(offsetof(ScreenConstants, scale_a) == 8);
static_assert(offsetof(ScreenConstants, scale_b) == 12);
static_assert(offsetof(ScreenConstants, height) == 16);
static_assert(offsetof(ScreenConstants, width) == 20);
static_assert(sizeof(ScreenConstants) == 24);

// `g_frame_rate` is the word just before `g_screen_constants`; one global keeps the two together.
struct FrameRateAndScreen {
  /* 0x00 */ be<int32_t> frame_rate;  // g_frame_rate: 60, or 50 in a 50 Hz PAL mode
  /* 0x04 */ ScreenConstants screen;  // g_screen_constants
};
static_assert(offsetof(FrameRateAndScreen, screen) == 4);
static_assert(sizeof(FrameRateAndScreen) == 28);

extern vos::GuestGlobal<be<float>> g_frame_delta;  // seconds per frame
extern vos::GuestGlobal<FrameRateAndScreen> g_frame_rate_and_screen;
extern vos::GuestGlobal<be<uint32_t>> g_graphics_device;

// Back-buffer sizes and the high-definition mode scale.
constexpr float kScreenWidthHigh = 1280.0f;
constexpr float kScreenHeightHigh = 720.0f;
constexpr float kScreenWidthStandard = 640.0f;
constexpr float kScreenHeightStandard = 480.0f;
constexpr float kHighDefinitionScale = 1.5f;
constexpr uint32_t kBackBufferFormat = 0x28280136;
constexpr uint32_t kVideoStandardPal = 3;

void SetupVideoMode(vos::PPCContext& ctx);

}  // namespace ozu
