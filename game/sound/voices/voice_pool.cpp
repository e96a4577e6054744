#include "sound/voices/voice_pool.h"

#include <cstring>

#include "sound/core/sound_memory.h"
#include "sound/voices/block_pool.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_voice_pool);

void VoicePool::Construct(vos::PPCContext& ctx, VoicePool* self) {
  self->class_count = 0u;
  std::memset(self->free_lists, 0, sizeof(self->free_lists));
  self->bytes_left = block_pool::kRegionBytes;
  uint32_t region = SoundAlloc(ctx, block_pool::kRegionBytes, 128, 0);
  self->region = region;
  // Without a region nothing can be carved: every allocation reports the pool used up.
  self->next = region;
  if (!region) self->bytes_left = 0u;
  for (auto& size : self->class_size) size = block_pool::kUnusedClass;
}

void VoicePool::CreateInstance(vos::PPCContext& ctx) {
  if (*g_voice_pool) return;
  uint32_t memory = vos::GuestNew(sizeof(VoicePool));
  if (memory) Construct(ctx, vos::GuestToHost<VoicePool>(memory));
  *g_voice_pool = memory;
}

uint32_t VoicePool::AllocBlock(vos::PPCContext& ctx, VoicePool* self, uint32_t size) {
  return block_pool::Alloc(ctx, self, size, "voice pool: the %u-byte region is used up");
}

void VoicePool::FreeBlock(vos::PPCContext& ctx, VoicePool* self, uint32_t block, uint32_t size) {
  block_pool::Free(ctx, self, block, size, kVoicePoolListCapacity, "voice pool: more than %u block sizes",
                   "voice pool: a free list already holds %u blocks");
}

void VoicePool::Release(vos::PPCContext& ctx, VoicePool* self) {
  if (self->region) SoundFree(ctx, self->region, 0);
  self->region = 0u;
}

VOS_GUEST_FUNCTION(VoicePool::AllocBlock);
VOS_GUEST_FUNCTION(VoicePool::FreeBlock);

}  // namespace ozu
