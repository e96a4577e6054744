/*
 * Serves the engine's ordinary and physical memory requests, trying the game's hook first and
 * falling back to the guest heap or the physical allocator when the hook word is 0. An ordinary
 * built-in block carries its heap address in front of it, and the matching release reads that
 * back. The hook words are looked up anew on each call, so they must not change while blocks are
 * out.
 */
#include "sound/core/sound_memory.h"

#include "sound/common/diagnostics.h"
#include "sound/common/sound_hooks.h"
#include "vos/memory/physical_memory.h"
#include "vos/kernel/memory_services.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kAnyAddress = 0xFFFFFFFF;

uint32_t CapAlignment(uint32_t alignment) {
  if (alignment > kSoundMaxAlignment) return kSoundMaxAlignment;
  // A zero alignment would divide by zero below; it means "no alignment".
  return alignment ? alignment : 1;
}

// The built-in ordinary branch: room for the header word and the alignment, the heap's address kept below.
uint32_t AllocWithHeader(vos::PPCContext& ctx, uint32_t size, uint32_t a) {
  // With size 100 and a = 16 this asks for 112 + 16 = 128 bytes. If the heap returns 0x1008, the
  // block starts at 0x1010, its header sits at 0x100C, and its 100 bytes end at 0x1074, within the
  // raw block's end at 0x1088.
  uint32_t total = a * ((size + a + 4) / a);
  if (a >= 2) total += a;
  uint32_t raw = vos::GuestNew(total);
  if (!raw) {  // the heap is exhausted: report it rather than write a header into page 0
    SoundCheck(ctx, false);
    return 0;
  }
  uint32_t result = (raw + 4 + a - 1) / a * a;
  *vos::GuestToHost<vos::be<uint32_t>>(result - 4) = raw;
  return result;
}

// Null has to stop here, as its header would lie below address 0. A free hook is handed null as it
// comes.
void FreeWithHeader(uint32_t pointer) {
  if (!pointer) return;
  vos::GuestDelete(*vos::GuestToHost<vos::be<uint32_t>>(pointer - 4));
}

}  // namespace

uint32_t PhysicalProtectionFor(uint32_t size) {
  if (size >= kPhysical16MThreshold) return kPhysicalProtect16M;
  if (size >= kPhysical64KThreshold) return kPhysicalProtect64K;
  return kPhysicalProtectPlain;
}

uint32_t SoundAlloc(vos::PPCContext& ctx, uint32_t size, uint32_t alignment, int32_t physical) {
  uint32_t a = CapAlignment(alignment);
  if (physical) {
    uint32_t hook = g_sound_hooks->physical_alloc;
    uint32_t result = hook ? vos::CallGuest<uint32_t>(ctx, hook, size, a)
                           : vos::gpu::AllocatePhysicalWrapper(size, kAnyAddress, 0, PhysicalProtectionFor(size));
    // Covers the hook and the built-in branch alike, whereas a 0 from the ordinary hook is passed
    // on unreported.
    SoundCheck(ctx, result != 0);
    return result;
  }
  if (uint32_t hook = g_sound_hooks->alloc) return vos::CallGuest<uint32_t>(ctx, hook, size, a);
  return AllocWithHeader(ctx, size, a);
}

void SoundFree(vos::PPCContext& ctx, uint32_t pointer, int32_t physical) {
  if (physical) {
    if (uint32_t hook = g_sound_hooks->physical_free)
      vos::CallGuest(ctx, hook, pointer);
    else
      vos::kernel::FreePhysicalWrapper(pointer);
    return;
  }
  if (uint32_t hook = g_sound_hooks->free) {
    vos::CallGuest(ctx, hook, pointer);
    return;
  }
  FreeWithHeader(pointer);
}

uint32_t SoundEngineAlloc(vos::PPCContext& ctx, uint32_t size) {
  if (uint32_t hook = g_sound_hooks->alloc) return vos::CallGuest<uint32_t>(ctx, hook, size, 1u);
  return AllocWithHeader(ctx, size, 1);
}

void SoundEngineFree(vos::PPCContext& ctx, uint32_t pointer) {
  if (uint32_t hook = g_sound_hooks->free) {
    vos::CallGuest(ctx, hook, pointer);
    return;
  }
  FreeWithHeader(pointer);
}

uint32_t SoundOperatorNew(vos::PPCContext& ctx, uint32_t size) { return SoundAlloc(ctx, size, 1, 0); }
void SoundOperatorDelete(vos::PPCContext& ctx, uint32_t pointer) { SoundFree(ctx, pointer, 0); }

VOS_GUEST_FUNCTION(SoundAlloc);
VOS_GUEST_FUNCTION(SoundFree);
VOS_GUEST_FUNCTION(SoundEngineAlloc);
VOS_GUEST_FUNCTION(SoundEngineFree);
VOS_GUEST_FUNCTION(SoundOperatorNew);
VOS_GUEST_FUNCTION(SoundOperatorDelete);

}  // namespace ozu
