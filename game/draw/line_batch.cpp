#include "draw/line_batch.h"

#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "vos/gpu/graphics_device.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;
using vos::gpu::GraphicsVertexBuffer;

VOS_GUEST_GLOBAL(LineBatch, g_line_batch_0);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_1);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_2);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_3);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_4);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_5);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_6);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_7);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_8);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_9);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_10);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_11);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_12);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_13);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_14);
VOS_GUEST_GLOBAL(LineBatch, g_line_batch_15);
vos::GuestGlobal<LineBatch>* const g_line_batches[kLineBatchCount] = {
    &g_line_batch_0,  &g_line_batch_1,  &g_line_batch_2,  &g_line_batch_3, &g_line_batch_4,  &g_line_batch_5,
    &g_line_batch_6,  &g_line_batch_7,  &g_line_batch_8,  &g_line_batch_9, &g_line_batch_10, &g_line_batch_11,
    &g_line_batch_12, &g_line_batch_13, &g_line_batch_14, &g_line_batch_15};

namespace {

constexpr uint32_t kQuadList = vos::gpu::kPrimitiveQuadList;

// Where refused room goes: as large as one pooled buffer, written by the emitters and never drawn. Refusing this
// way keeps every caller's write inside guest memory that nothing else uses, with no test in the emitters.
struct DiscardArea {
  uint8_t bytes[kPooledVertexBufferBytes];
};
VOS_GUEST_GLOBAL(DiscardArea, g_line_batch_discard);

// Buffers taken by all batches since frame begin. The pool is a ring of 256: a 257th take in one frame would
// hand out a buffer still recorded for drawing and overwrite what it holds.
uint32_t g_buffers_taken = 0;
bool g_refusal_logged = false;

int BatchNumber(const LineBatch* batch) {
  for (int k = 0; k < kLineBatchCount; ++k)
    if (g_line_batches[k]->get() == batch) return k;
  return -1;
}

// The refused request gets the discard area; the first refusal of a frame is logged.
[[gnu::noinline, gnu::cold]] uint32_t Refuse(const LineBatch* batch, int32_t n, const char* why) {
  if (!g_refusal_logged) {
    g_refusal_logged = true;
    vos::logging::Core()->warn("Line batch {}: {} vertices dropped ({}); further drops this frame are not logged",
                                  BatchNumber(batch), n, why);
  }
  return g_line_batch_discard.guest();
}

bool HasOpenBuffer(const LineBatch* batch) {
  int32_t count = batch->entry_count;
  return count > 0 && count <= kLineBatchEntries && batch->write_base != 0u;
}

// Why a further buffer cannot be appended now, or null.
const char* OpenRefusal(const LineBatch* batch) {
  int32_t count = batch->entry_count;
  if (count < 0 || count >= kLineBatchEntries) return "all 256 entries of the batch are used";
  if (g_buffers_taken >= kVertexBufferPoolSize) return "all 256 pooled buffers were taken this frame";
  return nullptr;
}

// Appends the next pooled buffer and locks it; why it cannot, or null. The caller logs: it knows what is dropped.
const char* OpenBuffer(LineBatch* batch) {
  if (const char* why = OpenRefusal(batch)) return why;
  uint32_t buffer = NextPooledVertexBuffer();
  uint32_t data = buffer ? GraphicsVertexBuffer::Lock(buffer, 0, 0, 0) : 0u;
  if (!data) return "the pooled buffer cannot be locked";
  ++g_buffers_taken;
  int32_t count = batch->entry_count;
  batch->entries[count].vertex_count = 0;
  batch->entries[count].vertex_buffer = buffer;
  batch->entry_count = count + 1;
  batch->write_base = data;
  batch->used = 0;
  return nullptr;
}

void CloseBuffer(LineBatch* batch) {
  if (!HasOpenBuffer(batch)) return;
  LineBatchEntry& last = batch->entries[batch->entry_count - 1];
  last.vertex_count = batch->used.get();
  GraphicsVertexBuffer::Unlock(last.vertex_buffer);
}

void DrawBuffer(uint32_t buffer, int32_t count, uint32_t stride) {
  uint32_t device = GraphicsDeviceHandle();
  GraphicsDevice::SetStreamSource(device, 0, buffer, 0, stride, 1);
  GraphicsDevice::DrawVertices(device, kQuadList, 0, uint32_t(count));
}

void FlushBatch(LineBatch* batch, uint32_t stride) {
  if (!HasOpenBuffer(batch) && OpenBuffer(batch)) return;  // nothing written, nothing dropped
  CloseBuffer(batch);
  const LineBatchEntry& last = batch->entries[batch->entry_count - 1];
  if (last.vertex_count > 0) DrawBuffer(last.vertex_buffer, last.vertex_count, stride);
}

// The buffer switch: a request that does not fit the open buffer (or finds none open) starts a fresh one. The
// full buffer is recorded, or drawn at once in an immediate batch. Requests are never split over two buffers.
[[gnu::noinline]] uint32_t SwitchBuffer(LineBatch* batch, int32_t n, int32_t capacity, uint32_t stride,
                                        bool immediate) {
  if (n < 1 || n > capacity) return Refuse(batch, n, "the request does not fit one buffer");
  if (HasOpenBuffer(batch)) {
    if (const char* why = OpenRefusal(batch)) return Refuse(batch, n, why);
    if (immediate)
      FlushBatch(batch, stride);
    else
      CloseBuffer(batch);
  }
  if (const char* why = OpenBuffer(batch)) return Refuse(batch, n, why);
  batch->used = n;
  return batch->write_base;
}

template <int32_t Capacity, uint32_t Stride, bool Immediate>
inline uint32_t AllocIn(LineBatch* batch, int32_t n) {
  int32_t used = batch->used;
  uint32_t base = batch->write_base;
  if (used + n > Capacity || n < 1 || base == 0u || batch->entry_count <= 0) [[unlikely]]
    return SwitchBuffer(batch, n, Capacity, Stride, Immediate);
  batch->used = used + n;
  return base + uint32_t(used) * Stride;
}

void DrawEntries(const LineBatch* batch, uint32_t stride) {
  int32_t count = batch->entry_count;
  if (count > kLineBatchEntries) count = kLineBatchEntries;
  for (int32_t i = 0; i < count; ++i) {
    const LineBatchEntry& entry = batch->entries[i];
    if (entry.vertex_count > 0) DrawBuffer(entry.vertex_buffer, entry.vertex_count, stride);
  }
}

}  // namespace

// A refusal here drops nothing yet: the first request after it is refused and logged with its size.
void LineBatch::BeginImmediate(LineBatch* batch) { OpenBuffer(batch); }

uint32_t LineBatch::Alloc(LineBatch* batch, int32_t n) {
  return AllocIn<kLineBatchCapacity, kGlowVertexStride, false>(batch, n);
}

uint32_t LineBatch::AllocImmediate(LineBatch* batch, int32_t n) {
  return AllocIn<kLineBatchCapacity, kGlowVertexStride, true>(batch, n);
}

void LineBatch::Close(LineBatch* batch) { CloseBuffer(batch); }
void LineBatch::Flush(LineBatch* batch) { FlushBatch(batch, kGlowVertexStride); }
void LineBatch::Draw(LineBatch* batch) { DrawEntries(batch, kGlowVertexStride); }

uint32_t SpriteBatch::Alloc(LineBatch* batch, int32_t n) {
  return AllocIn<kSpriteBatchCapacity, kSpriteVertexStride, false>(batch, n);
}

uint32_t SpriteBatch::AllocImmediate(LineBatch* batch, int32_t n) {
  return AllocIn<kSpriteBatchCapacity, kSpriteVertexStride, true>(batch, n);
}

void SpriteBatch::Flush(LineBatch* batch) { FlushBatch(batch, kSpriteVertexStride); }
void SpriteBatch::Draw(LineBatch* batch) { DrawEntries(batch, kSpriteVertexStride); }

void EmptyLineBatches() {
  for (vos::GuestGlobal<LineBatch>* batch : g_line_batches) {
    (*batch)->entry_count = 0;
    (*batch)->write_base = 0u;
    (*batch)->used = 0;
  }
  g_buffers_taken = 0;
  g_refusal_logged = false;
}

VOS_GUEST_FUNCTION(LineBatch::BeginImmediate);
VOS_GUEST_FUNCTION(LineBatch::Alloc);
VOS_GUEST_FUNCTION(LineBatch::AllocImmediate);
VOS_GUEST_FUNCTION(LineBatch::Close);
VOS_GUEST_FUNCTION(LineBatch::Flush);
VOS_GUEST_FUNCTION(LineBatch::Draw);
VOS_GUEST_FUNCTION(SpriteBatch::Alloc);
VOS_GUEST_FUNCTION(SpriteBatch::AllocImmediate);
VOS_GUEST_FUNCTION(SpriteBatch::Flush);
VOS_GUEST_FUNCTION(SpriteBatch::Draw);
VOS_GUEST_FUNCTION(EmptyLineBatches);

}  // namespace ozu
