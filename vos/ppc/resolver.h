#pragma once

#include <cstdint>
#include <functional>

#include "vos/ppc/ppc_context.h"

namespace vos {
// Lets a runtime (or a test) answer indirect targets before the registry is asked; null clears it.
void SetIndirectResolver(std::function<PPCFunc*(uint32_t)> resolver);
}  // namespace vos
