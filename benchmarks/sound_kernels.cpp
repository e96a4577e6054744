// One second of six-channel audio (188 blocks of 256 samples at 48 kHz) through a typical kernel chain: a one-pole
// low-pass, a biquad low-pass, a low shelf and a peaking band, then a compressor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/kernels/dynamics_kernels.h"
#include "sound/kernels/equaliser_kernels.h"
#include "sound/kernels/kernel_chain.h"
#include "sound/kernels/lowpass_kernels.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;

constexpr uint32_t kChannels = 6;
constexpr uint32_t kBlocksPerSecond = 188;

static void BM_KernelChainOneSecondSixChannels(benchmark::State& state) {
  test::GuestMachine machine;
  auto& heap = machine.heap();
  uint32_t arena = heap.AllocZeroed(4096);
  uint32_t pool = heap.AllocZeroed(kChannels * kChannelBlockBytes);
  auto* context = machine.New<BlockContext>();
  context->object_arena = arena;
  context->block_pool = pool;

  // The kernels are placed by hand in one zeroed arena, and the same offsets are repeated in the
  // table below. Each kernel must fit before the next one: the one-pole has 96 bytes, the biquad
  // 464 - 96 = 368.
  auto* one_pole = vos::GuestToHost<OnePoleLowpassKernel>(arena);
  auto* biquad = vos::GuestToHost<BiquadLowpassKernel>(arena + 96);
  auto* shelf = vos::GuestToHost<LowShelfKernel>(arena + 464);
  auto* peak = vos::GuestToHost<PeakingEqKernel>(arena + 624);
  auto* comp = vos::GuestToHost<CompressorKernel>(arena + 784);
  // Init comes before the settings, so nothing it writes can replace them.
  OnePoleLowpassKernel::Init(one_pole, 0, kChannels);
  BiquadLowpassKernel::Init(biquad, 0, kChannels);
  LowShelfKernel::Init(shelf, 0, kChannels);
  PeakingEqKernel::Init(peak, 0, kChannels);
  CompressorKernel::Init(comp, 0, kChannels);
  one_pole->target_cutoff = 8000.0f;
  biquad->target_cutoff = 12000.0f;
  biquad->resonance = 0.2f;
  shelf->amplitude = 1.4f;
  peak->frequency = 2500.0f;
  peak->amplitude = 0.8f;
  comp->threshold = 0.3f;
  comp->slope = 0.5f;

  // A 40-byte header followed by five table entries of 8 bytes, each a kernel kind and an arena
  // offset. kernel_table_offset below must equal the header's 40.
  uint32_t object_address = heap.AllocZeroed(40 + 5 * 8);
  auto* object = vos::GuestToHost<SoundDspObject>(object_address);
  object->kernel_table_offset = 40;
  object->kernel_count = 5;
  object->channel_count = kChannels;
  const KernelKind codes[5] = {KernelKind::kOnePoleLowpass, KernelKind::kBiquadLowpass, KernelKind::kLowShelf,
                               KernelKind::kPeakingEq, KernelKind::kCompressor};
  // Offsets from object_arena, in the same order as the codes. Moving a kernel means changing both
  // its pointer above and its entry here.
  const uint32_t offsets[5] = {0, 96, 464, 624, 784};
  for (uint32_t i = 0; i < 5; ++i) object->KernelTable()[i] = {uint32_t(codes[i]), offsets[i]};

  // The input is made once: only the copy into the object's blocks and the chain are measured.
  constexpr uint32_t kFrameFloats = kChannels * kBlockSamples;
  std::vector<be<float>> input(kBlocksPerSecond * kFrameFloats);
  // Channels lie one after another, not interleaved: i / kBlockSamples is the channel and i %
  // kBlockSamples the sample, so with 256 samples i = 300 is sample 44 of channel 1. The sine runs
  // on across block borders, and each channel is shifted by one radian from the one before.
  for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
    for (uint32_t i = 0; i < kFrameFloats; ++i)
      input[b * kFrameFloats + i] =
          0.7f * std::sin(0.031f * float(b * kBlockSamples + i % kBlockSamples) + float(i / kBlockSamples));
  auto* block = vos::GuestToHost<SampleBlock>(pool);
  uint32_t stamp = 0;
  for (auto _ : state) {
    for (uint32_t b = 0; b < kBlocksPerSecond; ++b) {
      // The chain leaves its result in these same blocks, so fresh input is copied in each time;
      // otherwise a block would filter the previous output again. The input is already big-endian,
      // so a plain byte copy is enough.
      std::memcpy(block, &input[b * kFrameFloats], kFrameFloats * 4);
      // A new stamp per block, still rising across iterations.
      context->frame_stamp = ++stamp;
      KernelChainRun(object, context, 1);
    }
    benchmark::DoNotOptimize(float(block[0]));
  }
  state.counters["realtime_x"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KernelChainOneSecondSixChannels)->Unit(benchmark::kMillisecond);

}  // namespace
