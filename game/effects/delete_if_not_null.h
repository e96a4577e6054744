// Hands an argument to an optional object: the object's first virtual operation receives (object, argument).
// The entity death calls it with the class record's death handler and the death point.
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace ozu {

// object: a guest object whose first word is its table, or 0 (then nothing happens).
void DeleteIfNotNull(vos::PPCContext& ctx, uint32_t object, uint32_t argument);

}  // namespace ozu
