// One second of 48 kHz audio (188 blocks of 256 frames) from 64 simultaneous PCM voices and 64 compressed voices,
// each a sample player rendered through its output stage with a gain: half the voices play 48 kHz sounds as they
// are, half 24 kHz sounds resampled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "adpcm_encoder.h"
#include "sound/players/adpcm_player.h"
#include "sound/players/pcm_player.h"
#include "sound/streams/output_stage.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;

constexpr uint32_t kVoices = 64;
constexpr uint32_t kBlocksPerSecond = 188;
constexpr uint32_t kFrames = 48000;
// The stage sits at the start of its slot and the player 128 bytes in, so a player may take at
// most 896 bytes before it runs into the next voice.
constexpr uint32_t kSlot = 1024;  // stage and player of one voice

// Returns 48,000 samples spaced for 48 kHz. A voice that reads them at 24 kHz therefore takes two
// seconds to get through them. The peak of 12000 fits in 16 bits.
std::vector<int16_t> Tone(double hz) {
  std::vector<int16_t> s(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) s[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * hz * i / 48000.0));
  return s;
}

static void BM_SamplePlayersOneSecond(benchmark::State& state) {
  bool compressed = state.range(0) != 0;
  test::GuestMachine machine;
  auto& heap = machine.heap();
  vos::PPCContext& ctx = machine.ctx();
  uint32_t arena = heap.Alloc(kVoices * kSlot, 128);
  uint32_t pool = heap.Alloc(kVoices * kChannelBlockBytes, 128);
  auto* context = machine.New<BlockContext>();
  context->object_arena = arena;
  context->block_pool = pool;
  // Has to agree with the render loop below, which counts blocks modulo 4 and moves the position
  // by a quarter per block.
  context->blocks_per_interval = 4;
  context->position_step = 0.25f;

  std::vector<int16_t> tone = Tone(440.0);
  std::vector<uint8_t> bytes;
  // PCM samples are stored high byte first, the order of guest memory: 0x1234 becomes 0x12, 0x34.
  if (compressed) bytes = sound_banks::EncodeAdpcm(tone, 1);
  else
    for (int16_t s : tone) bytes.push_back(uint8_t(uint16_t(s) >> 8)), bytes.push_back(uint8_t(s));
  uint32_t data = heap.Alloc(uint32_t(bytes.size()), 128);
  std::memcpy(vos::GuestToHost(data), bytes.data(), bytes.size());

  std::vector<TypedNode*> stages;
  for (uint32_t v = 0; v < kVoices; ++v) {
    uint32_t base = arena + v * kSlot;
    // Odd voices resample from 24 kHz and even voices play at 48 kHz, so both kinds alternate
    // through the arena.
    uint8_t resample = v % 2;
    uint32_t rate = resample ? 24000 : 48000;
    uint32_t player = base + 128;
    if (compressed) {
      auto* p = AdpcmPlayerMono::Construct(vos::GuestToHost<AdpcmPlayerMono>(player), 1, resample);
      p->adpcm.frame_size = 1;
      p->adpcm.data_size = uint32_t(bytes.size());
      p->adpcm.source_rate = rate;
      p->adpcm.data = data;
      p->adpcm.stream_voice = -1;
    } else {
      auto* p = PcmPlayerMono::Construct(vos::GuestToHost<PcmPlayerMono>(player), 1, resample);
      p->pcm.channels = 1;
      p->pcm.data_size = uint32_t(bytes.size());
      p->pcm.source_rate = rate;
      p->pcm.data = data;
      p->pcm.stream_voice = -1;
    }
    auto* stage = TypedNode::InitObject(vos::GuestToHost<TypedNode>(base), 0, 1, 0, 0);
    // Counted in samples, not bytes: voice 2 writes from 2 * kBlockSamples, which gives each voice
    // its own channel block in the pool.
    stage->base.buffer_index = v * kBlockSamples;
    // The source is given as an offset from the object arena, not as an address: for voice 1 it is
    // 1024 + 128 = 1152.
    TypedNode::SetSource(stage, 0, player - arena);
    TypedNode::Start(ctx, stage, vos::HostToGuest(context), int32_t(v * 97));
    TypedNode::Play(ctx, stage, vos::HostToGuest(context));
    TypedNode::SetGain(ctx, stage, 0.5f);
    stages.push_back(stage);
  }
  // Lives outside the measured loop so that the stamp goes on rising from one iteration to the
  // next and a block does not reuse its predecessor's stamp.
  uint32_t stamp = 0;
  for (auto _ : state) {
    for (uint32_t b = 0; b < kBlocksPerSecond; ++b) {
      context->frame_stamp = ++stamp;
      context->block_index = uint16_t(b % 4);
      context->position = float(b % 4) / 4.0f;
      for (TypedNode* stage : stages) TypedNode::Process(ctx, stage, vos::HostToGuest(context), 1);
    }
    // Reads the first sample of voice 0 so that the rendered output counts as used.
    benchmark::DoNotOptimize(float(*vos::GuestToHost<be<float>>(pool)));
  }
  // An iteration renders about one second of audio, so iterations per second is the speed relative
  // to real time: 2 ms per iteration gives 500.
  state.counters["realtime_x"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SamplePlayersOneSecond)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
