/*
 * Draws a single textured rectangle by setting up sampler 0, writing four vertices into the
 * immediate batch and flushing it. Both public functions only choose the texture coordinates and
 * leave the rest to DrawQuad. The sampler state is set before the flush and reset after it, so the
 * order of these steps matters.
 */
#include "draw/textured_quads.h"

#include "draw/line_batch.h"
#include "draw/video_mode.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

namespace {

constexpr uint32_t kSampler0 = 0x80000000;

// Reads exactly three colour floats; no alpha is passed on.
void PutVertex(SpriteVertex* v, float x, float y, float u, float t, const be<float>* colour) {
  v->x = x;
  v->y = y;
  v->u = u;
  v->v = t;
  v->r = colour[0];
  v->g = colour[1];
  v->b = colour[2];
}

// Sampler 0 takes the texture, linear and clamped, for this one quad; afterwards it has no texture, point
// filters and wrap addressing, whatever it had before.
void DrawQuad(float x, float y, float w, float h, const be<float>* colour, uint32_t texture, float u0, float v0,
              float u1, float v1) {
  const uint32_t device = *g_graphics_device;
  GraphicsDevice::SetTexture(device, 0, texture, kSampler0);
  GraphicsDevice::SetSamplerMinFilter(device, 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerMagFilter(device, 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerAddressU(device, 0, vos::gpu::kAddressClamp);
  GraphicsDevice::SetSamplerAddressV(device, 0, vos::gpu::kAddressClamp);
  LineBatch* batch = LineBatchNumber(kTexturedQuadBatch);
  LineBatch::BeginImmediate(batch);
  auto* v = vos::GuestToHost<SpriteVertex>(SpriteBatch::AllocImmediate(batch, 4));
  // The corners run around the rectangle, from (x, y) along the x side and back along the far
  // side. Swapping two of them would cross the edges.
  PutVertex(&v[0], x, y, u0, v0, colour);
  PutVertex(&v[1], x + w, y, u1, v0, colour);
  PutVertex(&v[2], x + w, y + h, u1, v1, colour);
  PutVertex(&v[3], x, y + h, u0, v1, colour);
  SpriteBatch::Flush(batch);
  // The reset has to wait until Flush has submitted the quad, which still needs the texture and
  // filters set above.
  GraphicsDevice::SetSamplerAddressU(*g_graphics_device, 0, vos::gpu::kAddressWrap);
  GraphicsDevice::SetSamplerAddressV(*g_graphics_device, 0, vos::gpu::kAddressWrap);
  GraphicsDevice::SetSamplerMinFilter(*g_graphics_device, 0, vos::gpu::kFilterPoint);
  GraphicsDevice::SetSamplerMagFilter(*g_graphics_device, 0, vos::gpu::kFilterPoint);
  GraphicsDevice::SetTexture(*g_graphics_device, 0, 0, kSampler0);
}

}  // namespace

void DrawTexturedQuadA(float x, float y, float w, float h, const be<float>* colour, uint32_t texture) {
  DrawQuad(x, y, w, h, colour, texture, 0.0f, 0.0f, 1.0f, 1.0f);
}

void DrawTexturedQuadB(float x, float y, float w, float h, const be<float>* colour, uint32_t texture, int32_t column,
                       int32_t row, int32_t columns, int32_t rows) {
  // Raising the grid size to 1 keeps the divisions below from dividing by zero. In a sheet of 4
  // columns and 2 rows, cell (1, 1) covers u from 0.25 to 0.5 and v from 0.5 to 1. The column and
  // row themselves are not limited, so they must lie inside the grid.
  const float c = float(columns < 1 ? 1 : columns), r = float(rows < 1 ? 1 : rows);
  DrawQuad(x, y, w, h, colour, texture, float(column) / c, float(row) / r, (1.0f + float(column)) / c,
           (1.0f + float(row)) / r);
}

VOS_GUEST_FUNCTION(DrawTexturedQuadA);
VOS_GUEST_FUNCTION(DrawTexturedQuadB);

}  // namespace ozu
