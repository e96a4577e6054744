// A sound definition for the DSP module tests: value sources the test sets, then modules built from authored
// records by their registered classes (parse, slot and kernel placement), one instance whose kernel memory is the
// kernel fixture's arena, and the module slots called as the definition's passes call them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tests/game/sound/kernels/controllers/controller_fixture.h"
#include "tests/game/sound/kernels/kernel_fixture.h"
#include "sound/modules/param_module.h"

namespace ozu::test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ModuleTest : public SoundKernelTest {
 protected:
  void SetUp() override;
  // Forgets the built definition (the arena keeps its kernels), for a fresh Build.
  void Reset();

  // A linked child answering `value` to every query; its index is the number of children so far.
  int32_t AddSource(float value);
  void SetSource(int32_t child, float value);
  uint32_t Reads(int32_t child) const;

  // Builds the modules of `records` behind the sources and makes one instance (every module set up).
  void Build(const RecordWriter& records, bool kernel_memory = true);
  ParamModule* Module(uint32_t index = 0) const;
  uint32_t Child(uint32_t index) const { return children_.at(index); }
  // The module's input slots in the instance.
  be<float>* Slots(uint32_t index = 0) const;
  template <typename K>
  K* Kernel(uint32_t index = 0, uint32_t which = 0) const {
    auto* words = reinterpret_cast<const be<uint32_t>*>(Module(index)) + 5;
    return vos::GuestToHost<K>(kernel_memory_ + uint32_t(words[which]));
  }
  // The periodic pass (every module's Process) and the release.
  void Update();
  void Release();
  template <typename R = uint32_t, typename... A>
  R Call(uint32_t index, SoundModuleSlot slot, A... args) {
    return CallVirtual<R>(ctx, vos::HostToGuest(Module(index)), slot, args...);
  }
  // Failed assertions (reports without text) since the last call.
  uint32_t TakeAssertions();

  uint32_t definition_ = 0;
  uint32_t instance_ = 0;
  uint32_t kernel_memory_ = 0;
  uint32_t records_ = 0;

 private:
  std::vector<uint32_t> children_;
  std::vector<uint32_t> modules_;
};

}  // namespace ozu::test
