/*
 * Passes a non-zero physical address on to the gpu release and registers the call for the title.
 */
#include "vos/kernel/memory_services.h"

#include "vos/memory/physical_memory.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {

void FreePhysicalWrapper(uint32_t address) {
  if (address) gpu::FreePhysical(address);
}

VOS_LIBRARY_FUNCTION("FreePhysicalWrapper", FreePhysicalWrapper);

}  // namespace vos::kernel
