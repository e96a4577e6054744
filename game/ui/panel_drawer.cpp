/*
 * Turns panel, scroll bar and controls-picture requests into lines, quads and strings handed to
 * the drawing queues; nothing is kept between calls. DrawStyledPanel is DrawPanel with fixed
 * edges, and DrawPanel splits its box into cells and sends each cell's backing through FillRect.
 * DrawPlayerPanel queues the picture first, turns the anchor variables into screen points, sorts
 * the function names into rows by the menu user's option bits, then draws the two rows and the
 * frame above them. Colours come from g_ui_style, and DrawPanel alone also applies the flow's fade
 * level.
 */
#include "ui/panel_drawer.h"

#include <algorithm>
#include <cmath>

#include "draw/glow_lines.h"
#include "draw/graphics_startup.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/string_drawing.h"
#include "draw/vector_font.h"
#include "state/game_flow.h"
#include "state/player_slots.h"
#include "text/string_table.h"
#include "vos/base/simd_byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

// Anchors 2 and 3 share their y, anchor 4 has one value for x and y, and anchor 5 shares that value as its y.
constexpr float kAnchorLabelY = -0.72f;
constexpr float kAnchorWideCorner = -0.88f;
// Anchors 2/3 and 4/5 mirror each other in x. DrawBombFrame centres its label on cx, so an uneven
// pair would put the label off the middle of its line.
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor0", g_panel_anchor0, "PanelAnchor0", -0.42f, 0.35f);
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor1", g_panel_anchor1, "PanelAnchor1", 0.42f, 0.35f);
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor2", g_panel_anchor2, "PanelAnchor2", -0.3f, kAnchorLabelY);
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor3", g_panel_anchor3, "PanelAnchor3", 0.3f, kAnchorLabelY);
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor4", g_panel_anchor4, "PanelAnchor4", kAnchorWideCorner, kAnchorWideCorner);
OZU_VECTOR3_VARIABLE("12.ui.panel_anchor5", g_panel_anchor5, "PanelAnchor5", 0.88f, kAnchorWideCorner);

namespace {

// Prints its one string argument unchanged.
constexpr const char kPanelStringFormat[] = "%s";

// Alpha is scaled together with the three colour channels.
UiColour Scaled(const UiColour& c, float k) { return {c.red * k, c.green * k, c.blue * k, c.alpha * k}; }

// The text travels as a guest address, so it must lie in guest memory. It is an argument of the
// fixed "%s" format rather than the format itself, so a percent sign in it prints as it stands.
void DrawText(StringPlacement placement, bool fit, float x, float y, float scale, float max_width,
              const UiColour* colour, const char* text) {
  vos::crt::ValueArgs args{vos::HostToGuest(text)};
  DrawScreenString(placement, fit, x, y, scale, scale, max_width, colour, kPanelStringFormat, args);
}

struct Point {
  float x, y;
};

// Half-picture units to screen units: the value (-0.42, 0.35) on a 200 x 128 picture centred at
// (320, 240) gives (320 - 42, 240 + 22.4) = (278, 262.4).
Point Anchor(const Vector3Variable& v, float cx, float cy, float w, float h) {
  return {cx + float(v.value[0]) * w / 2.0f, cy + float(v.value[1]) * h / 2.0f};
}

}  // namespace

void PanelDrawer::DrawPanel(float x0, float y0, float x1, float y1, const UiColour* colour, uint32_t flags) {
  float fade = g_game_flow->fade_level;
  const UiColour c = Scaled(*colour, fade);
  const UiColour grid{c.red * kPanelGridRgbScale, c.green * kPanelGridRgbScale, c.blue * kPanelGridRgbScale,
                      c.alpha * kPanelGridAlphaScale};
  // Not scaled by the fade, so the backing stays fully opaque while the panel's lines dim.
  static const UiColour kBlack{0.0f, 0.0f, 0.0f, 1.0f};
  // Brightness is 1 at x = 320 and falls in a straight line to 0.5 at x = 0 and x = 640.
  auto at = [&](float x) { return Scaled(c, kPanelFadePeak - kPanelFadeSlope * std::fabs(x - kScreenMidX)); };

  float w = x1 - x0;
  float h = y1 - y0;
  // The width is truncated, then divided as an integer, so there is at least one cell for any
  // width from 0 up and no cell is wider than about ten units: 95 gives 10 cells of 9.5, 100 gives
  // 11 of about 9.09. GridStep repeats this sum and must change with it.
  int32_t nx = vos::GuestFctiwz(w) / kPanelCellSize + 1;
  int32_t ny = vos::GuestFctiwz(h) / kPanelCellSize + 1;
  // The edges are cut into cells because a single line has only two end colours and could not show
  // the brightness peak in its middle.
  for (int32_t i = 0; i < nx; ++i) {
    float xa = x0 + w * float(i) / float(nx);
    float xb = x0 + w * float(i + 1) / float(nx);
    const UiColour ca = at(xa), cb = at(xb);
    if (!(flags & kPanelNoTop)) DrawLine2DCore(xa, y0, xb, y0, &ca, &cb);
    if (!(flags & kPanelNoBottom)) DrawLine2DCore(xa, y1, xb, y1, &ca, &cb);
    if (flags & kPanelNoFill) continue;
    FillRect(xa, y0, xb, y1, &kBlack, &kBlack);
    if (flags & kPanelNoGrid) continue;
    DrawLine2DCore(xa, y0, xa, y1, &grid, &grid);
    // The rows of a column share their direction: emitted as runs.
    float rows[64];
    // j runs on across the batches while n restarts, so a panel of more than 65 rows is sent in
    // several runs of up to 64 lines. Row 0 is left out because it would lie on the top edge; with
    // ny = 1 nothing is sent.
    for (int32_t j = 1; j < ny;) {
      int32_t n = 0;
      for (; j < ny && n < 64; ++j) rows[n++] = y0 + h * float(j) / float(ny);
      DrawLine2DCoreRows(xa, xb, rows, n, &grid);
    }
  }
  // The glow is one line per side with the colours of its two ends, unlike the cores above, which
  // follow the peak cell by cell.
  const UiColour c0 = at(x0), c1 = at(x1);
  if (!(flags & kPanelNoTop)) DrawLine2DGlow(x0, y0, x1, y0, &c0, &c1);
  if (!(flags & kPanelNoBottom)) DrawLine2DGlow(x0, y1, x1, y1, &c0, &c1);
  if (!(flags & kPanelNoLeft)) DrawGlowLine2DPanel(x0, y0, x0, y1, &c0, &c0);
  if (!(flags & kPanelNoRight)) DrawGlowLine2DPanel(x1, y0, x1, y1, &c1, &c1);
}

void PanelDrawer::DrawStyledPanel(float y0, float y1) {
  DrawPanel(0.0f, y0, kScreenWidth, y1, &g_ui_style->colours[kUiPanelColour], kPanelNoLeft | kPanelNoRight);
}

void PanelDrawer::DrawAccentLines(float x, float y_top, float y_bottom, float first, float total, float visible,
                                  const UiColour* thumb, const UiColour* track, const UiColour* fit) {
  // Example for the whole method: length 200, first 10, total 20, visible 5. The thumb spans 0.5
  // to 0.75 of the available 200 - 8 = 192 units, so the track runs from 0 to 96, the thumb from
  // 100 to 148 and the track again from 152 to 200, with a gap of 4 on both sides of the thumb.
  float length = y_bottom - y_top;
  // Everything fits, so one unbroken line is enough. With a visible count of 0 or more, leaving
  // here also keeps a total of 0 away from the division below.
  if (!(total > visible)) {
    DrawGlowLine2D(x, y_top, x, y_bottom, fit);
    return;
  }
  auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
  float inv = 1.0f / total;
  float pos = clamp01(first * inv);
  float len = clamp01(visible * inv);
  // A long list still gets a thumb of 5 percent: 5 visible of 200 would be 0.025 and becomes 0.05.
  float len2 = len >= 1.0f ? 1.0f : len <= kScrollMinThumbThreshold ? kScrollMinThumb : len;
  float gap_top = kScrollGap, gap_bottom = kScrollGap;
  float g = kScrollGap / length;
  float m = kScrollSnapEntries * inv;
  float start, end;
  // Less than half an entry from the start counts as being at the start: the thumb touches the top
  // end and its gap goes.
  if (pos < m) {
    start = 0.0f;
    end = len2;
    gap_top = 0.0f;
  } else {
    start = pos;
    end = pos + len2;
    // Scrolled, but by so little that the track above would hardly show. The thumb is held one
    // gap's share down so that the list is seen not to be at its start.
    if (pos - g < m) {
      start = clamp01(g);
      end = clamp01(len2 + g);
    }
  }
  // Measured with the true length, not the enlarged one, so the end is recognised from the entries
  // themselves. This test comes second and overrides the position chosen above when both ends are
  // within half an entry.
  float rem = 1.0f - (pos + len);
  if (rem < m) {
    start = 1.0f - len2;
    end = 1.0f;
    gap_bottom = 0.0f;
  } else if ((1.0f - end) - g < m) {
    // Also catches an enlarged thumb that would run past the end: first 190, visible 5, total 200
    // gives 0.95 to 1.0, which is pulled back by one gap's share.
    end = clamp01(1.0f - g);
    start = clamp01((1.0f - len2) - g);
  }
  float available = length - gap_top - gap_bottom;
  DrawGlowLine2D(x, y_top, x, y_top + start * available, track);
  DrawGlowLine2D(x, y_top + gap_top + start * available, x, y_top + gap_top + end * available, thumb);
  DrawGlowLine2D(x, y_top + gap_top + end * available + gap_bottom, x, y_bottom, track);
}

void PanelDrawer::FillRect(float x0, float y0, float x1, float y1, const UiColour* left, const UiColour* right) {
  uint32_t data = LineBatch::Alloc(LineBatchNumber(kPanelBatch), 4);
  auto* v = vos::GuestToHost<GlowVertex>(data);
  float ox = g_overlay_offset_x->value, oy = g_overlay_offset_y->value;
  // The corners go round the rectangle from the top left, so neighbours in the list share an edge
  // of the quad.
  const struct {
    float x, y;
    const UiColour* colour;
  } corners[4] = {{x0, y0, left}, {x1, y0, right}, {x1, y1, right}, {x0, y1, left}};
  for (int k = 0; k < 4; ++k) {
    const UiColour& c = *corners[k].colour;
    // A vertex is written as two groups of four floats, position then colour, in guest form. The
    // overlay offset is added here, so callers pass plain screen coordinates.
    auto* p = reinterpret_cast<__m128i*>(&v[k]);
    _mm_storeu_si128(p, vos::GuestFloats(corners[k].x + ox, corners[k].y + oy, 0.0f, 0.0f));
    _mm_storeu_si128(p + 1, vos::GuestFloats(c.red * kPanelFillRgbScale, c.green * kPanelFillRgbScale,
                                             c.blue * kPanelFillRgbScale, c.alpha));
  }
}

// An extent below 10 is a single cell and returns itself.
float PanelDrawer::GridStep(float extent) { return extent / float(vos::GuestFctiwz(extent) / kPanelCellSize + 1); }

// Linear and not clamped: centre 1, edge 0.2 gives 0.6 at x = 160, and x outside 0 to 640 goes on
// past the edge value.
float PanelDrawer::FadeFromCentre(float x, float edge, float centre) {
  return centre + (edge - centre) * std::fabs(x - kScreenMidX) * kFadeRate;
}

namespace {

// The texts of each stick row (0 = row 1, 1 = row 2): a function's text goes to the row of the stick the player's
// options give it.
struct RowTexts {
  // Indexed by row, then by place in the row. A row can receive both texts, the first function's
  // on top.
  int32_t texts[2][2] = {};
  int32_t count[2] = {0, 0};
  bool one_missing = false;  // the two functions on different rows and only one of them in the mode
};

RowTexts PlaceRowTexts(uint32_t options, uint8_t first_function, uint8_t second_function) {
  RowTexts t;
  // Bit 0 moves the first function to row 2, bit 1 the second. With options 0 both share row 1 and
  // row 2 stays blank; with options 2 and only the first function present, row 2 is the one marked
  // as not used.
  int32_t row_of_first = (options & 1) ? 1 : 0, row_of_second = (options & 2) ? 1 : 0;
  if (first_function) t.texts[row_of_first][t.count[row_of_first]++] = kPanelFirstFunctionText;
  if (second_function) t.texts[row_of_second][t.count[row_of_second]++] = kPanelSecondFunctionText;
  t.one_missing = row_of_first != row_of_second && (first_function != 0) != (second_function != 0);
  return t;
}

// The offsets are fixed screen units below the anchor and do not grow with the picture, while the
// anchor does.
struct RowLayout {
  Point anchor;
  float line, text1, text2;
};

// A row's texts that would cross the frame's bottom line go below it, the leader line reaching them: how far down.
float ClearOfFrame(float frame_bottom, float top, float bottom) {
  // With the frame at 200 the band to avoid is 196 to 204. A text from 195 to 203 is moved by 9
  // and starts at 204; one from 180 to 190 stays.
  float lowest_clear = frame_bottom + kPanelFrameClearance;
  bool crosses = bottom > frame_bottom - kPanelFrameClearance && top < lowest_clear;
  return crosses ? lowest_clear - top : 0.0f;
}

// A stick row: a leader line from its anchor down to its texts; a row without a function, where the other row has
// one, shows the highlighted "not used" text.
void DrawStickRow(const UiColour* palette, const RowLayout& row, int r, const RowTexts& t, float frame_bottom) {
  const Point p = row.anchor;
  if (t.count[r] > 0) {
    float shift = r == 0 && t.count[r] == 2 ? kRow1PairShift : 0.0f;
    float last = t.count[r] == 2 ? row.text2 : row.text1;
    // A positive shift raises the row, so the push is subtracted, and the line and both texts move
    // together. On a picture of size 200 with the default anchor, the frame is 37.6 below the
    // anchor and a row 1 pair covers 20 to 38; it is pushed by 21.6, so the shift becomes -15.6
    // and the first text starts at 41.6.
    shift -= ClearOfFrame(frame_bottom, p.y + row.text1 - shift, p.y + last - shift + kPanelTextSize);
    int32_t second = t.count[r] == 2 ? t.texts[r][1] : 0;
    const UiColour dim = Scaled(palette[1], kPanelDim);
    DrawGlowLine2D(p.x, p.y, p.x, p.y + row.line - shift, &dim);
    DrawText(StringPlacement::kCentre, false, p.x, p.y + row.text1 - shift, kPanelTextSize, 0.0f, &palette[2],
             StringTable::Get(t.texts[r][0]));
    DrawText(StringPlacement::kCentre, false, p.x, p.y + row.text2 - shift, kPanelTextSize, 0.0f, &palette[2],
             StringTable::Get(second));
  } else if (t.one_missing) {
    float push = ClearOfFrame(frame_bottom, p.y + row.text1, p.y + row.text1 + kPanelTextSize);
    DrawGlowLine2D(p.x, p.y, p.x, p.y + row.line + push, &palette[kUiHighlightColour]);
    DrawText(StringPlacement::kCentre, false, p.x, p.y + row.text1 + push, kPanelTextSize, 0.0f,
             &palette[kUiHighlightColour], StringTable::Get(kPanelHighlightText));
  }
}

// The label goes above the frame's top line rather than across it.
float LabelAboveFrame(float anchor_y, float frame_top) {
  float y_label = anchor_y - kLabelRaise;
  // kPanelDim serves here as a half-unit offset and has to match the y that DrawBombFrame gives
  // its text.
  const float label_bottom = y_label - kPanelDim + kPanelTextSize;
  // Frame at 100, anchor at 120: y_label is 100 and the text covers 99.5 to 107.5, so it is raised
  // by 11.5 and ends at 96.
  if (label_bottom > frame_top - kPanelFrameClearance && y_label - kPanelDim < frame_top + kPanelFrameClearance)
    y_label -= label_bottom - (frame_top - kPanelFrameClearance);
  return y_label;
}

// The bomb's frame reads as the stick rows do: the function's name where the mode has it, else the highlighted
// "not used" text, on a line between two arms rising from the frame's anchors.
void DrawBombFrame(const UiColour* palette, float cx, float w, Point left, Point right, float y_label,
                   uint8_t third_function) {
  const bool highlight_third = third_function == 0;
  int32_t label = highlight_third ? kPanelHighlightText : kPanelThirdFunctionText;
  float tw = MeasureString(StringTable::Get(label)) * kPanelTextSize;
  // A label wider than its frame widens the frame, up to the picture's own frame, rather than being squeezed
  // (on the small pictures of the mode pages a squeezed label could not be read).
  const float widest = kPanelFrameY * w;
  // Picture 200 wide, anchors 60 apart, text 70: the frame grows by 26 to 86, which leaves 70 for
  // the text. A text of 180 stops at the 187.5 limit and is fitted into 171.5.
  const float grow = std::min(tw + kLabelMargin, widest) - (right.x - left.x);
  if (grow > 0.0f) {
    left.x -= grow * 0.5f;
    right.x += grow * 0.5f;
  }
  float span = right.x - left.x;
  float avail = span - kLabelMargin;
  if (tw >= avail)
    tw = avail;
  else if (tw < 0.0f)
    tw = 0.0f;
  // Half of what the text and a text-size of spacing leave over. Since the text takes at most span
  // - 16, an arm is at least 4 long.
  float arm = (span - tw - kPanelTextSize) * 0.5f;
  auto frame_colour = [&] { return highlight_third ? palette[kUiHighlightColour] : Scaled(palette[1], kPanelDim); };
  UiColour line = frame_colour();
  DrawGlowLine2D(left.x, left.y, left.x, y_label, &line);
  line = frame_colour();
  DrawGlowLine2D(left.x, y_label, left.x + arm, y_label, &line);
  line = frame_colour();
  DrawGlowLine2D(right.x, right.y, right.x, y_label, &line);
  line = frame_colour();
  DrawGlowLine2D(right.x, y_label, right.x - arm, y_label, &line);
  DrawText(StringPlacement::kCentre, true, cx, y_label - kPanelDim, kPanelTextSize, tw,
           &palette[highlight_third ? kUiHighlightColour : kUiTextColour], StringTable::Get(label));
}

}  // namespace

void PanelDrawer::DrawPlayerPanel(float cx, float cy, float size, uint8_t first_function, uint8_t second_function,
                                  uint8_t third_function) {
  const UiColour* palette = g_ui_style->colours;
  float w = size, h = size * kPanelImageAspect;
  ScreenItemQueue::Add(cx - w / 2.0f, cy - h / 2.0f, w, h, &palette[4], g_image_textures->panelImage);

  const Point p0 = Anchor(*g_panel_anchor0, cx, cy, w, h), p1 = Anchor(*g_panel_anchor1, cx, cy, w, h);
  const Point p2 = Anchor(*g_panel_anchor2, cx, cy, w, h), p3 = Anchor(*g_panel_anchor3, cx, cy, w, h);
  const Point p4 = Anchor(*g_panel_anchor4, cx, cy, w, h), p5 = Anchor(*g_panel_anchor5, cx, cy, w, h);
  // Bits 0 and 1 place the stick functions; bit 2 picks the wide pair of anchors for the upper
  // frame.
  uint32_t options = PlayerSlots::Get(GameFlow::GetMenuUser())->option_flags;
  const RowTexts texts = PlaceRowTexts(options, first_function, second_function);

  const RowLayout rows[2] = {{p0, kRow1LineLength, kRow1Text1, kRow1Text2},
                             {p1, kRow2LineLength, kRow2Text1, kRow2Text2}};
  const float frame_top = cy - kPanelFrameY * h / 2.0f, frame_bottom = cy + kPanelFrameY * h / 2.0f;
  for (int r = 0; r < 2; ++r) DrawStickRow(palette, rows[r], r, texts, frame_bottom);

  // Taken from anchor 2 even when the wide pair is used below, so the label keeps its height
  // whatever the options.
  const float y_label = LabelAboveFrame(p2.y, frame_top);
  Point left = p2, right = p3;
  // The comma puts both assignments under the condition, so the two ends change as a pair.
  if (options & 4) left = p4, right = p5;
  DrawBombFrame(palette, cx, w, left, right, y_label, third_function);
}

VOS_GUEST_FUNCTION(PanelDrawer::DrawPanel);
VOS_GUEST_FUNCTION(PanelDrawer::DrawStyledPanel);
VOS_GUEST_FUNCTION(PanelDrawer::DrawAccentLines);
VOS_GUEST_FUNCTION(PanelDrawer::FillRect);
VOS_GUEST_FUNCTION(PanelDrawer::FadeFromCentre);
VOS_GUEST_FUNCTION(PanelDrawer::DrawPlayerPanel);

}  // namespace ozu
