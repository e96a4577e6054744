/*
 * Holds two fixed-size queues that game code fills first and the renderer draws later. Screen
 * items are textured rectangles, split by a flag between two passes that write their vertices
 * straight to the device. World shapes are line segments handed to DrawGlowLine3D. Drawing leaves
 * both queues as they are, so each needs its Clear before the next set is added, or the old
 * entries are drawn again.
 */
#include "draw/screen_queues.h"

#include <cmath>

#include "draw/line_batch.h"
#include "shaders/graphics_device_handle.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

VOS_GUEST_GLOBAL(ScreenItemArray, g_screen_items);
VOS_GUEST_GLOBAL(be<int32_t>, g_screen_item_count);
VOS_GUEST_GLOBAL(WorldShapeArray, g_world_shapes);
VOS_GUEST_GLOBAL(be<int32_t>, g_world_shape_count);

namespace {

constexpr uint32_t kSampler0 = 0x80000000;  // dirty mask of sampler 0
// An item of more cells than this is a size no screen asks for (a negative or absurd extent): skipped.
constexpr int64_t kMaxItemVertices = 1 << 16;

// A full queue drops the item without a report. The colour is copied and scaled here, so the
// caller's record may change afterwards. The texture is kept as a bare handle with no reference
// taken, so it must stay alive until its pass has run.
void QueueItem(float x, float y, float w, float h, const ColourRecord* colour, uint32_t texture, uint8_t flag) {
  int32_t i = *g_screen_item_count;
  if (i >= kMaxScreenItems || i < 0) return;
  *g_screen_item_count = i + 1;
  ScreenItem& item = (*g_screen_items)[i];
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.texture = texture;
  item.r = colour->red * kLineColourScale;
  item.g = colour->green * kLineColourScale;
  item.b = colour->blue * kLineColourScale;
  item.alpha = colour->alpha;
  item.pass_flag = flag;
}

// The parameter t is the second texture coordinate, since v already names the vertex.
void PutSprite(SpriteVertex* v, float x, float y, float u, float t, float r, float g, float b) {
  v->x = x;
  v->y = y;
  v->u = u;
  v->v = t;
  v->r = r;
  v->g = g;
  v->b = b;
}

// Sampler 0 for the screen items: linear, clamped to a transparent black border.
void SetUpSampler(uint32_t device) {
  GraphicsDevice::SetSamplerMagFilter(device, 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerMinFilter(device, 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerAddressU(device, 0, vos::gpu::kAddressBorder);
  GraphicsDevice::SetSamplerAddressV(device, 0, vos::gpu::kAddressBorder);
  GraphicsDevice::SetSamplerBorderColor(device, 0, 0);
}

// Back to the frame's defaults: linear, wrapping, no texture (the border colour stays).
void RestoreSampler() {
  GraphicsDevice::SetSamplerMagFilter(GraphicsDeviceHandle(), 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerMinFilter(GraphicsDeviceHandle(), 0, vos::gpu::kFilterLinear);
  GraphicsDevice::SetSamplerAddressU(GraphicsDeviceHandle(), 0, vos::gpu::kAddressWrap);
  GraphicsDevice::SetSamplerAddressV(GraphicsDeviceHandle(), 0, vos::gpu::kAddressWrap);
  // Unbinding keeps the last item's texture from staying attached to the sampler after the pass.
  GraphicsDevice::SetTexture(GraphicsDeviceHandle(), 0, 0, kSampler0);
}

void AppendShape(float x0, float y0, float x1, float y1, const ColourRecord* colour) {
  int32_t i = *g_world_shape_count;
  if (i >= kMaxWorldShapes || i < 0) return;
  *g_world_shape_count = i + 1;
  WorldShape& shape = (*g_world_shapes)[i];
  shape.x0 = x0;
  shape.y0 = y0;
  shape.x1 = x1;
  shape.y1 = y1;
  shape.colour = *colour;  // bit for bit
}

}  // namespace

void ScreenItemQueue::Add(float x, float y, float w, float h, const ColourRecord* colour, uint32_t texture) {
  QueueItem(x, y, w, h, colour, texture, 0);
}

void ScreenItemQueue::AddFlagged(float x, float y, float w, float h, const ColourRecord* colour, uint32_t texture) {
  QueueItem(x, y, w, h, colour, texture, 1);
}

// Only the count is reset; old records stay in memory until new ones overwrite them.
void ScreenItemQueue::Clear() { *g_screen_item_count = 0; }

// Draws the unflagged items in the order queued, each as a grid of quads sharing one texture
// stretched over the whole item.
void ScreenItemQueue::DrawPassA() {
  SetUpSampler(GraphicsDeviceHandle());
  // The second test keeps reads inside the array even if the count is too large.
  for (int32_t i = 0; i < *g_screen_item_count && i < kMaxScreenItems; ++i) {
    const ScreenItem& item = (*g_screen_items)[i];
    if (item.pass_flag != 0) continue;
    GraphicsDevice::SetTexture(GraphicsDeviceHandle(), 0, item.texture, kSampler0);
    const float x = item.x, y = item.y, w = item.w, h = item.h;
    // The cell count is one minus the truncated product. A product of -3.7 truncates to -3 and
    // gives 4 columns, one of -0.5 gives a single column, and one of 2.0 gives -1, which is
    // skipped below.
    const int32_t columns = 1 - vos::GuestFctiwz(w * kScreenItemCellFactor);
    const int32_t rows = 1 - vos::GuestFctiwz(h * kScreenItemCellFactor);
    // Counted in 64 bits: 100,000 by 100,000 cells need 40,000,000,000 vertices, which 32 bits
    // cannot hold.
    const int64_t count = 4 * int64_t(columns) * rows;
    // Columns and rows are tested separately because two negative values would multiply to a
    // positive count. The limit admits up to 16,384 cells, such as 128 by 128.
    if (columns <= 0 || rows <= 0 || count > kMaxItemVertices) continue;
    // The count asked for must equal what the loops write, four vertices per cell. Without room
    // the item is skipped, and EndVertices is not called for it.
    uint32_t at = GraphicsDevice::BeginVertices(GraphicsDeviceHandle(), vos::gpu::kPrimitiveQuadList,
                                                uint32_t(count), kSpriteVertexStride);
    if (!at) continue;
    auto* v = vos::GuestToHost<SpriteVertex>(at);
    const float alpha = item.alpha;
    // The sprite vertex has no alpha field, so opacity is folded into the colour: red 0.8 at alpha
    // 0.5 is written as 0.4.
    const float r = item.r * alpha, g = item.g * alpha, b = item.b * alpha;
    for (int32_t j = 0; j < rows; ++j) {
      // The end of one row and the start of the next come from the same expression, so
      // neighbouring cells meet exactly, and the last edge lands on 1.
      const float va = float(j) / float(rows), vb = float(j + 1) / float(rows);
      const float ya = std::fma(h, va, y), yb = std::fma(h, vb, y);
      for (int32_t k = 0; k < columns; ++k) {
        const float ua = float(k) / float(columns), ub = float(k + 1) / float(columns);
        const float xa = std::fma(w, ua, x), xb = std::fma(w, ub, x);
        PutSprite(v++, xa, ya, ua, va, r, g, b);
        PutSprite(v++, xb, ya, ub, va, r, g, b);
        PutSprite(v++, xb, yb, ub, vb, r, g, b);
        PutSprite(v++, xa, yb, ua, vb, r, g, b);
      }
    }
    GraphicsDevice::EndVertices(GraphicsDeviceHandle());
  }
  RestoreSampler();
}

// Draws the flagged items, each as one quad whatever its size, so there is no cell count to check.
void ScreenItemQueue::DrawPassB() {
  SetUpSampler(GraphicsDeviceHandle());
  for (int32_t i = 0; i < *g_screen_item_count && i < kMaxScreenItems; ++i) {
    const ScreenItem& item = (*g_screen_items)[i];
    if (item.pass_flag == 0) continue;
    GraphicsDevice::SetTexture(GraphicsDeviceHandle(), 0, item.texture, kSampler0);
    uint32_t at =
        GraphicsDevice::BeginVertices(GraphicsDeviceHandle(), vos::gpu::kPrimitiveQuadList, 4, kSpriteVertexStride);
    if (!at) continue;
    auto* v = vos::GuestToHost<SpriteVertex>(at);
    const float x = item.x, y = item.y, w = item.w, h = item.h, alpha = item.alpha;
    const float r = item.r * alpha, g = item.g * alpha, b = item.b * alpha;
    PutSprite(&v[0], x, y, 0.0f, 0.0f, r, g, b);
    PutSprite(&v[1], x + w, y, 1.0f, 0.0f, r, g, b);
    PutSprite(&v[2], x + w, y + h, 1.0f, 1.0f, r, g, b);
    PutSprite(&v[3], x, y + h, 0.0f, 1.0f, r, g, b);
    GraphicsDevice::EndVertices(GraphicsDeviceHandle());
  }
  RestoreSampler();
}

namespace {
// InitScreenItemColours: every item starts white and opaque.
void InitScreenItemColours() {
  // QueueItem overwrites these four fields, so the starting values never reach a drawn item.
  for (ScreenItem& item : *g_screen_items) item.r = item.g = item.b = item.alpha = 1.0f;
}
}  // namespace
VOS_GUEST_FUNCTION(InitScreenItemColours);
VOS_STATIC_INITIALIZER("04.draw.screen_items", InitScreenItemColours);

namespace {
// InitWorldShapes: every record starts at the origin, opaque white (only queued records are ever read).
void InitWorldShapes() {
  for (WorldShape& shape : *g_world_shapes) {
    shape.x0 = shape.y0 = shape.x1 = shape.y1 = 0.0f;
    shape.colour = ColourRecord{1.0f, 1.0f, 1.0f, 1.0f};
  }
}
}  // namespace
VOS_GUEST_FUNCTION(InitWorldShapes);
VOS_STATIC_INITIALIZER("04.draw.world_shapes", InitWorldShapes);

// Treats p and q as opposite corners and queues the outline as four segments running round it.
// From (0, 0) and (4, 2) it goes to (4, 0), (4, 2), (0, 2) and back. Each edge is checked for room
// by itself, so with two records left only the first two are kept.
void WorldShapeQueue::Add(const be<float>* p, const be<float>* q, const ColourRecord* colour) {
  const float px = p[0], py = p[1], qx = q[0], qy = q[1];
  AppendShape(px, py, qx, py, colour);
  AppendShape(qx, py, qx, qy, colour);
  AppendShape(qx, qy, px, qy, colour);
  AppendShape(px, qy, px, py, colour);
}

void WorldShapeQueue::AddSegment(const be<float>* p, const be<float>* q, const ColourRecord* colour) {
  AppendShape(p[0], p[1], q[0], q[1], colour);
}

void WorldShapeQueue::Clear() { *g_world_shape_count = 0; }

void DrawWorldShapeQueue() {
  for (int32_t i = 0; i < *g_world_shape_count && i < kMaxWorldShapes; ++i) {
    const WorldShape& shape = (*g_world_shapes)[i];
    // Queued ends have only x and y; z 0 and w 1 make them points on the z = 0 plane.
    const be<float> from[4] = {shape.x0, shape.y0, 0.0f, 1.0f};
    const be<float> to[4] = {shape.x1, shape.y1, 0.0f, 1.0f};
    DrawGlowLine3D(from, to, &shape.colour, kWorldGlyphCapLength);
  }
}

VOS_GUEST_FUNCTION(ScreenItemQueue::Add);
VOS_GUEST_FUNCTION(ScreenItemQueue::AddFlagged);
VOS_GUEST_FUNCTION(ScreenItemQueue::Clear);
VOS_GUEST_FUNCTION(ScreenItemQueue::DrawPassA);
VOS_GUEST_FUNCTION(ScreenItemQueue::DrawPassB);
VOS_GUEST_FUNCTION(WorldShapeQueue::Add);
VOS_GUEST_FUNCTION(WorldShapeQueue::AddSegment);
VOS_GUEST_FUNCTION(WorldShapeQueue::Clear);
VOS_GUEST_FUNCTION(DrawWorldShapeQueue);

}  // namespace ozu
