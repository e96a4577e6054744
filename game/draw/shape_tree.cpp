/*
 * Flattens shape records into caches of placed lines and manages the guest-heap arrays that hold
 * them. Build composes the record's base steps into a matrix, sizes the cache through Reset, then
 * sends Walk down the root nodes of each shape. Line sets and arcs end in AddLine, while a
 * transform node hands a new matrix to its child. AddLine takes its room through Alloc, Reserve
 * and Take, so a line array can move while its shape is being built. Release ends the life of
 * everything Build allocated.
 */
#include "draw/shape_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "draw/frame.h"
#include "effects/rotation.h"
#include "foundation/debug_print.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestToHost;
using vos::HostToGuest;

VOS_GUEST_TEXT(kDumpHeaderFormat, "shape list %s");
VOS_GUEST_TEXT(kDumpScaleFormat, "scale %f");
VOS_GUEST_TEXT(kDumpLineFormat, "%f %f %f %f");

namespace {

// Roots are at depth 0, so nine levels (0 to 8) are walked. The limit also ends the recursion when
// node data loops back on itself.
constexpr uint32_t kMaxDepth = 8;

// The shape whose roots Build is walking, for the messages about bad data.
thread_local const ShapeEntry* t_building = nullptr;

// Outside Build no shape is set, so a Walk started directly reports its bad pairs as unnamed.
const char* ShapeName() {
  if (!t_building || t_building->name == 0u) return "(unnamed)";
  return GuestToHost<const char>(t_building->name);
}

// In a 4 x 4 array stored flat, the diagonal elements are 0, 5, 10 and 15, the multiples of 5.
void Identity(Matrix* m) {
  for (int k = 0; k < 16; ++k) m->m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

// With w = 1 the translation part of a matrix takes effect on the point.
void PointOf(Vector4* out, float x, float y, float z) {
  out->x = x;
  out->y = y;
  out->z = z;
  out->w = 1.0f;
}

void WalkLineSet(ShapeLineList* list, const Matrix* matrix, const ShapeRecord* record, const LineSetNode* node) {
  const ShapeColour* colour = node->colour.get();
  const int32_t pairs = node->pair_count;
  if (!colour || pairs <= 0 || !node->pairs) return;
  const be<float> rgba[4] = {colour->red, colour->green, colour->blue, colour->alpha};
  const int32_t points = record->point_count;
  const ShapePoint* table = record->points.get();
  for (int32_t j = 0; j < pairs; ++j) {
    const IndexPair& pair = node->pairs.get()[j];
    const int32_t a = pair.first, b = pair.second;
    // Indices come from the data file and are signed, so both ends of the range are checked before
    // the table is read. A bad pair costs only its own line; the rest of the set is still added.
    if (a < 0 || a >= points || b < 0 || b >= points) {
      vos::logging::Core()->warn("Shape {}: line pair {} ({}, {}) lies outside its {} points; skipped", ShapeName(),
                                 j, a, b, points);
      continue;
    }
    Vector4 pa, pb, ta, tb;
    PointOf(&pa, table[a].x, table[a].y, table[a].z);
    PointOf(&pb, table[b].x, table[b].y, table[b].z);
    TransformVector4(&ta, &pa, matrix);
    TransformVector4(&tb, &pb, matrix);
    ShapeLineList::AddLine(list, &ta, &tb, rgba);
  }
}

// The angle is a share of the full sweep, counted over all segments: with 8 segments, k = 2 lies a
// quarter of the sweep past the start. The sweep is read while building, so a later change to the
// setting does not reach caches already built.
void ArcPoint(Vector4* out, const ArcNode* node, int32_t k, float start) {
  const float angle = float(k) / float(int32_t(node->segments)) * g_render_settings->shape_arc_sweep + start;
  const float r = node->radius;
  PointOf(out, node->centre_x + r * float(std::cos(double(angle))), node->centre_y + r * float(std::sin(double(angle))),
          node->z);
}

void WalkArc(ShapeLineList* list, const Matrix* matrix, const ArcNode* node) {
  const ShapeColour* colour = node->colour.get();
  if (!colour) return;
  const int32_t segments = node->segments;
  int32_t i = node->first_segment;
  if (i >= segments) return;
  const be<float> rgba[4] = {colour->red, colour->green, colour->blue, colour->alpha};
  const float start = node->start_angle * kAngleToRadians;
  for (; i < segments; ++i) {
    Vector4 pa, pb, ta, tb;
    ArcPoint(&pa, node, i, start);
    ArcPoint(&pb, node, i + 1, start);
    TransformVector4(&ta, &pa, matrix);
    TransformVector4(&tb, &pb, matrix);
    ShapeLineList::AddLine(list, &ta, &tb, rgba);
  }
}

}  // namespace

uint32_t ShapeLineList::Reserve(ShapeLineList* list, uint32_t capacity) {
  if (list->capacity >= capacity) return 1;
  // The product is formed in 64 bits because a large capacity times 48 bytes would wrap in 32 bits
  // and yield a block that is too small.
  const uint64_t bytes = uint64_t(capacity) * sizeof(ShapeLine);
  uint32_t lines = bytes <= 0xFFFFFFFFu ? vos::GuestNew(uint32_t(bytes)) : 0;
  if (!lines) return 0;
  if (list->count) std::memcpy(GuestToHost(lines), list->lines.get(), size_t(list->count) * sizeof(ShapeLine));
  // The old array goes only after the new one exists and the lines are copied, so a failed
  // allocation leaves the list usable. Pointers to its lines held from before are dead from here
  // on.
  vos::GuestDelete(list->lines.guest());
  list->lines = lines;
  list->capacity = capacity;
  return 1;
}

uint32_t ShapeLineList::Take(ShapeLineList* list, uint32_t n) {
  const uint32_t count = list->count;
  // Count never exceeds capacity in a list kept by these methods, so the unsigned subtraction
  // cannot wrap.
  if (list->capacity - count < n) return 0;
  ShapeLine* first = list->lines.get() + count;
  for (uint32_t i = 0; i < n; ++i) {
    ShapeLine& line = first[i];
    line.p0 = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    line.p1 = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    for (be<float>& c : line.colour) c = 1.0f;
  }
  list->count = count + n;
  return HostToGuest(first);
}

uint32_t ShapeLineList::Alloc(ShapeLineList* list, uint32_t n) {
  const uint32_t capacity = list->capacity, count = list->count;
  if (n > capacity - count) {
    // An empty list grows to 4 lines, then to 8, 12 and 20 (12 + 6 = 18, rounded up to a multiple
    // of 4), so adding lines one at a time seldom copies the array.
    const uint32_t grown = capacity + std::max(capacity / 2, 4u);
    const uint32_t wanted = std::max(count + n, grown);
    // The upper limit is the largest multiple of 4 in 32 bits, which keeps the rounding below from
    // wrapping to 0.
    if (wanted < count || wanted > 0xFFFFFFFCu) return 0;  // a count no list reaches: refused, never wrapped
    if (!Reserve(list, (wanted + 3) & ~3u)) return 0;
  }
  return Take(list, n);
}

// Alloc may move the array before p0 and p1 are read, so they must not point into this list's own
// lines. Premultiplying turns red 0.8 at alpha 0.5 into 0.4.
void ShapeLineList::AddLine(ShapeLineList* list, const Vector4* p0, const Vector4* p1, const be<float>* colour) {
  uint32_t at = Alloc(list, 1);
  if (!at) return;
  ShapeLine* line = GuestToHost<ShapeLine>(at);
  line->p0 = *p0;
  line->p1 = *p1;
  const float alpha = colour[3];
  line->colour[0] = colour[0] * alpha;
  line->colour[1] = colour[1] * alpha;
  line->colour[2] = colour[2] * alpha;
  line->colour[3] = 1.0f;
}

// Only the line arrays are freed; the list headers keep their old addresses, so the caller must
// overwrite or free the headers next.
void ShapeCache::FreeLineLists(ShapeLineList* lists, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) vos::GuestDelete(lists[i].lines.guest());
}

uint32_t ShapeCache::TakeLists(ShapeCache* cache, uint32_t n) {
  const uint32_t count = cache->count;
  if (cache->capacity - count < n) return 0;
  ShapeLineList* first = cache->lists.get() + count;
  for (uint32_t i = 0; i < n; ++i) {
    // The array may hold headers whose lines Reset has just freed; clearing them keeps those
    // addresses from being used or freed again.
    first[i].lines = 0u;
    first[i].count = 0;
    first[i].capacity = 0;
  }
  cache->count = count + n;
  return HostToGuest(first);
}

uint32_t ShapeCache::Reset(ShapeCache* cache, uint32_t n, uint32_t capacity) {
  // The line arrays go first, while count still tells how many headers are in use. An unchanged
  // capacity then keeps the list array for reuse.
  if (cache->lists) FreeLineLists(cache->lists.get(), cache->count);
  cache->count = 0;
  if (capacity != cache->capacity) {
    vos::GuestDelete(cache->lists.guest());
    cache->lists = 0u;
    cache->capacity = 0;
    if (capacity != 0) {
      const uint64_t bytes = uint64_t(capacity) * sizeof(ShapeLineList);
      uint32_t lists = bytes <= 0xFFFFFFFFu ? vos::GuestNew(uint32_t(bytes)) : 0;
      if (!lists) return 0;
      cache->lists = lists;
      cache->capacity = capacity;
    }
  }
  if (n != 0 && !TakeLists(cache, n)) return 0;
  return 1;
}

// Rotations multiply on the right, so with row vectors a point meets the steps in list order and
// the parent last. With no steps the result is just the parent.
Matrix* ComposeTransformSteps(Matrix* out, const Matrix* parent, const gaddr* steps, int32_t step_count) {
  Matrix m, r, q;
  Identity(&m);
  for (int32_t i = 0; steps && i < step_count; ++i) {
    const uint32_t address = steps[i];
    if (!address) continue;
    const TransformStep* step = GuestToHost<const TransformStep>(address);
    switch (uint32_t(step->kind)) {
      case kStepScale: {
        const Vector4 v{step->x, step->y, step->z, 0.0f};
        Matrix::ScaleByVector(&r, &m, &v);
        break;
      }
      case kStepThreeAngles: {
        RotationInput t{{1.0f, 1.0f, 1.0f, 1.0f},
                         {step->x * kAngleToRadians, step->y * kAngleToRadians, step->z * kAngleToRadians, 0.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}};
        RotationFromThreeAngles(&q, &t);
        MultiplyMatrix4(&r, &m, &q);
        break;
      }
      case kStepAxisAngle: {
        const float x = step->x, y = step->y, z = step->z;
        // The axis is brought to unit length before use: (0, 3, 4) has length 5 and becomes (0,
        // 0.6, 0.8).
        const float inverse = 1.0f / std::sqrt((z * z + y * y) + x * x);
        const Vector4 axis{x * inverse, y * inverse, z * inverse, 0.0f * inverse};
        Matrix::FromAngle(&q, &axis, step->angle * kAngleToRadians);
        MultiplyMatrix4(&r, &m, &q);
        break;
      }
      case kStepTranslate: {
        const Vector4 v{step->x, step->y, step->z, 0.0f};
        Matrix::Translate(&r, &m, &v);
        break;
      }
      default:
        // An unknown kind has written nothing to r, so the loop must move on before r is carried
        // into m.
        continue;
    }
    Matrix::Reset(&m, &r);
  }
  MultiplyMatrix4(out, &m, parent);
  return out;
}

// Every node struct begins with its kind, which is what lets the casts below pick the full layout.
// A child matrix is local to its call, so siblings in a group still see the parent's matrix.
void ShapeTree::Walk(ShapeLineList* list, const Matrix* matrix, const ShapeRecord* record, const ShapeNode* node,
                     int32_t depth) {
  if (!node || depth > int32_t(kMaxDepth)) return;
  switch (uint32_t(node->kind)) {
    case kLineSetNode:
      WalkLineSet(list, matrix, record, reinterpret_cast<const LineSetNode*>(node));
      break;
    case kArcNode:
      WalkArc(list, matrix, reinterpret_cast<const ArcNode*>(node));
      break;
    case kTransformNode: {
      auto* t = reinterpret_cast<const TransformNode*>(node);
      Matrix child;
      ComposeTransformSteps(&child, matrix, t->steps.get(), t->step_count);
      Walk(list, &child, record, t->child.get(), depth + 1);
      break;
    }
    case kGroupNode: {
      auto* g = reinterpret_cast<const GroupNode*>(node);
      const int32_t n = g->children ? int32_t(g->child_count) : 0;
      for (int32_t i = 0; i < n; ++i)
        Walk(list, matrix, record, GuestToHost<const ShapeNode>(g->children.get()[i]), depth + 1);
      break;
    }
    default:
      break;
  }
}

void ShapeTree::Build(ShapeRecord* record) {
  if (!record || record->cache) return;
  uint32_t address = vos::GuestNew(sizeof(ShapeCache));
  if (!address) return;
  ShapeCache* cache = GuestToHost<ShapeCache>(address);
  // Reset reads these three fields to decide what to free, so they must be zero before it is
  // called on fresh memory.
  cache->lists = 0u;
  cache->count = 0;
  cache->capacity = 0;
  // The cache is attached before it is filled. If Reset then fails, the record keeps an empty
  // cache: its shapes draw nothing and later Build calls return at once.
  record->cache = address;
  cache->cap_length = record->cap_length;
  const int32_t shapes = record->shapes ? int32_t(record->shape_count) : 0;
  if (!ShapeCache::Reset(cache, uint32_t(std::max(shapes, 0)), uint32_t(std::max(shapes, 0)))) return;
  Matrix identity, base;
  Identity(&identity);
  ComposeTransformSteps(&base, &identity, record->base_steps.get(), record->base_step_count);
  // List i belongs to shape i even when the shape adds no lines, so a shape number can index the
  // cache directly. Walk grows the lines of a list but never the list array, so its address holds
  // throughout.
  for (int32_t i = 0; i < shapes; ++i) {
    const ShapeEntry& entry = record->shapes.get()[i];
    t_building = &entry;
    for (int32_t j = 0; entry.root_nodes && j < entry.root_node_count; ++j)
      Walk(&cache->lists.get()[i], &base, record, GuestToHost<const ShapeNode>(entry.root_nodes.get()[j]), 0);
  }
  t_building = nullptr;
}

// Works from the inside out, since the list headers hold the only addresses of the line arrays.
// The caller must clear the record's cache word before building again, because Build returns at
// once when it is set.
void ShapeTree::Release(ShapeCache* cache) {
  if (!cache) return;
  if (cache->lists) ShapeCache::FreeLineLists(cache->lists.get(), cache->count);
  vos::GuestDelete(cache->lists.guest());
  vos::GuestDelete(HostToGuest(cache));
}

// The text must lie in guest memory, as its address is handed to a guest call.
void ShapeTree::DumpList(vos::PPCContext& ctx, const char* text, const ShapeRecord* record, uint32_t index) {
  if (!record || !record->cache) return;
  const ShapeCache* cache = record->cache.get();
  if (index >= cache->count) return;
  const uint32_t print = vos::GuestAddressOf<&DebugPrintf>();
  vos::CallGuest(ctx, print, kDumpHeaderFormat.guest(), HostToGuest(text));
  vos::CallGuest(ctx, print, kDumpScaleFormat.guest(), double(kDumpScale));
  const ShapeLineList& list = cache->lists.get()[index];
  const double s = kDumpScale;
  for (uint32_t i = 0; i < list.count; ++i) {
    const ShapeLine& line = list.lines.get()[i];
    // Model (0, 0) lands in the middle of the unit square and y is flipped: point (20, 30) prints
    // as 0.7 and 0.2.
    vos::CallGuest(ctx, print, kDumpLineFormat.guest(), 0.5 + s * float(line.p0.x), 1.0 - (0.5 + s * float(line.p0.y)),
                   0.5 + s * float(line.p1.x), 1.0 - (0.5 + s * float(line.p1.y)));
  }
}

VOS_GUEST_FUNCTION(ShapeLineList::Alloc);
VOS_GUEST_FUNCTION(ShapeLineList::Reserve);
VOS_GUEST_FUNCTION(ShapeLineList::Take);
VOS_GUEST_FUNCTION(ShapeLineList::AddLine);
VOS_GUEST_FUNCTION(ShapeCache::Reset);
VOS_GUEST_FUNCTION(ShapeCache::TakeLists);
VOS_GUEST_FUNCTION(ShapeCache::FreeLineLists);
VOS_GUEST_FUNCTION(ComposeTransformSteps);
VOS_GUEST_FUNCTION(ShapeTree::Walk);
VOS_GUEST_FUNCTION(ShapeTree::Build);
VOS_GUEST_FUNCTION(ShapeTree::Release);
VOS_GUEST_FUNCTION(ShapeTree::DumpList);

}  // namespace ozu
