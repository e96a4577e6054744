// setjmp/longjmp of the guest C runtime (the image decoders' error recovery): a per-thread map from guest
// jump-buffer address to the host jump buffer of the setjmp site.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "vos/ppc/ppc_context.h"

namespace vos {

struct GuestJumpTarget {
  std::jmp_buf buffer;
  PPCContext saved;
  int32_t value;
};

void RegisterGuestJumpBuffer(uint32_t guest_buffer, GuestJumpTarget* target);
void ForgetGuestJumpBuffer(uint32_t guest_buffer);
GuestJumpTarget* FindGuestJumpBuffer(uint32_t guest_buffer);
// Jumps back to the setjmp site of guest_buffer on this thread with r3 = value; aborts when there is none.
[[noreturn]] void GuestLongjmp(PPCContext& ctx, uint32_t guest_buffer, int32_t value);

}  // namespace vos

// At the setjmp site: `GuestJumpTarget jt; if (VOS_GUEST_SETJMP(ctx, buf, jt)) { ...came back by longjmp... }`.
// The context is restored and r3 holds the longjmp value; on the first pass r3 = 0.
#define VOS_GUEST_SETJMP(ctx, guest_buffer, target)                                           \
  ((target).saved = (ctx), ::vos::RegisterGuestJumpBuffer((guest_buffer), &(target)),          \
   setjmp((target).buffer) == 0 ? ((ctx).r3.u64 = 0, false)                                    \
                                : (((ctx) = (target).saved), (ctx).r3.s64 = (target).value, true))
