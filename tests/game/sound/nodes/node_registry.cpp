// The sound system object the node tests hand their definitions as sample registry (kept apart from the kernel
// fixture's headers, which name another HandleSlot).
#include "sound/core/sound_system.h"
#include "vos/memory/guest_memory.h"

namespace ozu::test {

uint32_t MakeSampleRegistry(vos::PPCContext& ctx, uint32_t search_path) {
  SoundSystemObject* system = SoundSystemObject::Create(ctx);
  SoundSystemObject::AddSearchPath(ctx, system, search_path);
  return vos::HostToGuest(system);
}

}  // namespace ozu::test
