// Two fixed queues for things to draw later in the frame: textured screen rectangles of the front-end screens
// (drawn by the foreground layer in two passes chosen by a per-item flag), and glowing segments in the world plane
// that the world update asks for and the world pass draws as world glow lines. A full queue drops silently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/vector_font.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

struct ScreenItem {
  /* 0x00 */ be<float> x;  // corner drawn with texture coordinates (0, 0)
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> w;  // the opposite corner is (x + w, y + h)
  /* 0x0C */ be<float> h;
  /* 0x10 */ be<uint32_t> texture;
  /* 0x14 */ be<float> r;  // colour x kLineColourScale
  /* 0x18 */ be<float> g;
  /* 0x1C */ be<float> b;
  /* 0x20 */ be<float> alpha;  // unscaled
  /* 0x24 */ uint8_t pass_flag;  // 0: pass A, otherwise pass B
  /* 0x25 */ uint8_t unused[3];
};
static_assert(offsetof(ScreenItem, y) == 4);
static_assert(offsetof(ScreenItem, w) == 8);
static_assert(offsetof(ScreenItem, h) == 12);
static_assert(offsetof(ScreenItem, texture) == 16);
static_assert(offsetof(ScreenItem, r) == 20);
static_assert(offsetof(ScreenItem, g) == 24);
static_assert(offsetof(ScreenItem, b) == 28);
static_assert(offsetof(ScreenItem, alpha) == 32);
static_assert(offsetof(ScreenItem, pass_flag) == 36);
static_assert(sizeof(ScreenItem) == 40);

constexpr int32_t kMaxScreenItems = 64;
using ScreenItemArray = ScreenItem[kMaxScreenItems];
extern vos::GuestGlobal<ScreenItemArray> g_screen_items;
extern vos::GuestGlobal<be<int32_t>> g_screen_item_count;  // emptied by BeginFrame

// Pass A cuts each rectangle into cells of 1/|factor| screen units, so the curved-screen program bends its inside.
constexpr float kScreenItemCellFactor = -1.0f / 64.0f;

struct ScreenItemQueue {
  static void Add(float x, float y, float w, float h, const ColourRecord* colour, uint32_t texture);
  static void AddFlagged(float x, float y, float w, float h, const ColourRecord* colour, uint32_t texture);
  static void Clear();
  static void DrawPassA();
  static void DrawPassB();
};

struct WorldShape {
  /* 0x00 */ be<float> x0;
  /* 0x04 */ be<float> y0;
  /* 0x08 */ be<float> x1;
  /* 0x0C */ be<float> y1;
  /* 0x10 */ ColourRecord colour;
};
static_assert(offsetof(WorldShape, y0) == 4);
static_assert(offsetof(WorldShape, x1) == 8);
static_assert(offsetof(WorldShape, y1) == 12);
static_assert(offsetof(WorldShape, colour) == 16);
static_assert(sizeof(WorldShape) == 32);

constexpr int32_t kMaxWorldShapes = 1024;
using WorldShapeArray = WorldShape[kMaxWorldShapes];
extern vos::GuestGlobal<WorldShapeArray> g_world_shapes;
extern vos::GuestGlobal<be<int32_t>> g_world_shape_count;

// The queued world segments take the cap length of the world-space glyph strokes (kWorldGlyphCapLength).

struct WorldShapeQueue {
  // The four edges of the axis-aligned box with opposite corners p and q (two floats each), traced
  // p -> (q.x, p.y) -> q -> (p.x, q.y) -> p; each edge is dropped once 1024 are queued.
  static void Add(const be<float>* p, const be<float>* q, const ColourRecord* colour);
  // One segment p -> q.
  static void AddSegment(const be<float>* p, const be<float>* q, const ColourRecord* colour);
  static void Clear();
};

// Every queued segment as a world glow line (batches 1 and 2, which must be open).
void DrawWorldShapeQueue();

}  // namespace ozu
