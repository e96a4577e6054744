// One textured, tinted rectangle drawn at once through the immediate sprite batch (15), outside the batched
// layers, with whatever program, blend and transform the current pass has set. The whole texture, or one cell of
// a texture sheet of columns x rows equal cells. (Also known as the textured sprite lists A and B.)
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

// Corner (x, y) takes texture coordinate (0, 0), corner (x + w, y + h) takes (1, 1); colour is red, green, blue.
void DrawTexturedQuadA(float x, float y, float w, float h, const be<float>* colour, uint32_t texture);
// Cell (column, row) of the sheet; a grid size below 1 counts as 1.
void DrawTexturedQuadB(float x, float y, float w, float h, const be<float>* colour, uint32_t texture, int32_t column,
                       int32_t row, int32_t columns, int32_t rows);

}  // namespace ozu
