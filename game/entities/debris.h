// Debris (EntityKind7, kind 7, list 4): what the object that destroyed a player ship breaks into. A plain world
// object that stands where its source stood, blinks (five updates shown, five hidden), fades with its life and
// removes itself when the life runs out. A line fragment is one segment drawn as an outline; a shape fragment
// copies its source's outline, model, transform and colour and draws the model itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/entity.h"

namespace ozu {

constexpr uint32_t kEntityKind7Bytes = 228;
constexpr int32_t kDebrisBlinkPeriod = 5;

struct EntityKind7 {
  /* 0x00 */ WorldObject base;  // line_count/line_points: (0, 0) hidden, (point_count, points) shown
  /* 0x5C */ gaddr points;       // owned copy of the outline, relative to the centre
  /* 0x60 */ be<int32_t> point_count;
  /* 0x64 */ be<float> base_colour[4];   // the fade starts from it
  /* 0x74 */ be<float> shape_colour[4];  // the model drawing's
  /* 0x84 */ be<float> life;
  /* 0x88 */ be<int32_t> blink_counter;
  /* 0x8C */ be<int32_t> source_kind;
  /* 0x90 */ RecordHandle model;  // the source's model
  /* 0x98 */ Matrix model_matrix;
  /* 0xD8 */ ListNode list_node;  // list 4

  // A fragment copying `source` (an entity), its model drawn in the four floats at colour.
  static void Construct(vos::PPCContext& ctx, EntityKind7* self, Entity* source, const be<float>* colour);
  // A line fragment from a to b (world points) in the colour.
  static void EntityKind7List4(EntityKind7* self, const be<float>* a, const be<float>* b, const be<float>* colour);
  static void Destruct(EntityKind7* self);
  static uint32_t DeletingDestructor(EntityKind7* self, uint32_t options);  // 0
  static void Draw(EntityKind7* self);                                     // 2
  static void Update(EntityKind7* self);                                   // 3
};
static_assert(offsetof(EntityKind7, points) == 92);
static_assert(offsetof(EntityKind7, point_count) == 96);
static_assert(offsetof(EntityKind7, base_colour) == 100);
static_assert(offsetof(EntityKind7, shape_colour) == 116);
static_assert(offsetof(EntityKind7, life) == 132);
static_assert(offsetof(EntityKind7, blink_counter) == 136);
static_assert(offsetof(EntityKind7, source_kind) == 140);
static_assert(offsetof(EntityKind7, model) == 144);
static_assert(offsetof(EntityKind7, model_matrix) == 152);
static_assert(offsetof(EntityKind7, list_node) == 216);
static_assert(sizeof(EntityKind7) == kEntityKind7Bytes);

extern vos::GuestVTable kEntityKind7VTable;

// Replaces the object (may be null) and the enemies that form one body with it by debris and kills them without
// effects, score or drops. The player ship's death runs it on its killer.
void ConvertSegmentsToKind7(vos::PPCContext& ctx, WorldObject* object);

// The dimming of a converted vortex's debris, and the colour of the line left between a linked pair.
constexpr float kDebrisVortexDimming = 0.5f;
constexpr float kDebrisPairLine[3] = {0.4f, 0.7f, 1.0f};

}  // namespace ozu
