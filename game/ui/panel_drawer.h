// Panels: the framed boxes of the front end in the overlay's 2D space (x right, y down). Top and bottom edges are
// cut into cells of about ten units whose brightness falls off away from the screen's centre line; a black fill
// behind them wipes the foreground glow, a faint grid of the same cells lies over it, and every piece can be left
// out by a flag bit so screens can join panels into larger frames. Also the full-width band, the scroll indicator
// and the player panel.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/ui_palette.h"
#include "foundation/registered_variable.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// A set bit leaves the piece out.
enum PanelFlags : uint32_t {
  kPanelNoFill = 0x01,  // the fill and the grid
  kPanelNoLeft = 0x02,
  kPanelNoRight = 0x04,
  kPanelNoTop = 0x08,
  kPanelNoBottom = 0x10,
  kPanelNoGrid = 0x20,
};

// The overlay's 2D screen space.
constexpr float kScreenMidX = 320.0f;
constexpr float kScreenWidth = 640.0f;

// Game-image constants of the panels.
constexpr int32_t kPanelCellSize = 10;
constexpr float kPanelFadePeak = 1.0f;
constexpr float kPanelFadeSlope = 1.0f / 640.0f;
constexpr float kPanelGridRgbScale = 0.2f;
constexpr float kPanelGridAlphaScale = 0.2f;
constexpr float kPanelFillRgbScale = 1.0f;
constexpr float kFadeRate = 1.0f / 320.0f;
constexpr float kScrollGap = 4.0f;
constexpr float kScrollSnapEntries = 0.5f;
constexpr float kScrollMinThumbThreshold = 0.05f;
constexpr float kScrollMinThumb = 0.05f;

// Player panel constants (the picture is 800 x 512).
constexpr float kPanelImageAspect = 0.64f;
constexpr float kPanelTextSize = 8.0f;
constexpr float kPanelDim = 0.5f;
constexpr float kRow1LineLength = 24.0f;
constexpr float kRow1Text1 = 26.0f;
constexpr float kRow1Text2 = 36.0f;
constexpr float kRow1PairShift = 6.0f;
constexpr float kRow2LineLength = 30.0f;
constexpr float kRow2Text1 = 32.0f;
constexpr float kRow2Text2 = 42.0f;
constexpr float kLabelRaise = 20.0f;
constexpr float kLabelMargin = 16.0f;
// The picture's frame line in half-picture units (the image builder draws it 16 of 512 pixels in from each border),
// and the room a text keeps from it: on a large picture the fixed text offsets would land on the frame.
constexpr float kPanelFrameY = 0.9375f;
constexpr float kPanelFrameClearance = 4.0f;

// String ids on the player panel.
constexpr int32_t kPanelFirstFunctionText = 12;
constexpr int32_t kPanelSecondFunctionText = 13;
constexpr int32_t kPanelThirdFunctionText = 14;
constexpr int32_t kPanelHighlightText = 38;

// The six anchors of the player panel, in half-picture units (-1 left/top border, +1 right/bottom border).
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor0;
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor1;
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor2;
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor3;
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor4;
extern vos::GuestGlobal<Vector3Variable> g_panel_anchor5;

struct PanelDrawer {
  static void DrawPanel(float x0, float y0, float x1, float y1, const UiColour* colour, uint32_t flags);
  // A band across the whole screen width in palette entry 0, no side edges.
  static void DrawStyledPanel(float y0, float y1);
  // The vertical scroll indicator of `total` entries of which `visible` show from `first`.
  static void DrawAccentLines(float x, float y_top, float y_bottom, float first, float total, float visible,
                              const UiColour* thumb, const UiColour* track, const UiColour* fit);
  // One quad into the panel-fill batch, colours running from left to right.
  static void FillRect(float x0, float y0, float x1, float y1, const UiColour* left, const UiColour* right);
  static float FadeFromCentre(float x, float edge, float centre);
  // The spacing of a panel's grid lines along an extent of it: its columns across a width, its rows down a height.
  // A panel draws a column line at its left edge and at each step right of it, none at its right edge.
  static float GridStep(float extent);
  // The picture panel of the menu user's controls; the flags say which functions the mode has (move, aim, bomb).
  static void DrawPlayerPanel(float cx, float cy, float size, uint8_t first_function, uint8_t second_function,
                              uint8_t third_function);
};

}  // namespace ozu
