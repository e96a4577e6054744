// The base class under every definition (LockedObject): its deleting destructor and the two defaults that stand
// for operations a derived class does not provide. Both defaults report once and give a fixed answer.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct LockedObjectBase {
  // Restores the base table; bit 0 of `flags` gives the memory back to the engine.
  static uint32_t DeletingDestructor(vos::PPCContext& ctx, uint32_t self, uint32_t flags);
  // Reports and returns the address of the constant default record.
  static uint32_t TraceDefaultRecord(vos::PPCContext& ctx);
  // Reports and returns 0.
  static uint32_t TraceDefault(vos::PPCContext& ctx);
};

// What TraceDefaultRecord hands out: an all-zero record.
struct LockedObjectDefaultRecord {
  vos::be<uint32_t> words[8];
};

extern vos::GuestGlobal<LockedObjectDefaultRecord> g_locked_object_default_record;
extern vos::GuestVTable kLockedObjectBaseVTable;

}  // namespace ozu
