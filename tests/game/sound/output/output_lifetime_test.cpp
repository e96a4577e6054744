// The output's two ends in time: the first frame after its start, and the device's queue after its teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "output_fixture.h"
#include "vos/audio/audio_fifo.h"
#include "vos/audio/audio_library.h"

namespace {

using namespace ozu;
using ozu::test::OutputTest;
using vos::be;
namespace audio = vos::audio;

// Nothing has sounded before the first frame: it comes in from silence over its block, on the buses and on the aux
// streams alike, never stepping by more than the fade's 1/256 per sample; the frame after it plays as published.
TEST_F(OutputTest, TheFirstFrameFadesInFromSilence) {
  SoundOutput* output = StartedOutput(1);  // no device: the library's render thread stays idle
  const uint32_t n = output->ring_length;
  auto publish = [&] {
    const uint32_t w = output->write_count, a = output->aux_write_count[0];
    be<float>* bus = Floats(output->bus_buffer[3] + ((w % n) + 1) * 6 * 1024);
    be<float>* aux = Floats(output->aux_buffer[0] + ((a % n) + 1) * 1024);
    for (uint32_t i = 0; i < 256; ++i) bus[i] = aux[i] = 1.0f;
    output->write_count = w + 1;
    output->aux_write_count[0] = a + 1;
  };
  // The first channel of the six-channel bus and of aux stream 0, as the consumers take the next frame.
  auto consume = [&](std::vector<float>& bus, std::vector<float>& aux) {
    be<uint32_t>* w = Words(4);
    SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
    bus.assign(Floats(w[0]), Floats(w[0]) + 256);
    SoundOutput::AdvanceAuxRead(ctx, output, &w[0], 0);
    aux.assign(Floats(w[0]), Floats(w[0]) + 256);
  };
  std::vector<float> bus, aux;
  publish();
  consume(bus, aux);
  for (const std::vector<float>* v : {&bus, &aux}) {
    float previous = 0.0f;  // silence before the start
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_LE(std::fabs((*v)[i] - previous), 1.0f / 256.0f + 1e-6f) << "sample " << i;
      previous = (*v)[i];
    }
    EXPECT_EQ(v->back(), 1.0f);
  }
  publish();
  consume(bus, aux);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(bus[i], 1.0f) << i;
    ASSERT_EQ(aux[i], 1.0f) << i;
  }
}

// While the output has no frame ready, the library's render thread lets the device's queue run down (to its floor)
// rather than render a late one. Torn down, the output is no longer asked: the render thread fills the queue to its
// target again, and never reads the object that is gone.
TEST_F(OutputTest, ATornDownOutputNoLongerHoldsTheDevicesQueue) {
  SoundOutput* output = StartedOutput(1);  // no device yet: the render thread stays idle
  ASSERT_FALSE(SoundOutput::HasUnplayedFrame(output));
  SoundOutput::Destruct(ctx, output);
  audio::AudioOutput device(6);
  // Above the floor and below the target: a render thread that still asked the output would wait here for ever.
  const uint32_t queued = audio::kLateFrameFloorFrames + 2048;
  ASSERT_LT(queued, device.target_frames());
  std::vector<float> silence(size_t(queued) * audio::kBusChannels, 0.0f);
  ASSERT_EQ(device.fifo().Write(silence.data(), queued), queued);
  audio::SetAudioOutput(&device);
  EXPECT_TRUE(ozu::test::WaitFor([&] { return device.fifo().Available() >= device.target_frames(); },
                                 "the render thread to fill the queue to its target"));
  audio::ShutdownAudioLibrary();
  audio::SetAudioOutput(nullptr);
}

// A probe the render thread is asking while the output clears it is answered before the clearing returns, so the
// output can go right after: it is never read once gone.
TEST_F(OutputTest, ClearingTheFrameProbeWaitsForTheAnswerUnderWay) {
  SoundOutput* output = StartedOutput(1);  // no device yet: the render thread stays idle
  SoundOutput::Destruct(ctx, output);
  static std::atomic<bool> answering, looked;
  answering = looked = false;
  // Each question is held until the test has looked, or half a second: long enough for a clearing that does not
  // wait to return while one is under way. The render thread asks again and again, so a test thread kept from its
  // core for longer than one answer still finds one under way.
  audio::SetFrameReadyProbe(
      [](uint32_t) {
        answering = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!looked && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        answering = false;
        return false;
      },
      1);
  audio::AudioOutput device(6);
  const uint32_t queued = audio::kLateFrameFloorFrames + 2048;  // the render thread asks before it renders
  std::vector<float> silence(size_t(queued) * audio::kBusChannels, 0.0f);
  ASSERT_EQ(device.fifo().Write(silence.data(), queued), queued);
  audio::SetAudioOutput(&device);
  ASSERT_TRUE(ozu::test::WaitFor([] { return answering.load(); }, "the render thread to ask the probe"));
  audio::SetFrameReadyProbe(nullptr, 0);
  EXPECT_FALSE(answering);
  looked = true;
  audio::ShutdownAudioLibrary();
  audio::SetAudioOutput(nullptr);
}

}  // namespace
