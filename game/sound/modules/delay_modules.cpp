// The time modules: the resampler's target position, the block feedback delay and the swept short delay.
#include "sound/kernels/delay_kernels.h"
#include "sound/modules/param_module.h"

namespace ozu {

namespace {

// KernelAddress gives 0 for an instance without kernel memory and there is no test for that here,
// so the Process functions must run on an instance that has its kernel.
template <typename T>
T* KernelOf(uint32_t instance, uint32_t offset) {
  return vos::GuestToHost<T>(ParamModule::KernelAddress(instance, offset));
}

struct Resampler {
  static constexpr uint32_t kParamBytes = 16, kKernelBytes = 48, kSlotCount = 1;
  static constexpr KernelKind kKernel = KernelKind::kResampler;

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    if (uint32_t kernel = ParamModule::KernelAddress(instance, self->kernel_offset))
      ResamplerKernel::Init(vos::GuestToHost<ResamplerKernel>(kernel), self->object_id, 1, kResamplerHistoryBlocks);
    // The kernel's target starts at 0 too, so a first position of 0 has nothing to write.
    ParamModule::Slots(self, instance)[0] = 0.0f;
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    ModuleInputs in(ctx, self, instance);
    if (!in.Take(0, 0)) return;
    auto* k = KernelOf<ResamplerKernel>(instance, self->kernel_offset);
    // The position is in seconds and becomes samples: 0.5 x 48000 = 24000. NaN counts as 0.
    uint32_t count = BlockCount(kResamplerScale * in[0]);
    // The limit is the whole history in samples. With 96 blocks of 256 samples it is 24576, so a
    // position of 0.6 s (28800 samples) is held at 24576.
    uint32_t limit = uint32_t(k->ring_blocks) * kBlockSamples;
    k->target_count = count < limit ? count : limit;
  }
};

template <uint32_t N>
struct BlockDelay {
  static constexpr uint32_t kParamBytes = 56, kKernelBytes = 48, kSlotCount = 4;
  static constexpr KernelKind kKernel = KernelKind::kBlockDelay;
  static constexpr uint32_t kFirstInput = 8;  // behind the maximum delay

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    if (uint32_t kernel = ParamModule::KernelAddress(instance, self->kernel_offset)) {
      // The maximum delay is a plain float in the block, not an input with a source. It is read
      // once, here, and sizes the ring for the kernel's lifetime.
      float m = *vos::GuestToHost<be<float>>(ParamModule::ParameterBlock(self) + 4);
      // The negated test turns NaN as well as negative values into 0.
      if (!(m >= 0.0f)) m = 0.0f;
      // Seconds become samples, then blocks, and BlockCount drops the fraction: 0.5 s is 24000
      // samples, 93.75 blocks, so 93.
      float t = kDelayBlockScale * m;
      float u = kDelayBlockFactor * t;
      BlockDelayKernel::Init(vos::GuestToHost<BlockDelayKernel>(kernel), self->object_id, N, BlockCount(u));
    }
    // Each slot starts at the input value that gives the kernel's starting field (no delay, no feedback, both
    // levels 1.0), so a first input equal to it rightly writes nothing and any other is written.
    be<float>* slots = ParamModule::Slots(self, instance);
    slots[0] = 0.0f;
    slots[1] = 0.0f;
    slots[2] = 1.0f;
    slots[3] = 1.0f;
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<BlockDelayKernel>(instance, self->kernel_offset);
    // The inputs start at byte 8 here because the maximum delay sits in front of them.
    ModuleInputs in(ctx, self, instance, kFirstInput);
    if (in.Take(0, 0)) {
      // The product is 187.5 blocks a second, so 0.1 s gives 18.75 and a delay of 18 blocks.
      float scale = kDelayBlockScale * kDelayBlockFactor;
      uint32_t n = BlockCount(scale * in[0]);
      // The delay stays at least one block shorter than the ring. A clearly negative input lands
      // here too: -0.1 s truncates to -18, which is a huge unsigned count and is cut to the
      // longest delay.
      uint32_t longest = uint32_t(k->ring_length) - 1u;
      k->delay = n < longest ? n : longest;
    }
    if (in.Take(1, 1)) {
      // Feedback is held to [-1, 1]. kParamUnset serves only as the number -1 here, and NaN fails
      // the test and becomes -1. An input of 1.5 gives 1 - 1.5 < 0 and is set to 1.
      float g = in[1] - kParamUnset >= 0.0f ? in[1] : kParamUnset;
      if (1.0f - g < 0.0f) g = 1.0f;
      k->feed = g;
    }
    // Both levels have a floor of 0, which NaN also takes, but no upper bound.
    if (in.Take(2, 2)) k->wet = in[2] >= 0.0f ? in[2] : 0.0f;
    if (in.Take(3, 3)) k->dry = in[3] >= 0.0f ? in[3] : 0.0f;
  }
};

struct ModulatedDelay {
  static constexpr uint32_t kParamBytes = 76, kKernelBytes = 1584, kSlotCount = 6;
  static constexpr KernelKind kKernel = KernelKind::kModulatedDelay;
  static_assert(sizeof(ModulatedDelayKernel) <= kKernelBytes);

  static void CreateKernel(vos::PPCContext&, ParamModule* self, uint32_t instance) {
    if (uint32_t kernel = ParamModule::KernelAddress(instance, self->kernel_offset))
      ModulatedDelayKernel::Init(vos::GuestToHost<ModulatedDelayKernel>(kernel), self->object_id, 1);
    // The kernel's own starting values: only data that differs from them is written.
    const float start[kSlotCount] = {1.0f, kParamUnset, 0.0f, kModDelayDefaultRate, 0.5f, 0.0f};
    be<float>* slots = ParamModule::Slots(self, instance);
    for (uint32_t i = 0; i < kSlotCount; ++i) slots[i] = start[i];
  }
  static void Process(vos::PPCContext& ctx, ParamModule* self, uint32_t instance) {
    auto* k = KernelOf<ModulatedDelayKernel>(instance, self->kernel_offset);
    // The order here is the input order and must match the starting values in CreateKernel, since
    // input i, slot i and field i belong together. Values go to the kernel without conversion or
    // bounds.
    be<float>* fields[kSlotCount] = {&k->dry_gain, &k->wet_gain, &k->lfo_phase, &k->lfo_rate, &k->depth, &k->feedback};
    ModuleInputs in(ctx, self, instance);
    for (uint32_t i = 0; i < kSlotCount; ++i)
      if (in.Take(i, i)) *fields[i] = in[i];
  }
};

OZU_PARAM_MODULE_CLASS(ResamplerModuleMono, Resampler);
OZU_PARAM_MODULE_CLASS(BlockDelayModuleMono, BlockDelay<1>);
OZU_PARAM_MODULE_CLASS(BlockDelayModuleStereo, BlockDelay<2>);
OZU_PARAM_MODULE_CLASS(ModulatedDelayModuleMono, ModulatedDelay);

// The lambda runs while this constant is initialised, so the classes are registered during static
// initialisation without a call from elsewhere.
const bool kDelayModulesRegistered = [] {
  using C = ModuleRecordCode;
  RegisterModuleClass(uint32_t(C::kResamplerModuleMono), &kResamplerModuleMonoVTable);
  RegisterModuleClass(uint32_t(C::kBlockDelayModuleMono), &kBlockDelayModuleMonoVTable);
  RegisterModuleClass(uint32_t(C::kBlockDelayModuleStereo), &kBlockDelayModuleStereoVTable);
  RegisterModuleClass(uint32_t(C::kModulatedDelayModuleMono), &kModulatedDelayModuleMonoVTable);
  return true;
}();

}  // namespace

}  // namespace ozu
