// The grid's frame on the main thread: what the workers read (band counter, line levels, position sets, buffers
// and the frame's force sources), gathered before they are released, and the buffers' unlock after them.
#include "effects/background_grid.h"
#include "effects/force_hooks.h"
#include "effects/spatial_buckets.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsVertexBuffer;

namespace {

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

void BackgroundGrid::CollectForceSources(GridForceJob* job) { g_grid_force_hook.Handler()(job); }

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
