// The module class of the record codes that no module family claims (of the codes a definition builds, only 115):
// the record is read by its code's measured length and the module takes part in nothing: no slot, no state, type
// flags 0, so no pass of the definition lists it and an instance never touches it.
#pragma once

#include <cstdint>

#include "sound/objects/sound_module.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct InertModule {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};

// What ModuleClassFor answers for a code without a class of its own.
extern vos::GuestVTable kInertModuleVTable;

}  // namespace ozu
