/*
 * Draws shared menu pieces: a titled frame, paragraphs with a marker beside them, and shape icons.
 * The named variants look their icon up in the value table through FindNamedIcon and pass its
 * shape and up vector on. DrawLabelBox returns the height it used, so a caller can stack
 * paragraphs by adding it to y. Icons end in DrawShapeIcon, which turns a screen position into a
 * model matrix.
 */
#include "front_end/menu_widgets.h"

#include <algorithm>

#include "draw/shape_models.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/wrapped_text.h"
#include "foundation/named_value_table.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace widget_layout;

VOS_GUEST_TEXT(kWidgetMarkerText, "-");
VOS_GUEST_TEXT(kWidgetTextFormat, "%s");

namespace {
const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }
// A null text becomes guest address 0 instead of being converted.
uint32_t Guest(const char* host) { return host ? vos::HostToGuest(host) : 0u; }
}  // namespace

// Reports two things separately: found says that the record exists, while shape is set only if its
// model also resolves. A record without a model therefore gives found with the icon's default
// shape.
NamedIcon FindNamedIcon(const char* key) {
  NamedIcon icon;
  RecordHandle ref;
  NamedValueTable::Find(&ref, key);
  const uint32_t record = ref.Resolve();
  if (record == 0) return icon;
  const auto* field = vos::GuestToHost<const NamedRecord>(record);
  icon.found = true;
  icon.up.x = field->up[0];
  icon.up.y = field->up[1];
  icon.up.z = field->up[2];
  // A w of 0 marks a direction, which translation does not affect.
  icon.up.w = 0.0f;
  if (uint32_t shape = field->model.Resolve()) icon.shape = vos::GuestToHost<const ShapeRecord>(shape);
  return icon;
}

void MenuWidgets::DrawTitledFrame(vos::PPCContext& ctx, int32_t title_id) {
  (void)ctx;
  const UiColour& frame = Palette(kUiPanelColour);
  PanelDrawer::DrawStyledPanel(kBandTop, kBandBottom);
  // The three frame pieces end at the menu's current layout position, so the frame's height
  // follows the menu's layout.
  const float anchor = g_menu_state->layout_y;
  PanelDrawer::DrawPanel(0.0f, kFrameTop, kLeftPieceRight, anchor, &frame, kPanelNoLeft);
  PanelDrawer::DrawPanel(kRightPieceLeft, kFrameTop, kScreenWidth, anchor, &frame, kPanelNoRight);
  PanelDrawer::DrawPanel(kMiddleLeft, kFrameTop, kMiddleRight, anchor, &frame, 0);
  // The looked-up text is an argument, never a format.
  vos::crt::ValueArgs args{Guest(StringTable::Get(title_id))};
  DrawScreenString(StringPlacement::kCentre, true, kCentreX, kTitleY, kTitleScaleX, kTitleScaleY, kTitleMaxWidth,
                   &Palette(kUiTextColour), kWidgetTextFormat.host(), args);
}

float MenuWidgets::DrawLabelBox(vos::PPCContext& ctx, float y, int32_t string_id, const char* label,
                                const ShapeRecord* shape, const be<float>* facing, const Vector4* up,
                                const ColourRecord* colour, float angle, float size) {
  vos::crt::ValueArgs text{Guest(StringTable::Get(string_id))};
  // The paragraph is drawn first because its height decides where the marker goes.
  const float h = DrawWrappedTextWith(ctx, kParagraphLeft, y, kParagraphScale, kParagraphScale, kLineGap, 0, 0,
                                      kWrapWidth, &Palette(kUiTextColour), kWidgetTextFormat.host(), text);
  // The marker is centred on a short paragraph, but for a tall one it stays at a fixed distance
  // from the top.
  const float marker_y = y + std::min(h * 0.5f, kMarkerOffset);
  // The label is tested before the shape, so a null label gives the dash even if a shape was
  // passed.
  if (!label) {
    vos::crt::ValueArgs none{};
    DrawScreenString(StringPlacement::kCentre, false, kMarkerColumn, marker_y, kMarkerScale, kMarkerScale, 0.0f,
                     &Palette(kUiAccentColour), kWidgetMarkerText.host(), none);
  } else if (shape) {
    DrawShapeIcon(kMarkerColumn, marker_y, shape, facing, up, colour, angle, size);
  } else {
    // A label without a shape is printed as text.
    vos::crt::ValueArgs args{Guest(label)};
    DrawScreenString(StringPlacement::kCentre, false, kMarkerColumn, marker_y, kLabelScale, kLabelScale, 0.0f,
                     &Palette(kUiAccentColour), kWidgetTextFormat.host(), args);
  }
  return h + kParagraphGap;
}

// The key doubles as the label: if no shape is found for it, the key itself is printed beside the
// paragraph.
float MenuWidgets::DrawNamedLabelBox(vos::PPCContext& ctx, float y, int32_t string_id, const char* key,
                                     const be<float>* facing, const ColourRecord* colour, float angle, float size) {
  const NamedIcon icon = FindNamedIcon(key);
  return DrawLabelBox(ctx, y, string_id, key, icon.shape, facing, &icon.up, colour, angle, size);
}

void MenuWidgets::DrawShapeIcon(float x, float y, const ShapeRecord* shape, const be<float>* facing,
                                const Vector4* up, const ColourRecord* colour, float angle, float size) {
  // Callers may pass a shape that was not found; nothing is drawn then.
  if (!shape) return;
  Vector4 position;
  // Screen coordinates are measured from the icon layer's origin and then scaled, so an icon at
  // (kCentreX, kIconOriginY) lands at 0, 0.
  position.x = (x - kCentreX) * kIconSpaceScaleX;
  position.y = (y - kIconOriginY) * kIconSpaceScaleY;
  position.z = 0.0f;
  position.w = 1.0f;
  Vector4 forward;
  // Facing supplies two values, x and y; the depth is fixed, so the icon can tilt but keeps the
  // same forward component.
  forward.x = facing[0];
  forward.y = facing[1];
  forward.z = kIconDepth;
  forward.w = 0.0f;
  Matrix basis;
  Matrix::Orthonormalize(&basis, &position, &forward, up);
  Vector4 axis;
  axis.x = 0.0f;
  axis.y = 0.0f;
  axis.z = 1.0f;
  axis.w = 0.0f;
  Matrix turn, scaled, m;
  // The spin is about the model's own z axis, so it has to be applied before the basis that tilts
  // and places the icon.
  Matrix::FromAngle(&turn, &axis, angle);
  Vector4 scale;
  scale.x = -size;  // the model's x axis is mirrored into the layer
  scale.y = size;
  scale.z = size;
  scale.w = 0.0f;
  Matrix::ScaleByVector(&scaled, &turn, &scale);
  // Spin and size come first and the basis last; the other order would scale and turn the position
  // as well.
  MultiplyMatrix4(&m, &scaled, &basis);
  DrawShapeModelMenu(&m, shape, &colour->red, 0);
}

void MenuWidgets::DrawNamedIcon(float x, float y, const char* key, const be<float>* facing,
                                const ColourRecord* colour, float angle, float size) {
  const NamedIcon icon = FindNamedIcon(key);
  // An unknown name draws nothing here, whereas DrawNamedLabelBox falls back to printing the key.
  if (!icon.found) return;
  DrawShapeIcon(x, y, icon.shape, facing, &icon.up, colour, angle, size);
}

VOS_GUEST_FUNCTION(MenuWidgets::DrawTitledFrame);
VOS_GUEST_FUNCTION(MenuWidgets::DrawLabelBox);
VOS_GUEST_FUNCTION(MenuWidgets::DrawNamedLabelBox);
VOS_GUEST_FUNCTION(MenuWidgets::DrawShapeIcon);
VOS_GUEST_FUNCTION(MenuWidgets::DrawNamedIcon);

}  // namespace ozu
