/*
 * Turns stored segments into calls on a glow-line emitter, passed as a function pointer so that
 * one loop serves several layers. Point lists are placed in 2D by DrawPointList. Cached shapes go
 * through ListOf, which checks the index and fetches the cap length, then through Tinted, and are
 * placed by a matrix or by the overlay's scale and offsets. Nothing here builds a cache, so
 * ShapeTree::Build has to come first for a shape to appear.
 */
#include "draw/shape_models.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

using Emitter = void (*)(const be<float>*, const be<float>*, const ColourRecord*, float);

void DrawPointList(Emitter emit, const be<float>* position, float angle, const be<float>* scale,
                   const ColourRecord* colour, const be<float>* points, int32_t count) {
  if (!points || count < 0) return;
  const float s = float(std::sin(double(angle))), c = float(std::cos(double(angle)));
  const float sx = scale[0], sy = scale[1];
  // Scaling comes before turning. At 90 degrees with scale (2, 1), a and e are about 0, b is 1 and
  // d is 2, so point (1, 0) lands at (0, 2) from the position.
  const float a = c * sx, b = s * sy, d = s * sx, e = c * sy;
  if (count == 0) return;
  const float px = position[0], py = position[1];
  // The count is in points while each pass reads four floats: a count of 5 runs k = 0 and 1 and
  // never reads the fifth point.
  for (int32_t k = 0; 2 * k + 1 < count; ++k) {
    const be<float>* p = points + 4 * k;
    const float x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
    const be<float> from[4] = {(x0 * a - y0 * b) + px, (x0 * d + y0 * e) + py, 0.0f, 0.0f};
    const be<float> to[4] = {(x1 * a - y1 * b) + px, (x1 * d + y1 * e) + py, 0.0f, 0.0f};
    emit(from, to, colour, 1.0f);
  }
}

// The list a shape number names, or null when the record, its cache or the number do not give one.
const ShapeLineList* ListOf(const ShapeRecord* record, uint32_t index, float* cap) {
  if (!record || !record->cache) return nullptr;
  const ShapeCache* cache = record->cache.get();
  // The index is unsigned, so a negative number passed in arrives as a huge one and is refused
  // here as well.
  if (index >= cache->count || !cache->lists) return nullptr;
  *cap = cache->cap_length;
  return &cache->lists.get()[index];
}

// Cached lines carry alpha 1.0, so the result's alpha is the tint's own; it is not multiplied into
// red, green and blue here.
ColourRecord Tinted(const ShapeLine& line, const be<float>* tint) {
  return {line.colour[0] * tint[0], line.colour[1] * tint[1], line.colour[2] * tint[2], line.colour[3] * tint[3]};
}

// Both ends are transformed into locals on each draw and the cache stays as built, so one record
// can be drawn with many matrices and tints.
void DrawModel(Emitter emit, const Matrix* matrix, const ShapeRecord* record, const be<float>* tint, uint32_t index) {
  float cap = 0.0f;
  const ShapeLineList* list = ListOf(record, index, &cap);
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) {
    const ShapeLine& line = list->lines.get()[i];
    const ColourRecord colour = Tinted(line, tint);
    Vector4 q0, q1;
    TransformVector4(&q1, &line.p1, matrix);
    TransformVector4(&q0, &line.p0, matrix);
    emit(&q0.x, &q1.x, &colour, cap);
  }
}

}  // namespace

void DrawTransformedLines(const be<float>* position, float angle, const be<float>* scale, const ColourRecord* colour,
                          const be<float>* points, int32_t count) {
  DrawPointList(&DrawGlowLine3D, position, angle, scale, colour, points, count);
}

void DrawTransformedLinesLayerB(const be<float>* position, float angle, const be<float>* scale,
                                const ColourRecord* colour, const be<float>* points, int32_t count) {
  DrawPointList(&DrawGlowLine3DLayerB, position, angle, scale, colour, points, count);
}

void DrawShapeModel(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint, uint32_t index) {
  DrawModel(&DrawGlowLine3D, matrix, record, tint, index);
}

void DrawShapeModelMenu(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint, uint32_t index) {
  DrawModel(&DrawGlowLine3DMenu, matrix, record, tint, index);
}

void DrawShapeModelLayerB(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint, uint32_t index) {
  DrawModel(&DrawGlowLine3DLayerB, matrix, record, tint, index);
}

void DrawTransformedLinesOverlay(float x, float y, const ShapeRecord* record, float scale_x, float scale_y,
                                 const be<float>* tint, uint32_t index) {
  float cap = 0.0f;
  const ShapeLineList* list = ListOf(record, index, &cap);
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) {
    const ShapeLine& line = list->lines.get()[i];
    const ColourRecord colour = Tinted(line, tint);
    const float ox = g_overlay_offset_x->value, oy = g_overlay_offset_y->value;
    // Model y is subtracted because it grows the other way: with y = 100, scale_y = 2 and a zero
    // offset, a model y of 10 lands at 80. Model z is ignored.
    const be<float> p0[4] = {(line.p0.x * scale_x + ox) + x, (y - line.p0.y * scale_y) + oy, 0.0f, 0.0f};
    const be<float> p1[4] = {(line.p1.x * scale_x + ox) + x, (y - line.p1.y * scale_y) + oy, 0.0f, 0.0f};
    DrawGlowLine3DOverlay(p0, p1, &colour, cap);
  }
}

void DrawTransformedLinesOverlayWrapper(const be<float>* position, const ShapeRecord* record, float scale_x,
                                        float scale_y, const be<float>* tint, uint32_t index) {
  DrawTransformedLinesOverlay(position[0], position[1], record, scale_x, scale_y, tint, index);
}

VOS_GUEST_FUNCTION(DrawTransformedLines);
VOS_GUEST_FUNCTION(DrawTransformedLinesLayerB);
VOS_GUEST_FUNCTION(DrawShapeModel);
VOS_GUEST_FUNCTION(DrawShapeModelMenu);
VOS_GUEST_FUNCTION(DrawShapeModelLayerB);
VOS_GUEST_FUNCTION(DrawTransformedLinesOverlay);
VOS_GUEST_FUNCTION(DrawTransformedLinesOverlayWrapper);

}  // namespace ozu
