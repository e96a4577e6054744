// A guest machine with a kernel state, so guest threads can be created; threads are joined through their handles.
#pragma once

#include <filesystem>
#include <memory>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"

namespace ozu::test {

class KernelTest : public GuestTest {
 protected:
  KernelTest() {
    kernel_ = std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), FreshScratchFolder("user"));
    // The machine's own stack sits at the start of the stack region: new threads go above it.
    kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
  }
  ~KernelTest() override { vos::kernel::SetActiveKernelState(nullptr); }

  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

}  // namespace ozu::test
