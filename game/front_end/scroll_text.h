// The scrolling-text screen of the options: a fixed table of lines that moves up the screen at a base speed,
// wraps around endlessly and speeds up, slows or reverses with the sticks and triggers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/game_flow.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

constexpr uint32_t kScrollTextEnd = 5;
constexpr size_t kScrollTextCapacity = 48;

struct ScrollTextEntry {
  /* 0x0 */ be<uint32_t> kind;  // 0..4; kScrollTextEnd ends the table
  /* 0x4 */ gaddr text;
  /* 0x8 */ be<float> y;  // the line's place in the table (Layout)
};
static_assert(offsetof(ScrollTextEntry, text) == 4);
static_assert(offsetof(ScrollTextEntry, y) == 8);
static_assert(sizeof(ScrollTextEntry) == 12);

struct ScrollTextState {
  /* 0x0 */ be<float> offset;  // how far the table has scrolled, in [0, height)
  /* 0x4 */ be<float> height;
  /* 0x8 */ be<float> spare;
  /* 0xC */ be<float> fade;  // scales the colours' red, green and blue
};
static_assert(sizeof(ScrollTextState) == 16);

using ScrollTextTable = std::array<ScrollTextEntry, kScrollTextCapacity>;
extern vos::GuestGlobal<ScrollTextTable> g_scroll_text_table;
extern vos::GuestGlobal<ScrollTextState> g_scroll_text_state;

// Layout of the lines (overlay units) and their speed (units a second).
namespace scroll_layout {
constexpr float kStartY = 380.0f;
constexpr float kVisibleTop = -20.0f;
constexpr float kVisibleBottom = 380.0f;
// A line's y is its top. The space after a title (B) is more than its height (R, P), as a kind-3 line right
// under it adds none before itself; a heading (P) sits nearer its names (B + E) than the group above (F + A).
constexpr float kGapA = 32.0f, kGapB = 20.0f, kGapC = 10.0f, kGapD = 4.0f, kGapE = 10.0f, kGapF = 4.0f;
constexpr float kScaleP = 12.0f, kScaleQ = 8.0f, kScaleR = 16.0f;
static_assert(kGapB > kScaleR && kGapB > kScaleP);
static_assert(kGapB + kGapE < kGapF + kGapA);
constexpr float kStickGain = 90.0f;
constexpr float kBaseSpeed = 30.0f;
constexpr float kLowerLimit = -1.0f;
constexpr float kLowerReplacement = -1.0f;
constexpr float kUpperReplacement = 1.0f;
}  // namespace scroll_layout

struct ScrollingTextScreen {
  static void Layout();
  static void Update(vos::PPCContext& ctx, MenuInput* input);
  static void Draw();
};

}  // namespace ozu
