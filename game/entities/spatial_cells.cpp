/*
 * Files objects into rings by grid cell, so that separation and bullet searches visit only the
 * cells around a point instead of every object. Entity::UpdateCell moves an entity's node when its
 * position falls in another cell; the push and query functions walk the rings and then test the
 * exact distance, because places 1024 units apart share a cell. All of them depend on the global
 * table pointers: while one is null, nothing is linked and the searches find nothing. At exit the
 * entity and bullet tables are emptied before their memory is freed.
 */
#include "entities/spatial_cells.h"

#include <cmath>
#include <cstdlib>

#include "entities/entity.h"
#include "entities/entity_constants.h"
#include "entities/entity_tunables.h"
#include "foundation/random.h"
#include "foundation/random_spawn_position.h"
#include "vos/crt/startup.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

VOS_GUEST_GLOBAL(gptr<CellNode>, g_spatial_cells);
VOS_GUEST_GLOBAL(gptr<CellNode>, g_bullet_cells);
VOS_GUEST_GLOBAL(gptr<CellNode>, g_marker_cells);

void CellNode::MakeEmpty(CellNode* node) {
  node->next = node;
  node->prev = node;
}

// The node must be on no ring, and its cell field is left for the caller to set. On an empty ring
// the tail is the head itself, so the last two writes set both of the head's links.
void CellNode::LinkAtTail(CellNode* node, CellNode* head) {
  CellNode* tail = head->prev.get();
  node->next = head;
  node->prev = tail;
  tail->next = node;
  head->prev = node;
}

// Needs no null tests, since rings are circular. A node that is on no ring but points to itself
// only rewrites its own links, so unlinking it again is harmless.
void CellNode::Unlink(CellNode* node) {
  node->next->prev = node->prev;
  node->prev->next = node->next;
  MakeEmpty(node);
  node->cell = -1;
}

void AllocateCellTables() {
  for (vos::GuestGlobal<gptr<CellNode>>* table : {&g_spatial_cells, &g_bullet_cells, &g_marker_cells}) {
    vos::GuestDelete((*table)->guest());
    uint32_t block = vos::GuestNew(kCellTableBytes);
    if (!block) {
      vos::logging::Core()->critical("Out of guest memory: the {} cell table ({} bytes) cannot be allocated",
                                     table->name(), kCellTableBytes);
      // std::_Exit runs no exit handlers, so the message has to be flushed here.
      vos::logging::FlushLogging();
      std::_Exit(1);
    }
    auto* heads = vos::GuestToHost<CellNode>(block);
    for (uint32_t i = 0; i < kCellCount; ++i) {
      // The null owner is what ends a walk in ForEachInCellRange; with anything else there the
      // loop would not stop at the head.
      heads[i].owner = 0u;
      CellNode::MakeEmpty(&heads[i]);
      heads[i].cell = -1;
    }
    **table = block;
  }
}

void DetachCellNodes(CellNode* table) {
  for (uint32_t i = 0; i < kCellCount; ++i) {
    CellNode* head = &table[i];
    for (CellNode* node = head->next.get(); node != head;) {
      // Read first, because MakeEmpty makes node->next point back to the node.
      CellNode* next = node->next.get();
      CellNode::MakeEmpty(node);
      node->cell = -1;
      node = next;
    }
    CellNode::MakeEmpty(head);
  }
}

namespace {

void ReleaseCells(gptr<CellNode>* table) {
  if (!*table) return;
  DetachCellNodes(table->get());
  vos::GuestDelete(table->guest());
  *table = 0u;
}

}  // namespace

void ReleaseEntityCells() { ReleaseCells(g_spatial_cells.get()); }
void ReleaseBulletCells() { ReleaseCells(g_bullet_cells.get()); }

void Entity::UpdateCell(Entity* self) {
  WorldObject& o = self->base;
  int32_t cell = CellIndex(o.x, o.y);
  CellNode* table = g_spatial_cells->get();
  // CellIndex gives 0 to 1023, so a node with cell -1 is always linked here. For example, (70, 40)
  // is column 2, row 1: 2 | 32 = cell 34.
  if (cell != self->cell_node.cell && table) {
    CellNode::Unlink(&self->cell_node);
    CellNode::LinkAtTail(&self->cell_node, &table[cell]);
    // Set after the relinking, as Unlink has just reset it to -1.
    self->cell_node.cell = cell;
  }
  const EntityClassRecord* record = self->ClassRecord();
  if (!record) return;
  if (record->glow_size > 0.0f) o.flags |= kFlagGlow;  // never cleared here
  if (record->model.Resolve() != 0 && g_draw_entity_models->value != 0)
    o.flags |= kFlagCustomDraw;
  else
    o.flags &= ~uint32_t(kFlagCustomDraw);
}

namespace {

void Kick(WorldObject* object) {
  be<float> kick[2];
  RandomSpawnPosition(kick, g_random.get(), 1.0f);
  object->vx += kick[0];
  object->vy += kick[1];
}

// Who counts as a neighbour besides the entity's own kind, and who is never moved.
enum class Separation { kSameKind, kShipsToo, kExtraToo };

// Changes velocities only, never positions or links, so the rings stay intact while they are
// walked.
void PushApart(Entity* self, float radius, float strength, Separation rule, const WorldObject* extra) {
  WorldObject* me = &self->base;
  CellNode* table = g_spatial_cells->get();
  if (!table) return;
  ForEachInCellRange(table, me->x, me->y, radius, [&](WorldObject* n) {
    const bool ship = rule == Separation::kShipsToo && n->Has(kFlagPlayerShip);
    const bool fixed_extra = rule == Separation::kExtraToo && n == extra;
    if (n->kind != me->kind && !ship && !fixed_extra) return;
    // The entity meets itself in its own cell; at distance zero it would otherwise take the random
    // kicks below.
    if (n == me) return;
    const float s = me->radius + n->radius;
    const float dx = n->x - me->x, dy = n->y - me->y;
    const float d2 = dx * dx + dy * dy;
    if (!(s * s > d2)) return;
    if (d2 < kCoincidenceThreshold) {
      // No direction to push along: random kicks, and no division by the zero distance.
      Kick(me);
      if (!fixed_extra) Kick(n);
      return;
    }
    const float d = std::sqrt(d2);
    const float push = strength * (s - d);
    // With radii 10 and 10, distance 12 and strength 0.5, push is 4 and each side gets 2 along the
    // line between them.
    const float cx = ((dx / d) * push) * 0.5f, cy = ((dy / d) * push) * 0.5f;
    me->vx -= cx;
    me->vy -= cy;
    // This neighbour keeps its velocity, so the entity takes the other half too: 4 instead of 2 in
    // that example.
    if (ship || fixed_extra) {
      me->vx -= cx;
      me->vy -= cy;
    } else {
      n->vx += cx;
      n->vy += cy;
    }
  });
}

}  // namespace

void Entity::PushApartFromNeighbours(Entity* self, float radius, float strength) {
  PushApart(self, radius, strength, Separation::kSameKind, nullptr);
}

void Entity::PushApartFromNeighboursVariant2(Entity* self, float radius, float strength) {
  PushApart(self, radius, strength, Separation::kShipsToo, nullptr);
}

void Entity::PushApartFromNeighboursVariant3(Entity* self, float radius, float strength, WorldObject* extra) {
  PushApart(self, radius, strength, Separation::kExtraToo, extra);
}

namespace {

WorldObject* QueryBullets(const be<float>* point, float radius, const WorldObject* excluded) {
  CellNode* table = g_bullet_cells->get();
  if (!table) return nullptr;
  const float px = point[0], py = point[1];
  WorldObject* best = nullptr;
  // No score can fall below this 0, so the first candidate is taken without a comparison.
  float best_score = 0.0f;
  ForEachInCellRange(table, px, py, radius, [&](WorldObject* b) {
    if (b == excluded || (b->flags & (kFlagDead | kFlagHostileShot)) != 0) return;
    const float dx = px - b->x, dy = py - b->y;
    const float d2 = dx * dx + dy * dy;
    if (!(d2 <= radius * radius)) return;
    const float d = std::sqrt(d2);
    // Unit vector from the bullet to the point, so a cosine of 1 means flying straight at it.
    const float ux = dx / d, uy = dy / d;
    const float vx = b->vx, vy = b->vy;
    const float speed = std::sqrt(vx * vx + vy * vy);
    const float cosine = ux * (vx / speed) + uy * (vy / speed);
    // Small for bullets close to the point and flying towards it; a NaN score never wins a comparison.
    const float score = (1.0f - ((cosine + 1.0f) * 0.5f) * 0.5f) * d2;
    // Direction at most halves the score: a bullet 10 units away scores 50 when approaching
    // head-on and 100 when flying directly away. On a tie the earlier one stays.
    if (!best || score < best_score) {
      best = b;
      best_score = score;
    }
  });
  return best;
}

}  // namespace

WorldObject* QueryNearbyCells(const be<float>* point, float radius) { return QueryBullets(point, radius, nullptr); }

WorldObject* QueryNearbyCellsExcept(const be<float>* point, float radius, const WorldObject* excluded) {
  return QueryBullets(point, radius, excluded);
}

VOS_GUEST_FUNCTION(AllocateCellTables);
VOS_GUEST_FUNCTION(ReleaseEntityCells);
VOS_GUEST_FUNCTION(ReleaseBulletCells);
VOS_GUEST_FUNCTION(Entity::UpdateCell);
VOS_GUEST_FUNCTION(Entity::PushApartFromNeighbours);
VOS_GUEST_FUNCTION(Entity::PushApartFromNeighboursVariant2);
VOS_GUEST_FUNCTION(Entity::PushApartFromNeighboursVariant3);
VOS_GUEST_FUNCTION(QueryNearbyCells);
VOS_GUEST_FUNCTION(QueryNearbyCellsExcept);

namespace {
// Registered before the lists' exit handlers (lower key), so at exit they run after every list is destroyed.
void RegisterEntityCellsRelease() { vos::crt::Atexit(vos::GuestAddressOf<&ReleaseEntityCells>()); }
void RegisterBulletCellsRelease() { vos::crt::Atexit(vos::GuestAddressOf<&ReleaseBulletCells>()); }
}  // namespace
VOS_GUEST_FUNCTION(RegisterEntityCellsRelease);
VOS_GUEST_FUNCTION(RegisterBulletCellsRelease);
VOS_STATIC_INITIALIZER("07.entities.0.cells.0", RegisterEntityCellsRelease);
VOS_STATIC_INITIALIZER("07.entities.0.cells.1", RegisterBulletCellsRelease);

}  // namespace ozu
