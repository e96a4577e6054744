// The game's formatted debug messages: to the console's debug output, never shown to the player.
#pragma once

#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace ozu {

// Longest message; a longer one is cut to this many characters.
constexpr uint32_t kDebugPrintBufferSize = 512;

// DebugPrintf(format, ...): the variadic arguments follow the format in the registers and on the stack.
void DebugPrintf(vos::PPCContext& ctx, const char* format);

}  // namespace ozu
