#include "sound/objects/inert_module.h"

#include <optional>

#include "sound/objects/module_codes.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
using S = SoundModuleSlot;

VOS_GUEST_TEXT(kInertModuleName, "InertModule");

SoundModule* InertModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kInertModuleVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}

uint32_t InertModule::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  const uint32_t code = *vos::GuestToHost<vos::be<uint32_t>>(vos::HostToGuest(self) - 4);
  auto word = [&](uint32_t offset) -> uint32_t { return *vos::GuestToHost<vos::be<uint32_t>>(payload + offset); };
  SoundModule::ParseName(self, payload);
  // The loader has measured every record against the file, so the measure cannot fail here; a code outside the
  // table measures nothing and the stream stays put, as the loader itself does with it.
  std::optional<RecordSizes> sizes = MeasureRecord(ModuleCode(code), 0xFFFFFFFFull, word);
  return payload + (sizes ? sizes->payload_bytes : 0);
}

uint32_t InertModule::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return 0; }
uint32_t InertModule::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kInertModuleName.guest(); }
uint32_t InertModule::TypeFlags(vos::PPCContext& ctx, SoundModule* self) { return 0; }

VOS_GUEST_FUNCTION(InertModule::DeletingDestructor);
VOS_GUEST_FUNCTION(InertModule::Parse);
VOS_GUEST_FUNCTION(InertModule::SlotSize);
VOS_GUEST_FUNCTION(InertModule::ClassName);
VOS_GUEST_FUNCTION(InertModule::TypeFlags);

// Every other slot keeps the base class's answer: no instance work, no value, no kind, and placing no state.
vos::GuestVTable kInertModuleVTable("kInertModuleVTable",
                                    ModuleTable({{S::DeletingDestructor, &GuestEntry<&InertModule::DeletingDestructor>},
                                                 {S::Parse, &GuestEntry<&InertModule::Parse>},
                                                 {S::SlotSize, &GuestEntry<&InertModule::SlotSize>},
                                                 {S::ClassName, &GuestEntry<&InertModule::ClassName>},
                                                 {S::TypeFlags, &GuestEntry<&InertModule::TypeFlags>}}));

}  // namespace ozu
