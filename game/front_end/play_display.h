// The in-game display: what the player reads during a game, drawn every frame from the game object in the
// overlay's 640 x 360 space (y down). One side gets the single-side display (a centre group by the game's rules,
// the score, the score to beat and one achievement hint); two to four sides a score panel each in the corners,
// the leader marked, and the clock in the middle. It keeps no state, so the screens opened during a game draw it
// as their backdrop.
#pragma once

#include <cstdint>

#include "front_end/player_colours.h"
#include "vos/crt/printf.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

namespace hud_layout {

constexpr float kHudMiddleX = 320.0f;
constexpr float kHudLeftX = 16.0f;
constexpr float kHudRightX = 624.0f;
// The top row starts below the menu user's name banner (y 12 to 20), which the pause menu draws over the display.
constexpr float kHudTopY = 24.0f;
constexpr float kHudValueY = 38.0f;
constexpr float kHudHintY = 334.0f;
constexpr float kTimedSlotAX = 236.0f;
constexpr float kTimedSlotBX = 404.0f;
constexpr float kTimedIconSize = 0.9f;
constexpr float kLivesX = 304.0f;
constexpr float kBombsX = 336.0f;
constexpr float kStageMultiplierY = 56.0f;
constexpr float kLivesMultiplierY = 44.0f;
constexpr float kTimerScaleY = 16.0f;
constexpr float kTimerMaxWidth = 120.0f;
constexpr float kSmallTextScale = 8.0f;
constexpr float kLabelScaleX = 10.0f;
constexpr float kMultiplierScale = 11.0f;
constexpr float kBestLabelMaxWidth = 160.0f;
constexpr float kHintScale = 9.0f;
constexpr float kPanelScaleX = 9.0f;
constexpr float kPanelMaxWidth = 290.0f;
constexpr float kPanelX[2] = {16.0f, 624.0f};
constexpr float kMarkerGap = 4.0f;
// The mode-2 clock once its time has run out, and the brightness of the kills hint once its time reaches 1.0.
constexpr double kStageTimeFloor = 0.0;
constexpr double kFadeCap = 1.0;

// String ids.
constexpr int32_t kScoreLabel = 122;
constexpr int32_t kBestLabel = 123;
constexpr int32_t kHintNoShots = 163;
constexpr int32_t kHintNoShotsDone = 164;
constexpr int32_t kHintCleanStreak = 165;
constexpr int32_t kHintCleanStreakDone = 166;
constexpr int32_t kHintKills = 167;
constexpr int32_t kHintEdgeRun = 168;
constexpr int32_t kHintEdgeRunTwice = 169;

// Hint thresholds and goals.
constexpr int32_t kMode5HintFrom = 10;
constexpr int32_t kMode5Goal = 30;
constexpr int32_t kMode3HintFrom = 4;
constexpr int32_t kMode3Goal = 8;
constexpr int32_t kMode0Goal = 75;
constexpr int32_t kMode4HintFrom = 25;
// Achievement bits the hints test in the game user's record.
constexpr uint32_t kMode0Award = 0x200;
constexpr uint32_t kMode4AwardA = 0x400;
constexpr uint32_t kMode4AwardB = 0x800;

// Behind every text of the display the world's layer is held down to this level (the panel fills keep the darker
// of themselves and what lies beneath), over the text's box grown by the margin: the arena's edge, as the camera
// nears it, breaks under the figures rather than running through them, and the grid's lattice, drawn on the
// background layer, shows on behind them.
constexpr float kBackingLevel = 0.0f;
constexpr float kBackingMargin = 5.0f;

// A clock below this many whole seconds is drawn in the warning colour.
constexpr int32_t kWarningSeconds = 10;
// The panels' clock never shows more than this.
constexpr int32_t kPanelClockLimit = 240;

}  // namespace hud_layout

// Clock, timer and hint formats: seconds and hundredths; minutes and seconds; text, count and goal; text and
// count; text and percent.
extern vos::GuestText kStageTimeFormat;
extern vos::GuestText kClockFormat;
extern vos::GuestText kProgressFormat;
extern vos::GuestText kCountFormat;
extern vos::GuestText kPercentFormat;

struct PlayDisplay {
  // The in-game screen's draw callback (also the backdrop of the screens opened during a game).
  static void Draw(vos::PPCContext& ctx);
  // A count as icons (3 or fewer, unless `force_number`) or as the icon and the number; alignment 0 starts at x,
  // 1 ends at x, anything else centres. The pulse brightens, enlarges and lifts it. A negative count shows none.
  static void DrawIconCount(vos::PPCContext& ctx, float x, float y, float pulse, float size, int32_t alignment,
                            int32_t count, int32_t icon, uint8_t force_number);
  // The dark box behind a text of the display (overlay units, the margin added here).
  static void DrawBacking(float x0, float y0, float x1, float y1);
};

// The width a screen string of the display takes: its text measured at the width scale, held to `max_width` when
// it is fitted. Reads `args` as the drawing would.
float HudTextWidth(bool fit, float scale_x, float max_width, const char* format, vos::crt::FormatArgs& args);

}  // namespace ozu
