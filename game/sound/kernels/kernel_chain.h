// The kernel chain of a render-graph object: its kernels run in table order, in place on the object's channel
// blocks, at most once per frame stamp.
#pragma once

#include "sound/kernels/kernel_frame.h"
#include "sound/objects/dsp_object.h"

namespace ozu {

// Runs the Process of the kernel with that kind code, if the chain runs that kind; the other codes do nothing.
void RunKernelByCode(uint32_t code, uint32_t kernel, SampleBlock* block, BlockContext* context, uint32_t flag);

// Runs the object's chain once for the context's frame stamp; returns 1.
uint32_t KernelChainRun(SoundDspObject* object, BlockContext* context, uint32_t flag);

}  // namespace ozu
