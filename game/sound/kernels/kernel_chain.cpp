/*
 * Runs an object's table of sample kernels over its channel blocks, each kernel working on what
 * the one before it left there. KernelChainRun turns the object's buffer index and each entry's
 * state offset into guest addresses, and RunKernelByCode picks the Process that matches the
 * entry's code. The frame stamp kept in the object makes repeated calls within one frame return
 * early.
 */
#include "sound/kernels/kernel_chain.h"

#include "sound/kernels/delay_kernels.h"
#include "sound/kernels/dynamics_kernels.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/lowpass_kernels.h"
#include "sound/kernels/pitch_tracker_kernel.h"
#include "sound/kernels/shaping_kernels.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
// Views the kernel state at a guest address as K. Nothing here checks the type, so the entry's
// code must agree with the kind whose Init prepared that state.
template <typename K>
K* KernelAt(uint32_t address) {
  return vos::GuestToHost<K>(address);
}
}  // namespace

void RunKernelByCode(uint32_t code, uint32_t kernel, SampleBlock* block, BlockContext* context, uint32_t flag) {
  // The gain ramp (0), the resampler (11) and the modulated delay (15) are run by their owners, not here.
  switch (KernelKind(code)) {
    case KernelKind::kOnePoleLowpass:
      OnePoleLowpassKernel::Process(KernelAt<OnePoleLowpassKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kBiquadLowpass:
      BiquadLowpassKernel::Process(KernelAt<BiquadLowpassKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kFirstOrderFilter:
      FirstOrderFilterKernel::Process(KernelAt<FirstOrderFilterKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kPeakingEq:
      PeakingEqKernel::Process(KernelAt<PeakingEqKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kLowShelf:
      LowShelfKernel::Process(KernelAt<LowShelfKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kHighShelf:
      HighShelfKernel::Process(KernelAt<HighShelfKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kSoftClip:
      SoftClipKernel::Process(KernelAt<SoftClipKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kPitchTracker:
      PitchTrackerKernel::Process(KernelAt<PitchTrackerKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kCompressor:
      CompressorKernel::Process(KernelAt<CompressorKernel>(kernel), block, context, flag);
      break;
    case KernelKind::kBlockDelay:
      BlockDelayKernel::Process(KernelAt<BlockDelayKernel>(kernel), block, context, flag);
      break;
    default:
      break;
  }
}

uint32_t KernelChainRun(SoundDspObject* object, BlockContext* context, uint32_t flag) {
  uint32_t stamp = context->frame_stamp;
  if (stamp == object->frame_stamp) return 1;
  // buffer_index counts floats, not bytes or blocks: an index of 256 lies 1024 bytes into the
  // pool.
  uint32_t block_address = context->block_pool + 4 * object->buffer_index;
  SampleBlock* block = vos::GuestToHost<SampleBlock>(block_address);
  // The count is read again after every entry.
  for (uint32_t i = 0; i < object->kernel_count; ++i) {
    const KernelChainEntry& entry = object->KernelTable()[i];
    uint32_t code = entry.code;
    // An empty entry is skipped and does not end the chain, so later entries still run.
    if (code == kKernelChainEmpty) continue;
    RunKernelByCode(code, context->object_arena + entry.state_offset, block, context, flag);
  }
  // Without this store a second call with the same stamp would filter the already processed
  // samples again and advance the kernels' histories twice.
  object->frame_stamp = stamp;
  return 1;
}

VOS_GUEST_FUNCTION(KernelChainRun);

}  // namespace ozu
