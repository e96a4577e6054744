// Calls through a guest object's table of virtual operations: word 0 of the object is its table, slot n the
// guest code address at table + 4n. The object goes first, as `this`.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

inline uint32_t VirtualTarget(uint32_t object, uint32_t slot) {
  uint32_t table = *vos::GuestToHost<vos::be<uint32_t>>(object);
  return *vos::GuestToHost<vos::be<uint32_t>>(table + 4 * slot);
}

template <typename R = void, typename Slot, typename... A>
R CallVirtual(vos::PPCContext& ctx, uint32_t object, Slot slot, A... args) {
  return vos::CallGuest<R>(ctx, VirtualTarget(object, uint32_t(slot)), object, args...);
}

}  // namespace ozu
