// Shape trees: the line models of the named record data file (ships, enemies, pick-ups, menu emblems) are small
// trees of nodes over a point table. Each record is flattened once into a cache of ready-placed, colour-
// premultiplied lines, one list per shape, so drawing a shape is one pass over a flat array.
//
// Other texts name the same records differently: a shape list is also a `SegmentList` of `ShapeSegment`s, a
// shape entry a `ShapeItem`, a shape colour a `ShapeStyle`, a line-set node a `LineListNode`,
// `ComposeTransformSteps` is `TransformShapePoints`, `g_shape_arc_turn` is the render settings' `shape_arc_sweep`
// (draw/frame.h) and `kAngleToRadians` is `kAngleUnit`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/matrix.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

// The data's angles are degrees.
constexpr float kAngleToRadians = 0.017453292519943295f;
// Debug dump of a list: model units to the dump's unit square.
constexpr float kDumpScale = 0.01f;

// One placement step of a transform list: 1 scale, 2 three angles (about x, then y, then z), 3 an angle about an
// axis, 4 a translation; any other kind does nothing.
struct TransformStep {
  /* 0x00 */ be<uint32_t> kind;
  /* 0x04 */ be<float> x;
  /* 0x08 */ be<float> y;
  /* 0x0C */ be<float> z;
  /* 0x10 */ be<float> angle;  // kind 3 only
};
static_assert(offsetof(TransformStep, x) == 4);
static_assert(offsetof(TransformStep, y) == 8);
static_assert(offsetof(TransformStep, z) == 12);
static_assert(offsetof(TransformStep, angle) == 16);
static_assert(sizeof(TransformStep) == 20);

enum TransformStepKind : uint32_t {
  kStepScale = 1,
  kStepThreeAngles = 2,
  kStepAxisAngle = 3,
  kStepTranslate = 4,
};

struct ShapeColour {
  /* 0x00 */ gaddr name;  // not read by the tree
  /* 0x04 */ be<float> red;
  /* 0x08 */ be<float> green;
  /* 0x0C */ be<float> blue;
  /* 0x10 */ be<float> alpha;
};
static_assert(offsetof(ShapeColour, red) == 4);
static_assert(offsetof(ShapeColour, alpha) == 16);
static_assert(sizeof(ShapeColour) == 20);

enum ShapeNodeKind : uint32_t {
  kLineSetNode = 1,
  kArcNode = 2,
  kTransformNode = 3,
  kGroupNode = 4,
};

struct ShapeNode {
  /* 0x00 */ be<uint32_t> kind;
};

struct IndexPair {
  /* 0x00 */ be<int32_t> first;
  /* 0x04 */ be<int32_t> second;
};
static_assert(sizeof(IndexPair) == 8);

struct LineSetNode {
  /* 0x00 */ be<uint32_t> kind;  // 1
  /* 0x04 */ vos::gptr<ShapeColour> colour;
  /* 0x08 */ vos::gptr<IndexPair> pairs;
  /* 0x0C */ be<int32_t> pair_count;
};
static_assert(offsetof(LineSetNode, colour) == 4);
static_assert(offsetof(LineSetNode, pairs) == 8);
static_assert(offsetof(LineSetNode, pair_count) == 12);
static_assert(sizeof(LineSetNode) == 16);

struct ArcNode {
  /* 0x00 */ be<uint32_t> kind;  // 2
  /* 0x04 */ vos::gptr<ShapeColour> colour;
  /* 0x08 */ be<float> centre_x;
  /* 0x0C */ be<float> centre_y;
  /* 0x10 */ be<float> z;
  /* 0x14 */ be<float> radius;
  /* 0x18 */ be<int32_t> segments;
  /* 0x1C */ be<float> start_angle;  // data angle unit
  /* 0x20 */ be<int32_t> first_segment;
};
static_assert(offsetof(ArcNode, colour) == 4);
static_assert(offsetof(ArcNode, centre_x) == 8);
static_assert(offsetof(ArcNode, centre_y) == 12);
static_assert(offsetof(ArcNode, z) == 16);
static_assert(offsetof(ArcNode, radius) == 20);
static_assert(offsetof(ArcNode, segments) == 24);
static_assert(offsetof(ArcNode, start_angle) == 28);
static_assert(offsetof(ArcNode, first_segment) == 32);
static_assert(sizeof(ArcNode) == 36);

struct TransformNode {
  /* 0x00 */ be<uint32_t> kind;  // 3
  /* 0x04 */ vos::gptr<ShapeNode> child;
  /* 0x08 */ vos::gptr<gaddr> steps;  // addresses of TransformStep records
  /* 0x0C */ be<int32_t> step_count;
};
static_assert(offsetof(TransformNode, child) == 4);
static_assert(offsetof(TransformNode, steps) == 8);
static_assert(offsetof(TransformNode, step_count) == 12);
static_assert(sizeof(TransformNode) == 16);

struct GroupNode {
  /* 0x00 */ be<uint32_t> kind;  // 4
  /* 0x04 */ vos::gptr<gaddr> children;
  /* 0x08 */ be<int32_t> child_count;
};
static_assert(offsetof(GroupNode, children) == 4);
static_assert(offsetof(GroupNode, child_count) == 8);
static_assert(sizeof(GroupNode) == 12);

struct ShapeEntry {
  /* 0x00 */ gaddr name;  // not read by the tree; names the shape in messages
  /* 0x04 */ vos::gptr<gaddr> root_nodes;
  /* 0x08 */ be<int32_t> root_node_count;
};
static_assert(offsetof(ShapeEntry, root_nodes) == 4);
static_assert(offsetof(ShapeEntry, root_node_count) == 8);
static_assert(sizeof(ShapeEntry) == 12);

struct ShapePoint {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> z;
};
static_assert(sizeof(ShapePoint) == 12);

// A line, already placed in model space, with its colour premultiplied by alpha (alpha 1.0).
struct ShapeLine {
  /* 0x00 */ Vector4 p0;
  /* 0x10 */ Vector4 p1;
  /* 0x20 */ be<float> colour[4];
};
static_assert(offsetof(ShapeLine, p1) == 16);
static_assert(offsetof(ShapeLine, colour) == 32);
static_assert(sizeof(ShapeLine) == 48);

struct ShapeLineList {
  /* 0x00 */ vos::gptr<ShapeLine> lines;
  /* 0x04 */ be<uint32_t> count;
  /* 0x08 */ be<uint32_t> capacity;

  // The first of n new lines at the end of the list (grown by half, at least 4, in multiples of 4), or 0.
  static uint32_t Alloc(ShapeLineList* list, uint32_t n);
  // Makes room for `capacity` lines, keeping those in use; 0 when the allocation fails (nothing changed).
  static uint32_t Reserve(ShapeLineList* list, uint32_t capacity);
  // The first of n default lines taken from the free room, or 0 when fewer are free.
  static uint32_t Take(ShapeLineList* list, uint32_t n);
  // Appends p0 -> p1 with colour (r a, g a, b a, 1); an allocation failure drops the line.
  static void AddLine(ShapeLineList* list, const Vector4* p0, const Vector4* p1, const be<float>* colour);
};
static_assert(offsetof(ShapeLineList, count) == 4);
static_assert(offsetof(ShapeLineList, capacity) == 8);
static_assert(sizeof(ShapeLineList) == 12);

struct ShapeCache {
  /* 0x00 */ vos::gptr<ShapeLineList> lists;
  /* 0x04 */ be<uint32_t> count;
  /* 0x08 */ be<uint32_t> capacity;
  /* 0x0C */ be<float> cap_length;

  // Empties the cache, sizes its list array to exactly `capacity` and hands out n empty lists; 0 on failure.
  static uint32_t Reset(ShapeCache* cache, uint32_t n, uint32_t capacity);
  static uint32_t TakeLists(ShapeCache* cache, uint32_t n);
  static void FreeLineLists(ShapeLineList* lists, uint32_t n);
};
static_assert(offsetof(ShapeCache, count) == 4);
static_assert(offsetof(ShapeCache, capacity) == 8);
static_assert(offsetof(ShapeCache, cap_length) == 12);
static_assert(sizeof(ShapeCache) == 16);

// The shape data record of the named record data file.
struct ShapeRecord {
  /* 0x00 */ be<float> cap_length;
  /* 0x04 */ vos::gptr<gaddr> base_steps;
  /* 0x08 */ be<int32_t> base_step_count;
  /* 0x0C */ vos::gptr<ShapeEntry> shapes;
  /* 0x10 */ be<int32_t> shape_count;
  /* 0x14 */ uint8_t file_fields_a[8];
  /* 0x1C */ vos::gptr<ShapePoint> points;
  /* 0x20 */ be<int32_t> point_count;
  /* 0x24 */ uint8_t file_fields_b[8];
  /* 0x2C */ vos::gptr<ShapeCache> cache;  // 0 until built
};
static_assert(offsetof(ShapeRecord, base_steps) == 4);
static_assert(offsetof(ShapeRecord, base_step_count) == 8);
static_assert(offsetof(ShapeRecord, shapes) == 12);
static_assert(offsetof(ShapeRecord, shape_count) == 16);
static_assert(offsetof(ShapeRecord, points) == 28);
static_assert(offsetof(ShapeRecord, point_count) == 32);
static_assert(offsetof(ShapeRecord, cache) == 44);
static_assert(sizeof(ShapeRecord) == 48);

using SegmentList = ShapeLineList;
using ShapeSegment = ShapeLine;

struct ShapeTree {
  // Builds the record's cache unless it has one.
  static void Build(ShapeRecord* record);
  // Frees every line array, the list array and the cache (the record's word is the caller's).
  static void Release(ShapeCache* cache);
  // Appends the lines of `node` and below (depth 0 for roots; deeper than 8 adds nothing).
  static void Walk(ShapeLineList* list, const Matrix* matrix, const ShapeRecord* record, const ShapeNode* node,
                   int32_t depth);
  // Debug output of one built list through DebugPrintf.
  static void DumpList(vos::PPCContext& ctx, const char* text, const ShapeRecord* record, uint32_t index);
};

// out = (the steps composed onto the identity) x parent; out may be parent.
Matrix* ComposeTransformSteps(Matrix* out, const Matrix* parent, const gaddr* steps, int32_t step_count);

}  // namespace ozu
