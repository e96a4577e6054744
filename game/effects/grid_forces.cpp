// The grid's frame on the main thread: what the workers read (band counter, line levels, position sets, buffers
// and the frame's force sources), gathered before they are released, and the buffers' unlock after them.
#include "enemies_a/vortex_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"
#include "effects/background_grid.h"
#include "effects/spatial_buckets.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsVertexBuffer;

namespace {

constexpr int kAttractorList = 10;
constexpr int kPlayerList = 2;
constexpr int kBlastList = 6;
constexpr int kZoneList = 14;
constexpr int kBulletList = 3;
constexpr int kDeathList = 12;
constexpr uint32_t kPlayerSkipFlag = 0x1;
constexpr uint32_t kPlayerActiveFlag = 0x10;
constexpr uint32_t kLocalSourceSkipMask = 0x00100011;

// Calls `visit` with each object of a list in order until it returns false.
template <typename Visit>
void Walk(int list, Visit visit) {
  ListNode* head = &(*g_entity_lists)[size_t(list)];
  for (ListNode* node = head->next.get(); node->owner != 0u; node = node->next.get())
    if (!visit(node->owner.get())) return;
}

void CopyPosition(be<float>* out, const WorldObject* o) {
  out[0].raw = o->x.raw;
  out[1].raw = o->y.raw;
}

// A local source list: qualifying objects go into the buckets until they are full.
template <typename RadiusOf>
void InsertLocalSources(int list, float strength, RadiusOf radius_of) {
  Walk(list, [&](WorldObject* o) {
    if (o->flags & kLocalSourceSkipMask) return true;
    be<float> at[2];
    CopyPosition(at, o);
    return SpatialBuckets::Insert(g_grid_buckets.get(), at, radius_of(o), strength);
  });
}

void InitGridForceJob() {
  for (GridAttractor& a : g_grid_force_job->attractors) {
    a.position[0] = 0.0f;
    a.position[1] = 0.0f;
  }
}

}  // namespace

void BackgroundGrid::BeginFrame() {
  *g_grid_band_counter = 0;
  for (int k = 0; k < 8; ++k)
    (*g_grid_line_levels)[size_t(k)] = (*g_grid_line_level_variables[k])->value * g_grid_brightness->value;
  int32_t written = *g_grid_position_index;
  *g_grid_previous_position_index = written;
  *g_grid_position_index = 1 - written;
  *g_grid_frame_index = (*g_grid_frame_index + 1) % int32_t(kGridBufferSlots);
  CollectForceSources(g_grid_force_job.get());
  // Until the grid exists (a frame before start-up made it) the workers find no buffers and leave the rows alone.
  if (*g_grid_line_vertex_buffers == 0u || *g_background_grid == 0u) {
    *g_grid_line_vertices = 0u;
    *g_grid_point_vertices = 0u;
    return;
  }
  size_t slot = size_t(int32_t(*g_grid_frame_index));
  *g_grid_line_vertices = GraphicsVertexBuffer::Lock((**g_grid_line_vertex_buffers)[slot], 0, 0, 0);
  *g_grid_point_vertices = GraphicsVertexBuffer::Lock((**g_grid_point_vertex_buffers)[slot], 0, 0, 0);
}

void BackgroundGrid::CollectForceSources(GridForceJob* job) {
  job->attractor_count = 0;
  job->player_present = 0;
  job->blast_present = 0;
  Walk(kAttractorList, [&](WorldObject* o) {
    if (job->attractor_count >= kGridAttractorCapacity) return false;
    auto* enemy = reinterpret_cast<EnemyType4*>(o);
    if (enemy->active == 0 || enemy->world_spawned != 0) return true;
    GridAttractor& a = job->attractors[int32_t(job->attractor_count)];
    CopyPosition(a.position, o);
    if (enemy->repel_event != 0) {
      a.cap = kGridAttractorCapAlt;
      a.scale = kGridAttractorScaleAlt;
    } else {
      a.cap = kGridAttractorCap;
      a.scale = (enemy->wobble + 1.0f) * 0.5f;
    }
    job->attractor_count = job->attractor_count + 1;
    return true;
  });
  Walk(kPlayerList, [&](WorldObject* o) {
    uint32_t flags = o->flags;
    if ((flags & kPlayerSkipFlag) != 0 || (flags & kPlayerActiveFlag) == 0) return true;
    job->player_present = 1;
    CopyPosition(job->player_position, o);
    return false;
  });
  Walk(kBlastList, [&](WorldObject* o) {
    job->blast_present = 1;
    CopyPosition(job->blast_position, o);
    return false;
  });
  SpatialBuckets::Clear(g_grid_buckets.get());
  InsertLocalSources(kZoneList, kGridAttractorCap, [](WorldObject* o) { return float(o->radius); });
  InsertLocalSources(kBulletList, kGridBulletStrength,
                     [](WorldObject* o) { return float(reinterpret_cast<Bullet*>(o)->grid_push_radius); });
  InsertLocalSources(kDeathList, kGridDeathStrength, [](WorldObject*) { return kGridDeathRadius; });
  SpatialBuckets::Rebuild(g_grid_buckets.get());
}

void BackgroundGrid::EndFrame() {
  if (*g_grid_line_vertices == 0u) return;
  size_t slot = size_t(int32_t(*g_grid_frame_index));
  GraphicsVertexBuffer::Unlock((**g_grid_point_vertex_buffers)[slot]);
  GraphicsVertexBuffer::Unlock((**g_grid_line_vertex_buffers)[slot]);
}

VOS_GUEST_FUNCTION(BackgroundGrid::BeginFrame);
VOS_GUEST_FUNCTION(BackgroundGrid::CollectForceSources);
VOS_GUEST_FUNCTION(BackgroundGrid::EndFrame);
VOS_GUEST_FUNCTION(InitGridForceJob);
VOS_STATIC_INITIALIZER("11.effects.grid.force_job", InitGridForceJob);

}  // namespace ozu
