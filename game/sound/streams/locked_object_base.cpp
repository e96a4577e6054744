#include "sound/streams/locked_object_base.h"

#include "sound/common/diagnostics.h"
#include "sound/core/sound_memory.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(LockedObjectDefaultRecord, g_locked_object_default_record);
VOS_GUEST_VTABLE(kLockedObjectBaseVTable, &vos::GuestEntry<&LockedObjectBase::DeletingDestructor>);

uint32_t LockedObjectBase::DeletingDestructor(vos::PPCContext& ctx, uint32_t self, uint32_t flags) {
  *vos::GuestToHost<vos::be<uint32_t>>(self) = kLockedObjectBaseVTable.guest();
  // With bit 0 clear the storage stays with the caller.
  if (flags & 1) SoundOperatorDelete(ctx, self);
  // After a delete this is only an address and must not be read through.
  return self;
}

uint32_t LockedObjectBase::TraceDefaultRecord(vos::PPCContext& ctx) {
  SoundTraceF(ctx, "sound definition: no record operation");
  // Callers share this one record, so a write through the address would show up in later answers.
  return g_locked_object_default_record.guest();
}

uint32_t LockedObjectBase::TraceDefault(vos::PPCContext& ctx) {
  SoundTraceF(ctx, "sound definition: no such operation");
  return 0;
}

VOS_GUEST_FUNCTION(LockedObjectBase::DeletingDestructor);
VOS_GUEST_FUNCTION(LockedObjectBase::TraceDefaultRecord);
VOS_GUEST_FUNCTION(LockedObjectBase::TraceDefault);

}  // namespace ozu
