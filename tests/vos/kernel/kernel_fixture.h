// A guest machine with a kernel state, so guest threads can be created; threads are joined through their handles.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "support/wait_for.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/system_library.h"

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

// For WaitFor: `said` ("the sound worker has ended") once every guest thread of `handles` has ended.
inline CannotCome GuestThreadsEnded(std::vector<uint32_t> handles, std::string said) {
  return [handles = std::move(handles), said = std::move(said)] {
    for (uint32_t handle : handles)
      if (vos::kernel::WaitForObjectWrapper(handle, 0, 0) != vos::kernel::kWaitObject0) return std::string();
    return said;
  };
}

}  // namespace ozu::test
