#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ozu::test {

// Root reads and writes any file whatever its mode: the thread that holds this gives that power up, so a file's
// mode stops it as it stops any other account (capabilities are held per thread). `for_good` also drops it from
// what the thread may take back, as a check of the real account (`access`) needs; that thread never has it again,
// so only a thread of its own may ask for it.
class NoFileOverride {
 public:
  explicit NoFileOverride(bool for_good = false) {
    ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    constexpr uint32_t kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    lowered[0].effective &= ~kOverride;
    if (for_good) lowered[0].permitted &= ~kOverride;
    restore_ = !for_good;
    ok_ = ok_ && ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoFileOverride() {
    if (ok_ && restore_) ::syscall(SYS_capset, &header_, saved_);
  }
  NoFileOverride(const NoFileOverride&) = delete;
  NoFileOverride& operator=(const NoFileOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
  bool restore_ = true;
};

}  // namespace ozu::test
