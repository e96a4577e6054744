// The drawing pieces of the mode information pages: a titled frame, a paragraph with a marker at its left (the
// bullet literal, a label text or a shape icon), the same paragraph with its icon found by name in the named record
// table, and the shape icon itself. They draw at once into the menu layers and keep no state between calls.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/shape_tree.h"
#include "foundation/matrix.h"
#include "state/game_flow.h"
#include "ui/menu_system.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Layout of the widgets (overlay units: x right, y down).
namespace widget_layout {
constexpr float kBandTop = 14.0f;
constexpr float kBandBottom = 46.0f;
constexpr float kFrameTop = 52.0f;
constexpr float kLeftPieceRight = 40.0f;
constexpr float kRightPieceLeft = 600.0f;
constexpr float kMiddleLeft = 40.0f;
constexpr float kMiddleRight = 600.0f;
constexpr float kCentreX = 320.0f;  // the title's centre, the icons' origin and the scrolling text's centre
constexpr float kTitleY = 30.0f;
constexpr float kTitleScaleX = 14.0f;
constexpr float kTitleScaleY = 16.0f;
constexpr float kTitleMaxWidth = 520.0f;
constexpr float kParagraphLeft = 200.0f;
constexpr float kParagraphScale = 7.0f;  // also the headings' scale
constexpr float kLineGap = 3.0f;
constexpr float kWrapWidth = 380.0f;
constexpr float kMarkerColumn = 180.0f;
constexpr float kMarkerOffset = 8.0f;
constexpr float kMarkerScale = 8.0f;
constexpr float kLabelScale = 6.0f;
constexpr float kParagraphGap = 14.0f;
constexpr float kIconOriginY = 180.0f;
// Overlay units to the menu layer's units at depth 0; the layer's y runs up, the overlay's down.
constexpr float kIconSpaceScaleX = 1.1744f;
constexpr float kIconSpaceScaleY = -1.1744f;
constexpr float kIconDepth = 1.0f;
}  // namespace widget_layout

// The bullet drawn before a paragraph without a label, and the format every looked-up text is drawn through.
extern vos::GuestText kWidgetMarkerText;
extern vos::GuestText kWidgetTextFormat;

struct MenuWidgets {
  static void DrawTitledFrame(vos::PPCContext& ctx, int32_t title_id);
  // A paragraph of string `string_id` at y with its marker; the height it used (gap included).
  static float DrawLabelBox(vos::PPCContext& ctx, float y, int32_t string_id, const char* label,
                            const ShapeRecord* shape, const be<float>* facing, const Vector4* up,
                            const ColourRecord* colour, float angle, float size);
  // The same with the icon of the named record `key` (the key itself is the marker when it yields no shape).
  static float DrawNamedLabelBox(vos::PPCContext& ctx, float y, int32_t string_id, const char* key,
                                 const be<float>* facing, const ColourRecord* colour, float angle, float size);
  static void DrawShapeIcon(float x, float y, const ShapeRecord* shape, const be<float>* facing, const Vector4* up,
                            const ColourRecord* colour, float angle, float size);
  static void DrawNamedIcon(float x, float y, const char* key, const be<float>* facing, const ColourRecord* colour,
                            float angle, float size);
  // The scrolling-text screen (front_end/scroll_text.cpp); a handler of the options menu.
  static void OpenScrollingTextScreen(MenuInput* input, MenuItemRef* item);
};

// What a named record key yields for an icon: the shape (null when it does not resolve) and the up vector (all 0
// when the key's record does not resolve). `found` tells whether the record itself resolved.
struct NamedIcon {
  const ShapeRecord* shape = nullptr;
  Vector4 up{};
  bool found = false;
};
NamedIcon FindNamedIcon(const char* key);

}  // namespace ozu
