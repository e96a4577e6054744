// The system library's release of a physical block (the allocation is AllocatePhysicalWrapper in vos/gpu).
#pragma once

#include <cstdint>

namespace vos::kernel {

// Gives back a block of AllocatePhysicalWrapper; 0 is ignored.
void FreePhysicalWrapper(uint32_t address);

}  // namespace vos::kernel
