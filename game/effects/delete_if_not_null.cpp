/*
 * Calls the first function in a guest object's table with the object and one argument, or returns
 * for address 0.
 */
#include "effects/delete_if_not_null.h"

#include "vos/ppc/guest_call.h"

namespace ozu {

void DeleteIfNotNull(vos::PPCContext& ctx, uint32_t object, uint32_t argument) {
  if (object == 0) return;
  uint32_t table = vos::LoadBE<uint32_t>(vos::GuestToHost(object));
  vos::CallGuest(ctx, vos::LoadBE<uint32_t>(vos::GuestToHost(table)), object, argument);
}

VOS_GUEST_FUNCTION(DeleteIfNotNull);

}  // namespace ozu
