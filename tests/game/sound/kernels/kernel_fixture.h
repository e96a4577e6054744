// Guest memory for kernel tests: kernel records in a heap arena, channel blocks, a block context, and the
// frequency response read off an impulse response.
#pragma once

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <vector>

#include "sound/kernels/kernel_chain.h"
#include "support/guest_fixture.h"

namespace ozu::test {

class SoundKernelTest : public GuestTest {
 protected:
  SoundKernelTest() {
    arena_ = machine.heap().Alloc(kArenaSize, 16);
    // The state area is not cleared before Init: garbage shows what Init leaves unwritten.
    std::memset(vos::GuestToHost(arena_), 0xA5, kArenaSize);
    pool_ = machine.heap().AllocZeroed(kPoolSize);
    context = machine.New<BlockContext>();
    context->object_arena = arena_;
    context->block_pool = pool_;
    context->frame_stamp = 1;
    context->blocks_per_interval = 1;
    context->block_index = 0;
    context->position_step = 1.0f;
  }

  // A kernel record at the next 16-byte-aligned offset of the state area.
  template <typename K>
  K* NewKernel(uint32_t reserve = sizeof(K)) {
    uint32_t offset = next_;
    next_ += (reserve + 15) & ~15u;
    last_offset = offset;
    return vos::GuestToHost<K>(arena_ + offset);
  }
  uint32_t KernelAddress(const void* kernel) const { return vos::HostToGuest(kernel); }

  // Channel blocks of the sample pool, zeroed; `index` in floats.
  SampleBlock* Blocks(uint32_t index = 0) { return vos::GuestToHost<SampleBlock>(pool_ + 4 * index); }

  static void Fill(SampleBlock* block, const std::function<float(uint32_t)>& f) {
    for (uint32_t n = 0; n < kBlockSamples; ++n) block[n] = f(n);
  }
  static std::vector<float> Read(const SampleBlock* block, uint32_t count = kBlockSamples) {
    std::vector<float> out(count);
    for (uint32_t n = 0; n < count; ++n) out[n] = block[n];
    return out;
  }

  // The response of `run` (one block of channel 0 per call) to a unit impulse, over `blocks` blocks.
  std::vector<float> ImpulseResponse(const std::function<void(SampleBlock*)>& run, uint32_t blocks = 8) {
    std::vector<float> h;
    SampleBlock* block = Blocks();
    for (uint32_t b = 0; b < blocks; ++b) {
      Fill(block, [&](uint32_t n) { return b == 0 && n == 0 ? 1.0f : 0.0f; });
      run(block);
      std::vector<float> part = Read(block);
      h.insert(h.end(), part.begin(), part.end());
    }
    return h;
  }

  // |H(f)| of an impulse response at frequency f in hertz (48 kHz).
  static double Magnitude(const std::vector<float>& h, double f) {
    std::complex<double> sum = 0.0;
    double w = 2.0 * M_PI * f / 48000.0;
    for (size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -w * double(n));
    return std::abs(sum);
  }
  static double Dc(const std::vector<float>& h) {
    double s = 0;
    for (float v : h) s += v;
    return s;
  }
  static double Nyquist(const std::vector<float>& h) {
    double s = 0;
    for (size_t n = 0; n < h.size(); ++n) s += (n % 2 ? -1.0 : 1.0) * h[n];
    return s;
  }
  // The frequency below `high` where |H| crosses `level`, by bisection (|H| falls through it in [low, high]).
  static double Crossing(const std::vector<float>& h, double level, double low, double high) {
    bool rising = Magnitude(h, low) < level;
    for (int i = 0; i < 60; ++i) {
      double mid = 0.5 * (low + high);
      if ((Magnitude(h, mid) < level) == rising)
        low = mid;
      else
        high = mid;
    }
    return 0.5 * (low + high);
  }

  BlockContext* context = nullptr;
  uint32_t last_offset = 0;

 private:
  static constexpr uint32_t kArenaSize = 64 * 1024;
  static constexpr uint32_t kPoolSize = 32 * 1024 * 4;
  uint32_t arena_ = 0;
  uint32_t pool_ = 0;
  uint32_t next_ = 0;
};

}  // namespace ozu::test
