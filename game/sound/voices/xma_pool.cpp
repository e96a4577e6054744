#include "sound/voices/xma_pool.h"

#include <cstring>

#include "sound/api/counter_snapshot.h"
#include "sound/common/diagnostics.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/engine_globals.h"
#include "sound/voices/block_pool.h"
#include "vos/audio/xma_decoder.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_voice_pool);
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_output_slots);
VOS_GUEST_GLOBAL(be<uint32_t>, g_xma_release_count);

namespace {

XmaVoicePool* Pool() { return *g_xma_voice_pool ? vos::GuestToHost<XmaVoicePool>(*g_xma_voice_pool) : nullptr; }

struct PoolLock {
  PoolLock() { vos::kernel::RtlEnterCriticalSection(g_xma_pool_lock.get()); }
  ~PoolLock() { vos::kernel::RtlLeaveCriticalSection(g_xma_pool_lock.get()); }
};

// Gives a set and its block back at once.
void ReleaseNow(vos::PPCContext& ctx, uint32_t contexts, uint32_t block, uint32_t block_size) {
  if (contexts) {
    if (vos::audio::XmaReleaseVoiceContexts(contexts) != 0)
      SoundTraceF(ctx, "XMA pool: context set 0x%08x did not release", contexts);
  } else {
    SoundFatalF(ctx, "XMA pool: a release entry without a context set");
  }
  if (block) {
    if (XmaVoicePool* pool = Pool()) XmaVoicePool::Free(ctx, pool, block, block_size);
  } else {
    SoundFatalF(ctx, "XMA pool: a release entry without a block");
  }
  *g_xma_live_context_sets = uint32_t(*g_xma_live_context_sets) - 1;
}

}  // namespace

void XmaVoicePool::CreateVoicePool(vos::PPCContext& ctx) {
  if (*g_xma_voice_pool) return;
  uint32_t memory = vos::GuestNew(sizeof(XmaVoicePool));
  if (!memory) {
    SoundLossF(ctx, "XMA pool: no memory for the pool: the compressed sounds stay silent");
    return;
  }
  Construct(ctx, vos::GuestToHost<XmaVoicePool>(memory));
  *g_xma_voice_pool = memory;
}

void XmaVoicePool::Construct(vos::PPCContext& ctx, XmaVoicePool* self) {
  self->class_count = 0u;
  std::memset(self->free_lists, 0, sizeof(self->free_lists));
  self->bytes_left = block_pool::kRegionBytes;
  uint32_t region = SoundAlloc(ctx, block_pool::kRegionBytes, 0, 1);
  self->region = region;
  self->next = region;
  if (region % 128) block_pool::DebugBreak(ctx);
  // Without a region every allocation reports the pool used up.
  if (!region) self->bytes_left = 0u;
  for (auto& size : self->class_size) size = block_pool::kUnusedClass;
}

uint32_t XmaVoicePool::Alloc(vos::PPCContext& ctx, XmaVoicePool* self, uint32_t size) {
  return block_pool::Alloc(ctx, self, size, "XMA pool: the %u-byte region is used up");
}

void XmaVoicePool::Free(vos::PPCContext& ctx, XmaVoicePool* self, uint32_t block, uint32_t size) {
  block_pool::Free(ctx, self, block, size, kXmaPoolListCapacity, "XMA pool: more than %u block sizes",
                   "XMA pool: a free list already holds %u blocks");
}

void XmaVoicePool::Destruct(vos::PPCContext& ctx, XmaVoicePool* self) {
  if (self->region) SoundFree(ctx, self->region, 1);
  self->region = 0u;
}

void XmaVoicePool::QueueRelease(vos::PPCContext& ctx, uint32_t contexts, uint32_t block, uint32_t block_size) {
  PoolLock lock;
  if (!contexts || !block) {
    SoundFatalF(ctx, "XMA pool: queued a release without context set or block");
    return;
  }
  uint32_t count = *g_xma_release_count;
  uint32_t entries = *g_xma_context_table;
  // A full (or missing) queue would be written past its end: the set goes back at once instead.
  if (!entries || count >= uint32_t(*g_xma_context_count)) {
    SoundWarningF(ctx, "XMA pool: release queue full (%u); releasing at once", count);
    ReleaseNow(ctx, contexts, block, block_size);
    return;
  }
  XmaReleaseEntry* e = vos::GuestToHost<XmaReleaseEntry>(entries) + count;
  e->contexts = contexts;
  e->block = block;
  e->block_size = block_size;
  *g_xma_release_count = count + 1;
}

void XmaVoicePool::DrainReleaseQueue(vos::PPCContext& ctx) {
  PoolLock lock;
  uint32_t entries = *g_xma_context_table;
  uint32_t count = *g_xma_release_count;
  if (!entries) return;
  for (uint32_t i = 0; i < count; ++i) {
    XmaReleaseEntry* e = vos::GuestToHost<XmaReleaseEntry>(entries) + i;
    ReleaseNow(ctx, e->contexts, e->block, e->block_size);
    e->contexts = 0u;
    e->block = 0u;
    e->block_size = 0u;
  }
  *g_xma_release_count = 0u;
}

XmaOutputSlots* XmaOutputSlots::Get(vos::PPCContext& ctx) {
  uint32_t table = __atomic_load_n(reinterpret_cast<uint32_t*>(g_xma_output_slots.get()), __ATOMIC_ACQUIRE);
  if (!table) {
    vos::kernel::RtlEnterCriticalSection(g_xma_output_slots_lock.get());
    table = *g_xma_output_slots;
    if (!table) {
      table = vos::GuestNew(sizeof(XmaOutputSlots));
      if (table) Construct(ctx, vos::GuestToHost<XmaOutputSlots>(table));
      be<uint32_t> published{table};
      __atomic_store_n(reinterpret_cast<uint32_t*>(g_xma_output_slots.get()),
                       *reinterpret_cast<uint32_t*>(&published), __ATOMIC_RELEASE);
    }
    vos::kernel::RtlLeaveCriticalSection(g_xma_output_slots_lock.get());
  } else {
    table = *g_xma_output_slots;
  }
  return table ? vos::GuestToHost<XmaOutputSlots>(table) : nullptr;
}

void XmaOutputSlots::Construct(vos::PPCContext& ctx, XmaOutputSlots* self) {
  uint32_t buffer = SoundAlloc(ctx, kXmaOutputSlotCount * kXmaOutputSlotBytes, 128, 0);
  self->buffer = buffer;
  if (buffer) std::memset(vos::GuestToHost(buffer), 0, kXmaOutputSlotCount * kXmaOutputSlotBytes);
  // Without a buffer no slot can be handed out.
  std::memset(self->in_use, buffer ? 0 : 1, sizeof(self->in_use));
}

void XmaOutputSlots::Destruct(vos::PPCContext& ctx, XmaOutputSlots* self) {
  if (self->buffer) SoundFree(ctx, self->buffer, 0);
  self->buffer = 0u;
}

int32_t XmaOutputSlots::Acquire(XmaOutputSlots* self, be<uint32_t>* address_out) {
  for (uint32_t i = 0; i < kXmaOutputSlotCount; ++i) {
    if (self->in_use[i]) continue;
    self->in_use[i] = 1;
    *address_out = uint32_t(self->buffer) + i * kXmaOutputSlotBytes;
    return int32_t(i);
  }
  return -1;
}

void XmaOutputSlots::Release(vos::PPCContext& ctx, XmaOutputSlots* self, uint32_t index) {
  SoundAssert(ctx, index < kXmaOutputSlotCount ? 1 : 0, 0);
  if (index < kXmaOutputSlotCount) self->in_use[index] = 0;
}

}  // namespace ozu
