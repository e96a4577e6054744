/*
 * Turns an object, and the enemies that form one body with it, into blinking debris.
 * ConvertSegmentsToKind7 chooses the members by kind, and DebrisAndKill builds a fragment from
 * each while it is still intact, then kills it. Both constructors go through BaseFields and then
 * add either a copy of the source's outline and model or a two-point line. From then on a fragment
 * needs nothing from its source: Update runs down its life and toggles the outline pointer, which
 * Draw reads as the visibility switch.
 */
#include "entities/debris.h"

#include <cstring>

#include "draw/glow_lines.h"
#include "draw/shape_models.h"
#include "draw/video_mode.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_lists.h"
#include "foundation/shared_routines.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

namespace {
// The fade's rate (also the glow sprite's size per unit of radius), its two clamps and the glow's share.
constexpr float kFadeRate = 2.0f;
constexpr float kSpriteScale = kFadeRate;
constexpr double kFadeHigh = 1.0;
constexpr double kFadeLow = 0.2;
constexpr float kGlowScale = 0.5f;
constexpr int32_t kKindEnemyType10 = 20;
constexpr int32_t kKindEntityKind21 = 21;
constexpr int32_t kKindShapeTwice = 11;  // its model's second shape is drawn too

// The linked pair's partner link, as far as the conversion reads the pair.
struct PairView {
  /* 0x00 */ Entity base;
  /* 0x80 */ uint8_t rest[16];
  /* 0x90 */ gptr<WorldObject> partner;
};
// The partner sits at 128 bytes of Entity plus 16 of the derived class, 144 in all. The view fits
// only the linked pair's kind, so test the kind before casting to it.
static_assert(offsetof(PairView, partner) == 144);

void Identity(Matrix* m) {
  for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Fields both constructors share, with no model and no outline yet.
void BaseFields(EntityKind7* self, const be<float>* colour) {
  // The white base_colour is provisional, since both constructors overwrite it afterwards. The
  // colour argument reaches only shape_colour.
  for (int i = 0; i < 4; ++i) {
    self->base_colour[i] = 1.0f;
    self->shape_colour[i] = colour[i];
  }
  MakeNullHandle(&self->model);
  Identity(&self->model_matrix);
  self->list_node.owner = &self->base;
  ListNode::LinkAtTail(&self->list_node, EntityListHead(kListKind7));
  self->base.flags |= 0xC0;
  self->points = 0u;
  self->point_count = 0;
  self->blink_counter = 0;
  // Update subtracts the frame delta from this, so the fragment lasts until the deltas add up to
  // 1.0.
  self->life = 1.0f;
  self->base.radius = 0.0f;
}

// When the allocation fails no fragment appears, and DebrisAndKill still kills the source.
void Debris(vos::PPCContext& ctx, WorldObject* source, const be<float>* colour) {
  if (const uint32_t memory = vos::GuestNew(kEntityKind7Bytes))
    EntityKind7::Construct(ctx, vos::GuestToHost<EntityKind7>(memory), AsEntity(source), colour);
}

void DebrisAndKill(vos::PPCContext& ctx, WorldObject* source, const be<float>* colour) {
  Debris(ctx, source, colour);
  EntityManager::Kill(source);
}

constexpr be<float> kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

// Debris has only these six slots. Entity's slots 6 to 11 have no counterpart here, so calls such
// as CallOnHit must not be made on a fragment.
VOS_GUEST_VTABLE(kEntityKind7VTable,
                 &GuestEntry<&EntityKind7::DeletingDestructor>,  // 0
                 &GuestEntry<&EmptyFunction>,                    // 1
                 &GuestEntry<&EntityKind7::Draw>,                // 2
                 &GuestEntry<&EntityKind7::Update>,              // 3
                 &GuestEntry<&EmptyFunction>,                    // 4
                 &GuestEntry<&EmptyFunction>);                   // 5

void EntityKind7::Construct(vos::PPCContext& ctx, EntityKind7* self, Entity* source, const be<float>* colour) {
  WorldObject& o = self->base;
  const WorldObject& s = source->base;
  WorldObject::Construct(&o, &s.x, kKindDebris);
  o.vtable = kEntityKind7VTable.guest();
  BaseFields(self, colour);
  o.angle = s.angle;
  o.scale_x = s.scale_x;
  o.scale_y = s.scale_y;
  for (int i = 0; i < 4; ++i) {
    o.colour[i] = s.colour[i];
    self->base_colour[i] = s.colour[i];
  }
  self->source_kind = s.kind;
  const uint32_t count = s.line_count;
  if (int32_t(count) > 0 && s.line_points != 0u) {
    // A point is two 4-byte floats, so 3 points take 24 bytes. The block is copied because the
    // fragment outlives the source. If the allocation fails, points stays 0 and the fragment never
    // shows.
    if (const uint32_t table = vos::GuestNew(count * 8u)) {
      std::memcpy(vos::GuestToHost<void>(table), vos::GuestToHost<void>(s.line_points), count * 8u);
      self->points = table;
      self->point_count = int32_t(count);
    }
  }
  // Only an Entity has the shape handle behind ClassRecord. A source without this flag may be a
  // bare world object, where the cast pointer would read past its fields.
  if (s.Has(kFlagEntity)) {
    if (const EntityClassRecord* record = source->ClassRecord()) {
      self->model = record->model;
      Entity::BuildShapeTransform(ctx, &self->model_matrix, source);
      // The custom draw is requested only when the model handle resolves.
      if (self->model.Resolve() != 0u) o.flags |= kFlagCustomDraw;
    }
  }
}

void EntityKind7::EntityKind7List4(EntityKind7* self, const be<float>* a, const be<float>* b,
                                   const be<float>* colour) {
  WorldObject& o = self->base;
  // The points are stored relative to the midpoint. With a = (10, 0) and b = (30, 20) the centre
  // is (20, 10) and the points become (-10, -10) and (10, 10).
  const be<float> centre[2] = {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1])};
  WorldObject::Construct(&o, centre, kKindDebris);
  o.vtable = kEntityKind7VTable.guest();
  BaseFields(self, kWhite);
  o.angle = 0.0f;
  for (int i = 0; i < 4; ++i) {
    o.colour[i] = colour[i];
    self->base_colour[i] = colour[i];
  }
  self->source_kind = kKindDebris;
  if (const uint32_t table = vos::GuestNew(16)) {
    auto* p = vos::GuestToHost<be<float>>(table);
    p[0] = a[0] - centre[0];
    p[1] = a[1] - centre[1];
    p[2] = b[0] - centre[0];
    p[3] = b[1] - centre[1];
    self->points = table;
    self->point_count = 2;
  }
}

void EntityKind7::Destruct(EntityKind7* self) {
  self->base.vtable = kEntityKind7VTable.guest();
  // points owns the block, while line_points merely borrows it during the shown phase, so it is
  // freed through points alone.
  if (self->points != 0u) vos::GuestDelete(self->points);
  self->points = 0u;
  ListNode::Unlink(&self->list_node);
  WorldObject::Destruct(&self->base);
}

uint32_t EntityKind7::DeletingDestructor(EntityKind7* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

void EntityKind7::Update(EntityKind7* self) {
  WorldObject& o = self->base;
  self->life = self->life - *g_frame_delta;
  if (float(self->life) <= 0.0f) EntityManager::Kill(&o);
  const float s = kFadeRate * float(self->life);
  // Full brightness holds for the first half of the life: at life 0.75, s is 1.5 and fade is 1.0.
  // At life 0.3, s is 0.6 and so is fade.
  const float fade = s >= 1.0f ? float(kFadeHigh) : (s <= 0.0f ? float(kFadeLow) : s);
  for (int i = 0; i < 3; ++i) o.colour[i] = fade * self->base_colour[i];
  o.colour[3] = self->base_colour[3];
  self->blink_counter = self->blink_counter + 1;
  if (int32_t(self->blink_counter) >= kDebrisBlinkPeriod) {
    self->blink_counter = 0;
    // The pointer itself is the blink state. A fragment whose points is 0 stores 0 again here, so
    // it stays hidden for good.
    if (o.line_points == 0u) {
      o.line_count = uint32_t(int32_t(self->point_count));
      o.line_points = self->points;
    } else {
      o.line_count = 0u;
      o.line_points = 0u;
    }
  }
}

void EntityKind7::Draw(EntityKind7* self) {
  const WorldObject& o = self->base;
  if (o.line_points == 0u) return;
  const auto* model = vos::GuestToHost<const ShapeRecord>(self->model.Resolve());
  DrawShapeModel(&self->model_matrix, model, self->shape_colour, 0);
  if (int32_t(self->source_kind) == kKindShapeTwice) DrawShapeModel(&self->model_matrix, model, self->shape_colour, 1);
  ColourRecord glow;
  // Update fades only the object's own colour. The glow is half of the unfaded base_colour and the
  // model uses shape_colour, so neither dims as the life runs out.
  for (int i = 0; i < 4; ++i) (&glow.red)[i] = kGlowScale * self->base_colour[i];
  const be<float> centre[4] = {o.x, o.y, 0.0f, 1.0f};
  DrawGlowSprite(centre, 0, &glow, kSpriteScale * o.radius);
}

void ConvertSegmentsToKind7(vos::PPCContext& ctx, WorldObject* object) {
  if (!object) return;
  const int32_t kind = object->kind;
  if (kind == kKindEnemyType4) {
    be<float> dim[4];
    for (int i = 0; i < 4; ++i) dim[i] = object->colour[i] * kDebrisVortexDimming;
    DebrisAndKill(ctx, object, dim);
    return;
  }
  if (kind == kKindEnemyType7 || kind == kKindEnemyType7Segment) {
    // A segment leads back to its head through owner_player, so a hit on either converts the whole
    // chain. A segment without a head is left as it is.
    WorldObject* head = kind == kKindEnemyType7 ? object : object->owner_player.get();
    if (!head) return;
    DebrisAndKill(ctx, head, kWhite);
    // Kill only queues an object, so the list can be walked while its members are killed, and the
    // segments still hold their reference to the head.
    ForEachInList(kListEnemyType7Segments, [&](WorldObject* segment) {
      if (segment->owner_player.get() == head) DebrisAndKill(ctx, segment, segment->colour);
    });
    return;
  }
  if (kind == kKindEnemyType10 || kind == kKindEntityKind21) {
    // Every live entity with the same parent is converted, then the parent itself. Entities
    // already dead are skipped so that they leave no debris here. Without a parent, control falls
    // through to the last line and the object is converted alone.
    if (WorldObject* parent = object->owner_player.get()) {
      ForEachInList(kListEntities, [&](WorldObject* e) {
        if (!e->Has(kFlagDead) && e->owner_player.get() == parent) DebrisAndKill(ctx, e, kWhite);
      });
      DebrisAndKill(ctx, parent, kWhite);
      return;
    }
  }
  if (kind == kKindEnemyType15) {
    DebrisAndKill(ctx, object, kWhite);
    // Both ends are already killed when the line is built, but they are merely queued, so their
    // positions can still be read. An object without a partner leaves just its own fragment.
    if (WorldObject* partner = reinterpret_cast<PairView*>(object)->partner.get()) {
      DebrisAndKill(ctx, partner, kWhite);
      if (const uint32_t memory = vos::GuestNew(kEntityKind7Bytes)) {
        const be<float> a[2] = {object->x, object->y}, b[2] = {partner->x, partner->y};
        const be<float> colour[4] = {kDebrisPairLine[0], kDebrisPairLine[1], kDebrisPairLine[2], 1.0f};
        EntityKind7::EntityKind7List4(vos::GuestToHost<EntityKind7>(memory), a, b, colour);
      }
    }
    return;
  }
  DebrisAndKill(ctx, object, kWhite);
}

VOS_GUEST_FUNCTION(EntityKind7::Construct);
VOS_GUEST_FUNCTION(EntityKind7::EntityKind7List4);
VOS_GUEST_FUNCTION(EntityKind7::Destruct);
VOS_GUEST_FUNCTION(EntityKind7::DeletingDestructor);
VOS_GUEST_FUNCTION(EntityKind7::Draw);
VOS_GUEST_FUNCTION(EntityKind7::Update);
VOS_GUEST_FUNCTION(ConvertSegmentsToKind7);

}  // namespace ozu
