/*
 * Fills a table with vertex buffers once and then hands them out in a circle.
 * CreateVertexBufferPool has to run before NextPooledVertexBuffer, which returns the table entry
 * without testing it.
 */
#include "shaders/vertex_buffer_pool.h"

#include <cstdlib>

#include "shaders/gpu_resources.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(VertexBufferPoolTable, g_vertex_buffer_pool);
VOS_GUEST_GLOBAL(vos::be<uint32_t>, g_vertex_buffer_pool_next);

void CreateVertexBufferPool() {
  for (uint32_t k = 0; k < kVertexBufferPoolSize; ++k) {
    uint32_t buffer = CreateVertexBuffer(kPooledVertexBufferBytes);
    (*g_vertex_buffer_pool)[k] = buffer;
    if (!buffer) {
      vos::logging::Core()->critical(
          "Vertex buffer pool: buffer {} of {} bytes cannot be created ({} bytes of GPU memory in use)", k,
          kPooledVertexBufferBytes, vos::gpu::PhysicalBytesInUse());
      // abort() runs no normal exit cleanup, so the log is flushed first or the message above
      // could be lost.
      vos::logging::FlushLogging();
      std::abort();
    }
    // Play writes each buffer in turn: its pages are backed now, not by the first frames that fill them.
    const auto* header = vos::GuestToHost<vos::gpu::GraphicsVertexBuffer>(buffer);
    vos::gpu::BackPhysicalPages(header->base_address, kPooledVertexBufferBytes);
  }
}

uint32_t NextPooledVertexBuffer() {
  // The mask wraps the index from 255 to 0. It fits the table only while kVertexBufferPoolSize is
  // 256.
  uint32_t i = *g_vertex_buffer_pool_next;
  *g_vertex_buffer_pool_next = (i + 1) & 0xFF;
  return (*g_vertex_buffer_pool)[i];
}

VOS_GUEST_FUNCTION(CreateVertexBufferPool);
VOS_GUEST_FUNCTION(NextPooledVertexBuffer);

}  // namespace ozu
