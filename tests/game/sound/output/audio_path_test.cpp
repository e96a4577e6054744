#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "output_fixture.h"
#include "sound/api/voice_object.h"
#include "sound/core/sound_engine.h"
#include "tests/game/sound/voice_support.h"
#include "sound/objects/engine_globals.h"
#include "vos/audio/audio_fifo.h"
#include "vos/kernel/system_library.h"

namespace {

constexpr float kToneHz = 1000.0f;
constexpr float kToneLevel = 0.8f;

// The engine's pre-update callback: a tone into the front-left channel of the six-channel bus, its phase taken
// from the frame about to be published.
void TestToneIntoSixChannelBus(uint32_t argument) {
  auto* output = vos::GuestToHost<ozu::SoundOutput>(*ozu::g_sound_output);
  auto* bus = vos::GuestToHost<ozu::VoiceObject>(output->bus_object[3]);
  auto* samples = vos::GuestToHost<vos::be<float>>(bus->input_buffer);
  uint32_t frame = output->write_count;
  for (uint32_t i = 0; i < 256; ++i) {
    double t = double(frame * 256 + i) / 48000.0;
    samples[i] = kToneLevel * float(std::sin(2.0 * std::numbers::pi * double(kToneHz) * t));
  }
}

}  // namespace

VOS_GUEST_FUNCTION(TestToneIntoSixChannelBus);

namespace {

using namespace ozu;
using ozu::test::OutputTest;
using vos::be;
namespace audio = vos::audio;

TEST(AudioFifoTest, PullCountsUnderrunsOnlyAfterWarmUpAndMixesDown) {
  audio::AudioOutput out(2);
  std::vector<float> device(2 * 600, 9.0f);
  out.Pull(device.data(), 512);  // before warm-up: silence, no underrun
  EXPECT_EQ(out.underruns(), 0u);
  EXPECT_EQ(device[0], 0.0f);
  std::vector<float> frames(6 * 600);
  for (uint32_t i = 0; i < 600; ++i) {
    float* f = &frames[6 * i];
    f[0] = 0.1f, f[1] = 0.2f, f[2] = 0.3f, f[3] = 0.0f, f[4] = 0.4f, f[5] = 0.5f;
  }
  EXPECT_EQ(out.fifo().Write(frames.data(), 600), 600u);
  out.Pull(device.data(), 512);
  EXPECT_EQ(out.underruns(), 0u);
  EXPECT_NEAR(device[0], 0.70710677f * (0.1f + 0.70710677f * (0.3f + 0.4f)), 1e-6f);
  EXPECT_NEAR(device[1], 0.70710677f * (0.2f + 0.70710677f * (0.3f + 0.5f)), 1e-6f);
  out.Pull(device.data(), 512);  // 88 frames left: short, counted, the rest silent
  EXPECT_EQ(out.underruns(), 1u);
  // What was played: every frame of the FIFO sounded, the silence put in for the short request did not.
  EXPECT_EQ(out.frames_pulled(), 3u * 512u);
  EXPECT_EQ(out.frames_sounding(), 600u);
  EXPECT_EQ(out.peak(), 0.5f);
  EXPECT_NE(device[2 * 87], 0.0f);
  EXPECT_EQ(device[2 * 88], 0.0f);
  EXPECT_EQ(out.fifo().Available(), 0u);
  // The FIFO never takes more than its room.
  std::vector<float> many(6 * (audio::kFifoCapacityFrames + 10));
  EXPECT_EQ(out.fifo().Write(many.data(), audio::kFifoCapacityFrames + 10), audio::kFifoCapacityFrames);
  EXPECT_EQ(out.fifo().Room(), 0u);
}

// The queue deepens a step with each underrun, up to its most, and steps back after a calm minute, never below
// where it started; the silence before the warm-up changes nothing.
TEST(AudioFifoTest, UnderrunsDeepenTheQueueAndACalmMinuteStepsBack) {
  audio::AudioOutput out(2);
  std::vector<float> device(2 * 512);
  out.Pull(device.data(), 512);
  EXPECT_EQ(out.target_frames(), audio::kFifoTargetFrames);
  std::vector<float> frames(6 * 512, 0.1f);
  out.fifo().Write(frames.data(), 512);
  out.Pull(device.data(), 512);  // warm
  out.Pull(device.data(), 512);  // short
  EXPECT_EQ(out.target_frames(), audio::kFifoTargetFrames + audio::kFifoTargetStepFrames);
  for (int i = 0; i < 20; ++i) out.Pull(device.data(), 512);
  EXPECT_EQ(out.target_frames(), audio::kFifoMostTargetFrames);
  // A calm minute: every request met.
  auto calm_minute = [&] {
    for (uint32_t pulled = 0; pulled < audio::kFifoCalmFrames; pulled += 512) {
      out.fifo().Write(frames.data(), 512);
      out.Pull(device.data(), 512);
    }
  };
  calm_minute();
  EXPECT_EQ(out.target_frames(), audio::kFifoMostTargetFrames - audio::kFifoTargetStepFrames);
  for (int i = 0; i < 8; ++i) calm_minute();
  EXPECT_EQ(out.target_frames(), audio::kFifoTargetFrames);
  EXPECT_LE(audio::kFifoMostTargetFrames + audio::kDeviceBufferFrames, audio::kFifoCapacityFrames);
}

// The fold to fewer speakers: every speaker at the same loudness on a stereo device (each side's own speakers at
// -3 dB, the centre and the surrounds at -6 dB), the low-frequency channel left out, and sums that would pass full
// scale bent below it, smoothly and in the sign they had.
TEST(AudioFifoTest, FoldKeepsTheBalanceAndStaysWithinFullScale) {
  constexpr float k = 0.70710677f;
  const struct {
    float bus[6];
    float left, right;  // expected, or NAN: only bounded
  } cases[] = {
      {{0.5f, 0, 0, 0, 0, 0}, k * 0.5f, 0.0f},
      {{0, 0.5f, 0, 0, 0, 0}, 0.0f, k * 0.5f},
      {{0, 0, 0.5f, 0, 0, 0}, 0.25f, 0.25f},
      {{0, 0, 0, 0.9f, 0, 0}, 0.0f, 0.0f},
      {{0, 0, 0, 0, 0.5f, 0}, 0.25f, 0.0f},
      {{0, 0, 0, 0, 0, -0.5f}, 0.0f, -0.25f},
      {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, NAN, NAN},
      {{-1.0f, -1.0f, -1.0f, 0, -1.0f, -1.0f}, NAN, NAN},
  };
  for (const auto& c : cases) {
    float stereo[2];
    audio::MixDownFrame(c.bus, stereo, 2);
    for (int side = 0; side < 2; ++side) {
      const float want = side ? c.right : c.left;
      if (std::isnan(want)) {
        EXPECT_LT(std::fabs(stereo[side]), 1.0f);
        EXPECT_GT(std::fabs(stereo[side]), 0.8f);
        EXPECT_EQ(std::signbit(stereo[side]), std::signbit(c.bus[0]));
      } else {
        EXPECT_NEAR(stereo[side], want, 1e-6f) << c.bus[0] << " " << c.bus[2] << " " << c.bus[4];
      }
    }
  }
  // Past the knee the curve still rises, so louder stays louder.
  float last = 0.0f;
  for (float x = 0.5f; x < 8.0f; x += 0.25f) {
    const float bus[6] = {x, 0, 0, 0, 0, 0};
    float stereo[2];
    audio::MixDownFrame(bus, stereo, 2);
    EXPECT_GT(stereo[0], last) << x;
    EXPECT_LT(stereo[0], 1.0f) << x;
    last = stereo[0];
  }
  // Up to the knee a folded sample is untouched; past it the curve bends away from the signal without a step: it
  // never rises faster than the signal does, nor falls.
  float below = 0.0f;
  for (float x = 0.70f; x < 1.5f; x += 0.005f) {
    const float bus[6] = {x / k, 0, 0, 0, 0, 0};
    float stereo[2];
    audio::MixDownFrame(bus, stereo, 2);
    if (x <= 0.799f) {
      EXPECT_NEAR(stereo[0], x, 1e-6f) << x;
    } else if (x >= 0.801f) {
      EXPECT_LT(stereo[0], x - 1e-6f) << x;
    }
    if (below > 0.0f) {
      EXPECT_GT(stereo[0], below) << x;
      EXPECT_LE(stereo[0] - below, 0.005f + 1e-5f) << x;
    }
    below = stereo[0];
  }
}

// Each device width the fold serves: six or more channels copy the bus (the rest silent), four and five fold the
// centre into the fronts and keep the surrounds apart, three and two fold everything to a pair (a third channel
// silent), one takes the pair's mean. The fold writes no channel the device lacks, and a loud frame stays within
// full scale on every width.
TEST(AudioFifoTest, FoldServesEveryDeviceWidth) {
  constexpr float k = 0.70710677f;
  const float bus[6] = {0.1f, 0.2f, 0.3f, 0.9f, 0.4f, -0.5f};
  const float left = k * (0.1f + k * 0.3f + k * 0.4f), right = k * (0.2f + k * 0.3f - k * 0.5f);
  const float quad_left = k * (0.1f + k * 0.3f), quad_right = k * (0.2f + k * 0.3f);
  const struct {
    uint32_t channels;
    std::vector<float> want;
  } cases[] = {
      {1, {0.5f * (left + right)}},
      {2, {left, right}},
      {3, {left, right, 0.0f}},
      {4, {quad_left, quad_right, k * 0.4f, k * -0.5f}},
      {5, {quad_left, quad_right, k * 0.4f, k * -0.5f, 0.0f}},
      {6, {0.1f, 0.2f, 0.3f, 0.9f, 0.4f, -0.5f}},
      {8, {0.1f, 0.2f, 0.3f, 0.9f, 0.4f, -0.5f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    float device[10];
    std::fill(std::begin(device), std::end(device), 9.0f);
    audio::MixDownFrame(bus, device, c.channels);
    for (uint32_t ch = 0; ch < c.channels; ++ch) EXPECT_NEAR(device[ch], c.want[ch], 1e-6f) << c.channels << " " << ch;
    for (uint32_t ch = c.channels; ch < 10; ++ch) EXPECT_EQ(device[ch], 9.0f) << c.channels << " " << ch;
    for (float sign : {1.0f, -1.0f}) {
      const float loud[6] = {sign, sign, sign, sign, sign, sign};
      audio::MixDownFrame(loud, device, c.channels);
      for (uint32_t ch = 0; ch < c.channels; ++ch) EXPECT_LE(std::fabs(device[ch]), 1.0f) << c.channels << " " << ch;
    }
  }
}

// A device may ask for more than one buffer's worth at once: every frame of the request is the fold of its own bus
// frame, and a request longer than what the FIFO holds plays what there was, then silence.
TEST(AudioFifoTest, LongRequestFoldsEveryFrameInPlace) {
  constexpr uint32_t kFrames = 1500, kRequest = 1200;
  audio::AudioOutput out(4);
  std::vector<float> frames(6 * kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    float* f = &frames[6 * i];
    f[0] = float(i + 1) / 4096.0f, f[1] = -f[0], f[4] = 0.5f * f[0];
  }
  ASSERT_EQ(out.fifo().Write(frames.data(), kFrames), kFrames);
  std::vector<float> device(4 * kRequest, 9.0f);
  auto expect_frames = [&](uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < kRequest; ++i) {
      float want[4] = {0, 0, 0, 0};
      if (i < count) audio::MixDownFrame(&frames[6 * (first + i)], want, 4);
      for (uint32_t ch = 0; ch < 4; ++ch) ASSERT_EQ(device[4 * i + ch], want[ch]) << first + i << " " << ch;
    }
  };
  out.Pull(device.data(), kRequest);
  expect_frames(0, kRequest);
  std::fill(device.begin(), device.end(), 9.0f);
  out.Pull(device.data(), kRequest);
  expect_frames(kRequest, kFrames - kRequest);
  EXPECT_EQ(out.underruns(), 1u);
  EXPECT_EQ(out.frames_sounding(), kFrames);
  EXPECT_EQ(out.peak(), float(kFrames) / 4096.0f);
}

class AudioPathTest : public OutputTest {
 protected:
  void SetUp() override {
    g_output_rms_limit->value = kOutputRmsLimitDefault;
    auto* params = machine.New<SoundEngineParams>();
    params->ring_bytes = kGameRingBytes;
    params->aux_stream_count = 1u;
    params->scratch_bytes = kGameScratchBytes;
    engine = SoundEngineCreate(ctx, params);
    ASSERT_NE(engine, nullptr);
    engine->pre_update_callback = vos::GuestAddressOf<&TestToneIntoSixChannelBus>();
  }
  // The engine's stream reader must not outlive the machine.
  void TearDown() override {
    if (engine) VoiceManager::DestroyThread(ctx, &engine->voice_manager);
    OutputTest::TearDown();
  }
  SoundEngine* engine = nullptr;
};

// Every stage driven by hand on one thread: the worker's render and publish, the library's quantum (the render
// client pulling the ring), the FIFO and the device's pull, down to two channels.
TEST_F(AudioPathTest, ToneInTheSixChannelBusReachesTheStereoDevice) {
  SoundOutput* output = SoundEngine::GetOrCreateOutput(ctx, engine);
  SoundOutput::StartAudio(ctx, output, vos::HostToGuest(engine), vos::GuestAddressOf<&SoundEngineUpdateEntry>(),
                          vos::GuestAddressOf<&SoundEngine::InvokePostUpdateCallback>(), 1, 1);
  engine->output = vos::HostToGuest(output);
  output->started = 1;
  audio::AudioOutput device(2);
  constexpr uint32_t kQuanta = 200;  // a little over a second
  std::vector<float> left, right;
  float quantum[256 * 6];
  float pulled[256 * 2];
  for (uint32_t q = 0; q < kQuanta; ++q) {
    // The worker stays a few frames ahead of the render callback, as it does when it paces.
    while (!SoundOutput::MustWait(ctx, output) && uint32_t(output->write_count) < q + 4) {
      SoundOutput::RenderPass(ctx, output);
    }
    audio::RenderQuantum(ctx, quantum);
    ASSERT_EQ(device.fifo().Write(quantum, 256), 256u);
    device.Pull(pulled, 256);
    for (uint32_t i = 0; i < 256; ++i) {
      left.push_back(pulled[2 * i]);
      right.push_back(pulled[2 * i + 1]);
    }
  }
  EXPECT_EQ(device.underruns(), 0u);
  EXPECT_EQ(uint32_t(output->underrun_count), 0u);
  EXPECT_GT(uint32_t(engine->update_tick), kQuanta);
  // One second from the first sound on: 1000 rising zero crossings and an RMS of half the tone's (the render
  // client's bus gain), 3 dB less again for the fold to two speakers.
  size_t start = 0;
  while (start < left.size() && left[start] == 0.0f) ++start;
  ASSERT_LT(start + 48000, left.size());
  uint32_t crossings = 0;
  double sum = 0.0;
  for (size_t i = start + 1; i <= start + 48000; ++i) {
    if (left[i - 1] < 0.0f && left[i] >= 0.0f) ++crossings;
    sum += double(left[i]) * left[i];
    ASSERT_EQ(right[i], 0.0f);
  }
  EXPECT_NEAR(double(crossings), 1000.0, 1.0);
  EXPECT_NEAR(std::sqrt(sum / 48000.0), 0.5 * 0.70710677 * kToneLevel / std::sqrt(2.0), 1e-3);
}

// The real threads: the engine's start runs the worker (which runs every update) and the library's render thread
// fills the device's FIFO; the test only waits for it, then stops both.
TEST_F(AudioPathTest, StartedEngineFeedsTheFifoFromItsOwnThreads) {
  audio::AudioOutput device(6);
  audio::SetAudioOutput(&device);
  ASSERT_EQ(SoundEngine::Start(ctx, engine), 1u);
  SoundOutput* output = vos::GuestToHost<SoundOutput>(engine->output);
  ASSERT_NE(output, nullptr);
  // Silence plays until the worker's first frame comes round; then the tone, at half level.
  std::vector<float> frames(6 * 256);
  const ozu::test::CannotCome worker =
      ozu::test::GuestThreadsEnded({output->thread.handle}, "the sound worker has ended");
  testing::AssertionResult fed = testing::AssertionSuccess();
  auto read_quantum = [&] {
    if (fed)
      fed = ozu::test::WaitFor([&] { return device.fifo().Available() >= 256; }, "a quantum in the FIFO", worker);
    if (!fed) return -1.0f;
    device.fifo().Read(frames.data(), 256);
    float peak = 0.0f;
    for (uint32_t i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(frames[6 * i]));
    return peak;
  };
  EXPECT_TRUE(ozu::test::WaitFor([&] { return read_quantum() != 0.0f; }, "the tone after the silence", worker));
  float peak = 0.0f;
  for (int q = 0; q < 8; ++q) peak = std::max(peak, read_quantum());
  EXPECT_TRUE(fed);
  EXPECT_NEAR(peak, 0.5f * kToneLevel, 0.01f);
  // The worker publishes a frame before it counts its pass: a busy machine may hold it between the two.
  EXPECT_TRUE(ozu::test::WaitFor([] { return AtomicLoad(*g_sound_pass_count) != 0u; }, "the worker to count its pass",
                                 worker));

  __atomic_store_n(g_sound_stop.get(), uint8_t(1), __ATOMIC_RELEASE);
  EXPECT_EQ(vos::kernel::WaitForObjectWrapper(output->thread.handle, vos::kernel::kWaitInfinite, 0),
            vos::kernel::kWaitObject0);
  ozu::test::WaitForStreamReader();
  audio::ShutdownAudioLibrary();
  audio::SetAudioOutput(nullptr);
}

}  // namespace
