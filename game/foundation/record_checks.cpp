#include "foundation/record_checks.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/named_value_table.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestToHost;

namespace {

// The values of the shape types as their descriptors lay them out (the drawing code reads the same places).
struct StyleValue {
  gaddr name;
  be<float> rgba[4];
};
struct StepValue {
  be<uint32_t> kind;
  be<float> xyz_angle[4];
};
struct NodeValue {
  be<uint32_t> kind;
  gaddr a;  // a line set's or an arc's style, a transform's child, a group's children
  gaddr b;  // a transform's steps
  be<int32_t> count;
};
struct ArcValue {
  be<uint32_t> kind;
  gaddr style;
  be<float> centre_x, centre_y, z, radius;
  be<int32_t> segments;
  be<float> start_angle;
  be<int32_t> first_segment;
};
struct EntryValue {
  gaddr name;
  gaddr root_nodes;
  be<int32_t> root_node_count;
};
struct ShapeDataValue {
  be<float> cap_length;
  gaddr base_steps;
  be<int32_t> base_step_count;
  gaddr shapes;
  be<int32_t> shape_count;
  uint8_t unread_a[8];
  gaddr points;
  be<int32_t> point_count;
};
static_assert(sizeof(StyleValue) == 20 && sizeof(StepValue) == 20 && sizeof(ArcValue) == 36);
static_assert(sizeof(EntryValue) == 12 && offsetof(ShapeDataValue, points) == 28);

constexpr uint32_t kLineSet = 1, kArc = 2, kTransform = 3, kGroup = 4;
// A shape is drawn in world units: the arena spans about 1200 by 600, so a coordinate, a radius, a scale or an
// offset beyond this is a typing error. Angles are in degrees, ten turns either way.
constexpr float kCoordinateLimit = 10000.0f;
constexpr float kAngleLimit = 3600.0f;
// Each segment is a line built and drawn for every copy of the shape: one a degree is already a round circle.
constexpr int32_t kArcSegmentLimit = 360;
// A brightness scales a colour from 0 to 1; 16 times full white is past any display's range.
constexpr float kBrightnessLimit = 16.0f;
// The glow sprite's size, as the drop glow's tunable bounds it.
constexpr float kGlowSizeLimit = 100.0f;
constexpr int32_t kNodeDepthLimit = 32;

class Checker {
 public:
  Checker(vos::PPCContext& ctx, const LoadErrorReporter* reporter) : ctx_(ctx), reporter_(reporter) {}

  // A float outside [low, high] (or not finite) is reported and becomes 0, as if the file had not set it.
  void Float(const std::string& where, const char* field, be<float>& value, float low, float high, const char* what) {
    const float v = value;
    if (std::isfinite(v) && v >= low && v <= high) return;
    Report(where, field, FormatFloat(v), what, "0");
    value = 0.0f;
  }
  void Colour(const std::string& where, const char* field, be<float>* rgb, int n) {
    for (int i = 0; i < n; ++i)
      Float(where, (std::string(field) + "[" + std::to_string(i) + "]").c_str(), rgb[i], 0.0f, 1.0f,
            "a colour from 0 to 1");
  }
  void Coordinate(const std::string& where, const char* field, be<float>& value) {
    Float(where, field, value, -kCoordinateLimit, kCoordinateLimit, "a number from -10000 to 10000");
  }

  void Named(NamedRecord* record) {
    const char* name = GuestToHost<const char>(record->name);
    const std::string where = std::string("named record '") + (name ? name : "") + "'";
    for (int i = 0; i < 3; ++i)
      Float(where, (std::string("up[") + std::to_string(i) + "]").c_str(), record->up[i], -1.0f, 1.0f,
            "a direction's part from -1 to 1");
    Colour(where, "line_colour", record->line_colour, 3);
    Float(where, "line_brightness", record->line_brightness, 0.0f, kBrightnessLimit, "a brightness from 0 to 16");
    Colour(where, "glow_colour", record->glow_colour, 3);
    Float(where, "glow_brightness", record->glow_brightness, 0.0f, kBrightnessLimit, "a brightness from 0 to 16");
    Float(where, "glow_size", record->glow_size, 0.0f, kGlowSizeLimit, "a glow size from 0 to 100");
    Shape(where + " (its model)", record->model.Resolve());
  }

  void Shape(const std::string& where, uint32_t address) {
    if (!address || !seen_.insert(address).second) return;
    auto* data = GuestToHost<ShapeDataValue>(address);
    Float(where, "cap_length", data->cap_length, 0.0f, kCoordinateLimit, "a length from 0 to 10000");
    Steps(where, data->base_steps, data->base_step_count);
    auto* points = data->points ? GuestToHost<be<float>>(data->points) : nullptr;
    for (int32_t i = 0; points && i < data->point_count; ++i)
      for (int j = 0; j < 3; ++j) {
        char field[48];
        std::snprintf(field, sizeof(field), "points[%d].%c", int(i), "xyz"[j]);
        Coordinate(where, field, points[3 * i + j]);
      }
    auto* entries = data->shapes ? GuestToHost<EntryValue>(data->shapes) : nullptr;
    for (int32_t i = 0; entries && i < data->shape_count; ++i) {
      const char* name = GuestToHost<const char>(entries[i].name);
      const std::string shape = where + ", shape '" + (name ? name : "") + "'";
      Nodes(shape, entries[i].root_nodes, entries[i].root_node_count, 0);
    }
  }

 private:
  void Nodes(const std::string& where, uint32_t list, int32_t count, int32_t depth) {
    if (!list || depth > kNodeDepthLimit) return;
    for (int32_t i = 0; i < count; ++i) Node(where, list + 4 * uint32_t(i), depth);
  }
  // `at` holds the reference to the node. A damaged reference can lead a node back to one that holds it: the shape
  // would be built round that loop until the builder's depth runs out, and a group listing itself many times over
  // multiplies that beyond any load's end. Such a reference is named and dropped.
  void Node(const std::string& where, uint32_t at, int32_t depth) {
    const uint32_t address = vos::LoadBE<uint32_t>(GuestToHost(at));
    if (!address || depth > kNodeDepthLimit) return;
    if (path_.count(address)) {
      if (looped_.insert(address).second)
        ReportLoadError(ctx_, reporter_, "%s: a node leads back to a node that holds it; the reference is dropped",
                        where.c_str());
      vos::StoreBE<uint32_t>(GuestToHost(at), 0);
      return;
    }
    // A node shared by several parents is checked once, and again only when reached nearer its root, as a loop
    // past the depth limit on the first way in may lie within it on the second.
    auto [shallowest, first] = node_depths_.try_emplace(address, depth);
    if (!first) {
      if (depth >= shallowest->second) return;
      shallowest->second = depth;
    }
    path_.insert(address);
    auto* node = GuestToHost<NodeValue>(address);
    switch (uint32_t(node->kind)) {
      case kLineSet: Style(where, node->a); break;
      case kArc: Arc(where, GuestToHost<ArcValue>(address)); break;
      case kTransform:
        Steps(where, node->b, node->count);
        Node(where, address + uint32_t(offsetof(NodeValue, a)), depth + 1);
        break;
      case kGroup: Nodes(where, node->a, vos::LoadBE<int32_t>(GuestToHost(address + 8)), depth + 1); break;
      default: break;
    }
    path_.erase(address);
  }
  void Style(const std::string& where, uint32_t address) {
    if (!address || !seen_.insert(address).second) return;
    auto* style = GuestToHost<StyleValue>(address);
    const char* name = GuestToHost<const char>(style->name);
    Colour(where + ", style '" + (name ? name : "") + "'", "rgba", style->rgba, 4);
  }
  void Arc(const std::string& where, ArcValue* arc) {
    const std::string at = where + ", arc";
    Style(where, arc->style);
    Coordinate(at, "centre_x", arc->centre_x);
    Coordinate(at, "centre_y", arc->centre_y);
    Coordinate(at, "z", arc->z);
    Float(at, "radius", arc->radius, 0.0f, kCoordinateLimit, "a radius from 0 to 10000");
    Float(at, "start_angle", arc->start_angle, -kAngleLimit, kAngleLimit, "an angle from -3600 to 3600");
    const int32_t segments = arc->segments;
    if (segments < 0 || segments > kArcSegmentLimit) {
      Report(at, "segments", std::to_string(segments), "a count from 0 to 360", "0");
      arc->segments = 0;
    }
    const int32_t first = arc->first_segment;
    if (first < 0 || first > int32_t(arc->segments)) {
      Report(at, "first_segment", std::to_string(first), "a segment from 0 to the arc's count", "0");
      arc->first_segment = 0;
    }
  }
  void Steps(const std::string& where, uint32_t list, int32_t count) {
    for (int32_t i = 0; list && i < count; ++i) {
      const uint32_t address = vos::LoadBE<uint32_t>(GuestToHost(list + 4 * uint32_t(i)));
      if (!address || !seen_.insert(address).second) continue;
      auto* step = GuestToHost<StepValue>(address);
      const std::string at = where + ", transform step " + std::to_string(i);
      static constexpr const char* kFields[4] = {"x", "y", "z", "angle"};
      for (int j = 0; j < 4; ++j) Coordinate(at, kFields[j], step->xyz_angle[j]);
    }
  }
  static std::string FormatFloat(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
  }
  void Report(const std::string& where, const char* field, const std::string& value, const char* what,
              const char* fallback) {
    ReportLoadError(ctx_, reporter_, "%s: %s (%s) is not %s; %s is used", where.c_str(), field, value.c_str(), what,
                    fallback);
  }

  vos::PPCContext& ctx_;
  const LoadErrorReporter* reporter_;
  std::unordered_set<uint32_t> seen_;
  std::unordered_map<uint32_t, int32_t> node_depths_;
  std::unordered_set<uint32_t> path_;    // the nodes holding the one being checked
  std::unordered_set<uint32_t> looped_;  // nodes already named as reached round a loop
};

}  // namespace

void CheckRecordValues(vos::PPCContext& ctx, const LoadErrorReporter* reporter) {
  Checker check(ctx, reporter);
  NamedValueTable* table = g_named_value_table.get();
  for (uint32_t i = 0; i < table->named.count; ++i)
    check.Named(GuestToHost<NamedRecord>(table->named.entries.get()[i].record));
  if (const uint32_t root = table->root.Resolve()) {
    auto* record = GuestToHost<RootRecord>(root);
    for (uint32_t i = 0; i < kRootShapeCount; ++i)
      check.Shape("root record, shape_" + std::to_string(i), record->shapes[i].Resolve());
  }
  // Id records are the stages' scripts: one with another id is read by no stage, a second of one stage is never
  // read, and a stage without one has nothing to fight.
  bool scripted[kStageScriptCount] = {};
  for (uint32_t i = 0; i < table->ids.count; ++i) {
    const uint32_t id = GuestToHost<const IdRecord>(table->ids.entries.get()[i].record)->id;
    if (id < kStageScriptCount && scripted[id])
      ReportLoadError(ctx, reporter, "id record %u is given twice; stage %u reads only the first", id, id);
    else if (id < kStageScriptCount)
      scripted[id] = true;
    else
      ReportLoadError(ctx, reporter, "id record %u is not a stage from 0 to %u; no stage reads it", id,
                      kStageScriptCount - 1);
  }
  std::string missing;
  for (uint32_t stage = 0; stage < kStageScriptCount; ++stage)
    if (!scripted[stage]) missing += (missing.empty() ? "" : ", ") + std::to_string(stage);
  if (!missing.empty())
    ReportLoadError(ctx, reporter, "no id record for stage(s) %s; they have no script", missing.c_str());
}

}  // namespace ozu
