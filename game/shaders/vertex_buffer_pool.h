// The ring of 256 vertex buffers of 128 KiB that every per-frame geometry is written into.
#pragma once

#include <array>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

constexpr uint32_t kVertexBufferPoolSize = 256;
constexpr uint32_t kPooledVertexBufferBytes = 0x20000;

using VertexBufferPoolTable = std::array<vos::be<uint32_t>, kVertexBufferPoolSize>;
extern vos::GuestGlobal<VertexBufferPoolTable> g_vertex_buffer_pool;
extern vos::GuestGlobal<vos::be<uint32_t>> g_vertex_buffer_pool_next;

// Creates the 256 buffers, once, at start-up. A buffer that cannot be created stops the program with a message:
// a 0 entry would later be locked and written through.
void CreateVertexBufferPool();
// The next buffer of the ring (the one handed out 256 takes earlier).
uint32_t NextPooledVertexBuffer();

}  // namespace ozu
