// Stored line geometry on its way to the glow-line emitters: point lists placed by a position, an angle and a
// scale, and the cached shape lists of a shape record drawn through a matrix or placed in screen space. Every
// routine only reads its inputs; a missing record, cache, list or point array draws nothing.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/shape_tree.h"

namespace ozu {

// Point lists: points are (x, y) pairs, points 2k and 2k + 1 one segment (an unpaired last point is left out);
// scaled, turned by `angle` (radians) and moved by `position`, in the plane z = 0.
void DrawTransformedLines(const be<float>* position, float angle, const be<float>* scale, const ColourRecord* colour,
                          const be<float>* points, int32_t count);  // batches 1/2
void DrawTransformedLinesLayerB(const be<float>* position, float angle, const be<float>* scale,
                                const ColourRecord* colour, const be<float>* points, int32_t count);  // 13/14

// Shape `index` of a built record through `matrix` (row vectors), each line's colour times `tint`.
void DrawShapeModel(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint, uint32_t index);  // 1/2
void DrawShapeModelMenu(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint,
                        uint32_t index);  // 6/7
void DrawShapeModelLayerB(const Matrix* matrix, const ShapeRecord* record, const be<float>* tint,
                          uint32_t index);  // 13/14

// Shape `index` on the overlay (batches 3/4): x' = x + sx p.x + offset x, y' = y - sy p.y + offset y (model y up).
void DrawTransformedLinesOverlay(float x, float y, const ShapeRecord* record, float scale_x, float scale_y,
                                 const be<float>* tint, uint32_t index);
void DrawTransformedLinesOverlayWrapper(const be<float>* position, const ShapeRecord* record, float scale_x,
                                        float scale_y, const be<float>* tint, uint32_t index);

}  // namespace ozu
