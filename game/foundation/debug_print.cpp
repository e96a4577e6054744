#include "foundation/debug_print.h"

#include "vos/crt/printf.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_TEXT(kDebugLineEnd, "\n");

void DebugPrintf(vos::PPCContext& ctx, const char* format) {
  // A host buffer: the variadic arguments are read relative to the caller's stack pointer, which must not move.
  char buffer[kDebugPrintBufferSize];
  vos::crt::RegisterArgs args(ctx, 1);
  vos::crt::FormatToBuffer(buffer, kDebugPrintBufferSize, format, args);
  buffer[kDebugPrintBufferSize - 1] = 0;
  vos::kernel::OutputDebugStringWrapper(buffer);
  vos::kernel::OutputDebugStringWrapper(kDebugLineEnd.host());
  // The log hook of this build is the shared empty routine: nothing more to do.
}

VOS_GUEST_FUNCTION(DebugPrintf);

}  // namespace ozu
