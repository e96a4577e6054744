// The background grid laid on a recording device: created and reset on the arena's reset size, with helpers to
// put world objects into the entity lists and to run one grid frame with this thread as the only worker.
#pragma once

#include <cmath>
#include <cstring>

#include "enemies_a/vortex_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "tests/game/effects/effects_fixture.h"
#include "effects/spatial_buckets.h"
#include "vos/gpu/graphics_device.h"

namespace ozu::test {

class GridTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    *g_arena_extent = kArenaResetHalfWidth;
    *g_arena_bounds = kArenaResetHalfHeight;
    BackgroundGrid::Create();
    BackgroundGrid::Reset();
  }

  // A zeroed object of type T at (x, y) linked at the end of entity list `list`.
  template <typename T = WorldObject>
  T* Put(int list, float x, float y, uint32_t flags = 0) {
    T* object = machine.New<T>();
    auto* o = reinterpret_cast<WorldObject*>(object);
    o->x = x;
    o->y = y;
    o->flags = flags;
    ListNode* head = &(*g_entity_lists)[size_t(list)];
    ListNode* node = machine.New<ListNode>();
    node->owner = vos::HostToGuest(o);
    node->next = vos::HostToGuest(head);
    node->prev = head->prev;
    head->prev.get()->next = vos::HostToGuest(node);
    head->prev = vos::HostToGuest(node);
    return object;
  }

  // One frame of the grid with the calling thread as the only worker.
  static void RunFrame() {
    BackgroundGrid::BeginFrame();
    BackgroundGrid::WorkerUpdate();
    BackgroundGrid::EndFrame();
  }

  static GridPoint* At(int32_t row, int32_t column) { return GridPointAt(row, column); }
  // Both position sets of a point.
  static void Place(GridPoint* p, float x, float y) {
    for (int k = 0; k < 2; ++k) {
      p->positions[k][0] = x;
      p->positions[k][1] = y;
    }
  }
  static const GridQuadVertex* LineVertices(int32_t slot) {
    uint32_t buffer = (**g_grid_line_vertex_buffers)[size_t(slot)];
    return vos::GuestToHost<GridQuadVertex>(vos::GuestToHost<vos::gpu::GraphicsVertexBuffer>(buffer)->base_address);
  }
  static const GridQuadVertex* PointVertices(int32_t slot) {
    uint32_t buffer = (**g_grid_point_vertex_buffers)[size_t(slot)];
    return vos::GuestToHost<GridQuadVertex>(vos::GuestToHost<vos::gpu::GraphicsVertexBuffer>(buffer)->base_address);
  }
};

}  // namespace ozu::test
