/*
 * Fills the 16-byte header that kernels begin with and supplies the guest class table whose
 * address goes into its first word.
 */
#include "sound/kernels/kernel_frame.h"

#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
VOS_GUEST_VTABLE(g_dsp_kernel_table, &vos::GuestEntry<&DspKernel::Destroy>);
}  // namespace

uint32_t DspKernelClassWord() { return g_dsp_kernel_table.guest(); }

void DspKernel::Construct(DspKernel* self, uint32_t owner, uint16_t channel_count) {
  self->owner = owner;
  self->channel_count = channel_count;
  self->class_word = DspKernelClassWord();
}

// Ignores flags and frees nothing; the kernel's storage is left to its owner.
DspKernel* DspKernel::Destroy(DspKernel* self, uint32_t flags) {
  self->class_word = DspKernelClassWord();
  return self;
}

void DspKernel::WriteHeader(KernelKind kind_code, uint32_t owner_word, uint16_t channels) {
  class_word = DspKernelClassWord();
  kind = kind_code;
  channel_count = channels;
  owner = owner_word;
}

VOS_GUEST_FUNCTION(DspKernel::Construct);
VOS_GUEST_FUNCTION(DspKernel::Destroy);

}  // namespace ozu
