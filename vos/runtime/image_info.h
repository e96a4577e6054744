// What the program tells the runtime about the title image.
#pragma once

#include <cstdint>

#include "vos/ppc/function_registry.h"

namespace vos::kernel {
class KernelState;
}

namespace vos {

struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  // {guest address, host function} ascending, ended by {0, 0}.
  const PPCFuncMapping* func_mappings;
  // When 1, the launcher initialises the guest C runtime heap right after loading.
  uint8_t init_guest_heap;
  // Called right after Runtime::Setup when set.
  void (*image_hook)(kernel::KernelState* kernel_state);
  uint64_t reserved;
};

}  // namespace vos
