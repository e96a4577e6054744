// One second of 48 kHz stereo (188 blocks of 256 frames) through the voice road's sample kernels: 16-bit frames
// split into float planes, and the two planes resampled at a rate that is not unity; each in its scalar and its
// vector variant.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "sound/objects/sample_kernels.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;

constexpr uint32_t kBlocksPerSecond = 188;
constexpr uint32_t kFrames = 256;
constexpr uint32_t kStep = 300;  // a little above unity: 300 source frames per block

template <bool Vector>
void BM_SplitPcm16OneSecondStereo(benchmark::State& state) {
  test::GuestMachine machine;
  uint32_t source = machine.heap().Alloc(4 * kFrames, 16);
  auto* s = vos::GuestToHost<be<int16_t>>(source);
  for (uint32_t i = 0; i < 2 * kFrames; ++i) s[i] = int16_t(20000.0 * std::sin(0.01 * i));
  uint32_t plane0 = machine.heap().Alloc(4 * kFrames, 16);
  uint32_t plane1 = machine.heap().Alloc(4 * kFrames, 16);
  for (auto _ : state) {
    for (uint32_t b = 0; b < kBlocksPerSecond; ++b) {
      if (Vector) SplitPcm16StereoToFloatVector(kFrames, source, plane0, plane1);
      else SplitPcm16StereoToFloatScalar(kFrames, source, plane0, plane1);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocksPerSecond * kFrames);
}

template <bool Vector>
void BM_ResampleOneSecondStereo(benchmark::State& state) {
  test::GuestMachine machine;
  uint32_t source0 = machine.heap().Alloc(4 * (kStep + 2), 16);
  uint32_t source1 = machine.heap().Alloc(4 * (kStep + 2), 16);
  for (uint32_t i = 0; i < kStep + 2; ++i) {
    vos::GuestToHost<be<float>>(source0)[i] = float(std::sin(0.01 * i));
    vos::GuestToHost<be<float>>(source1)[i] = float(std::cos(0.01 * i));
  }
  uint32_t out0 = machine.heap().Alloc(4 * kFrames, 16);
  uint32_t out1 = machine.heap().Alloc(4 * kFrames, 16);
  float ratio = float(kStep) / 256.0f;
  for (auto _ : state) {
    for (uint32_t b = 0; b < kBlocksPerSecond; ++b) {
      if (Vector) ResampleLinearStereoVector(0, kStep, source0, source1, out0, out1, ratio);
      else ResampleLinearStereoScalar(0, kStep, source0, source1, out0, out1, ratio);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlocksPerSecond * kFrames);
}

BENCHMARK(BM_SplitPcm16OneSecondStereo<false>)->Name("BM_SplitPcm16OneSecondStereo/scalar");
BENCHMARK(BM_SplitPcm16OneSecondStereo<true>)->Name("BM_SplitPcm16OneSecondStereo/vector");
BENCHMARK(BM_ResampleOneSecondStereo<false>)->Name("BM_ResampleOneSecondStereo/scalar");
BENCHMARK(BM_ResampleOneSecondStereo<true>)->Name("BM_ResampleOneSecondStereo/vector");

}  // namespace
