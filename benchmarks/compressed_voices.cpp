// One second of 48 kHz audio (188 blocks of 256 frames) from 32 looping compressed-stream voices kept in memory:
// the software decoder, the double buffer and the render, half of the voices stereo at their own rate, half mono
// resampled (with the anti-alias filter) at 1.5 times theirs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "sound/voices/xma_pool.h"
#include "sound/voices/xma_voice.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"
#include "xma_encoder.h"

namespace {

using namespace ozu;

constexpr uint32_t kVoices = 32;
// 48,000 / 256 is 187.5, rounded up to whole blocks: 188 * 256 = 48,128 frames.
constexpr uint32_t kBlocksPerSecond = 188;

// Returns interleaved samples: channel 0 carries 220 Hz, channel 1 330 Hz, both with a weaker 1375
// Hz tone on top. The two amplitudes add up to at most 12,000, well inside int16_t.
std::vector<int16_t> Music(uint32_t frames, uint32_t channels) {
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      s.push_back(int16_t(9000 * std::sin(2 * std::numbers::pi * (220.0 + 110.0 * c) * i / 48000.0) +
                          3000 * std::sin(2 * std::numbers::pi * 1375.0 * i / 48000.0)));
  return s;
}

static void BM_CompressedVoicesOneSecond(benchmark::State& state) {
  test::GuestMachine machine;
  vos::PPCContext& ctx = machine.ctx();
  vos::crt::RunStaticInitializers(ctx);
  XmaVoicePool::CreateVoicePool(ctx);
  *g_xma_anti_alias = 1;
  auto& heap = machine.heap();
  auto* context = machine.New<BlockContext>();
  context->blocks_per_interval = 4;
  // One output block serves every render call; the voices' results are not kept apart.
  uint32_t out = heap.Alloc(2048, 128);

  std::vector<XmaVoice*> voices;
  for (uint32_t channels : {1u, 2u}) {
    sound_banks::CompressedStream s = sound_banks::EncodeCompressed(Music(48000, channels), channels);
    uint32_t data = heap.Alloc(uint32_t(s.data.size()), 128);
    // The encoder's result ends with this pass of the loop, so the voices need a copy in guest
    // memory; the 16 voices of a channel count share it.
    std::memcpy(vos::GuestToHost(data), s.data.data(), s.data.size());
    for (uint32_t v = 0; v < kVoices / 2; ++v) {
      XmaSourceDescriptor d{};
      d.channels = uint8_t(channels);
      d.data_size = uint32_t(s.data.size());
      d.sample_rate = 48000;
      d.frame_count = s.frame_count;
      d.data = data;
      d.loop_start = s.loop_start;
      d.loop_end = s.loop_end;
      // A voice must loop to last: at rate 1.5 one iteration takes about 72,192 source frames,
      // while the stream was encoded from 48,000.
      d.looping = 1;
      d.stream_voice = -1;
      auto* voice = vos::GuestToHost<XmaVoice>(heap.Alloc(sizeof(XmaVoice), 16));
      XmaVoice::Construct(ctx, voice, 8, channels == 1 ? 1 : 0, &d);
      if (channels == 1) {
        voice->rate_start = 1.5f;
        voice->rate_target = 1.5f;
      }
      voices.push_back(voice);
    }
  }
  // Voices are not rebuilt between iterations, so each one plays on from where the last ended.
  // With blocks outermost they advance in step, 188 * 32 = 6,016 renders in all.
  for (auto _ : state) {
    for (uint32_t block = 0; block < kBlocksPerSecond; ++block)
      for (XmaVoice* v : voices) benchmark::DoNotOptimize(XmaVoiceRender(ctx, v, out, context));
  }
  state.SetLabel("32 voices, one second");
}
BENCHMARK(BM_CompressedVoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
