#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/wait_for.h"
#include "output_fixture.h"
#include "sound/api/voice_object.h"
#include "sound/core/block_kernels.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_tunables.h"
#include "vos/audio/audio_library.h"
#include "vos/kernel/system_library.h"

namespace {

std::atomic<uint32_t> g_tap_calls{0};
std::atomic<uint32_t> g_tap_arguments{0};
void TestOutputTap(uint32_t frame, uint32_t channels, uint32_t samples) {
  g_tap_arguments = channels * 1000 + samples;
  ++g_tap_calls;
}

}  // namespace

VOS_GUEST_FUNCTION(TestOutputTap);

namespace {

using namespace ozu;
using ozu::test::OutputTest;
using vos::be;
namespace audio = vos::audio;

TEST_F(OutputTest, NewObjectAndItsTeardownWithoutStart) {
  SoundOutput* output = MakeOutput();
  EXPECT_EQ(uint32_t(output->ring_length), 16u);
  EXPECT_EQ(uint32_t(output->write_count), 0u);
  EXPECT_EQ(uint32_t(output->read_count), 0xFFFFFFFFu);
  for (const auto& count : output->aux_read_count) EXPECT_EQ(uint32_t(count), 0xFFFFFFFFu);
  EXPECT_EQ(output->started, 0);
  uint32_t event = output->wake_event;
  ASSERT_NE(event, 0u);
  EXPECT_EQ(vos::kernel::WaitForObjectWrapper(event, 0, 0), vos::kernel::kWaitTimeout);
  SoundOutput::Signal(ctx, output);
  EXPECT_EQ(vos::kernel::WaitForObjectWrapper(event, 0, 0), vos::kernel::kWaitObject0);
  SoundOutput::Destruct(ctx, output);
  for (const auto& word : output->bus_buffer) EXPECT_EQ(uint32_t(word), 0u);
  EXPECT_EQ(vos::kernel::WaitForObjectWrapper(event, 0, 0), vos::kernel::kWaitFailed);
}

// Aux stream counts: objects and rings for every stream, library voices for the first three, and the map of the
// front-only flag on aux 0.
TEST_F(OutputTest, StartBuildsBusesAuxStreamsAndVoices) {
  struct Case {
    uint32_t aux_count, front_only;
    std::vector<uint8_t> aux0_outputs;
  };
  for (const Case& c : {Case{0, 1, {}}, Case{1, 1, {0, 1, 0, 1}}, Case{1, 0, {0, 1, 4, 5}}, Case{5, 1, {0, 1, 0, 1}},
                        Case{12, 0, {0, 1, 4, 5}}}) {
    audio::ShutdownAudioLibrary();
    SoundOutput* output = StartedOutput(c.aux_count, c.front_only);
    uint32_t expect_aux = std::min(c.aux_count, 8u);
    EXPECT_EQ(uint32_t(output->aux_count), expect_aux);
    for (uint32_t b = 0; b < 4; ++b) {
      uint32_t object = output->bus_object[b];
      ASSERT_NE(object, 0u);
      EXPECT_EQ(uint32_t(output->bus_buffer[b]) % 128, 0u);
      EXPECT_EQ(uint32_t(vos::GuestToHost<VoiceObject>(object)->input_buffer), uint32_t(output->bus_buffer[b]));
    }
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(output->aux_object[i] != 0u, i < expect_aux) << c.aux_count << " " << i;
      EXPECT_EQ(output->aux_buffer[i] != 0u, i < expect_aux);
      EXPECT_EQ(output->aux_voice[i] != 0u, i < std::min(expect_aux, 3u));
    }
    const RenderSource* sources = g_render_sources->entries;
    EXPECT_EQ(int32_t(sources[0].aux_index), -1);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(uint32_t(sources[1 + i].output), vos::HostToGuest(output));
      EXPECT_EQ(int32_t(sources[1 + i].aux_index), int32_t(i));
    }
    if (expect_aux) {
      audio::VoiceInfo aux0 = audio::GetVoiceInfo(output->aux_voice[0]);
      EXPECT_TRUE(aux0.started);
      EXPECT_EQ(aux0.channels, 1u);
      ASSERT_EQ(aux0.map_count, c.aux0_outputs.size());
      for (uint32_t k = 0; k < aux0.map_count; ++k) {
        EXPECT_EQ(aux0.map_input[k], 0);
        EXPECT_EQ(aux0.map_output[k], c.aux0_outputs[k]);
      }
    }
    audio::VoiceInfo music = audio::GetVoiceInfo(output->music_voice);
    EXPECT_EQ(music.channels, 2u);
    EXPECT_EQ(music.destination, uint32_t(output->submix_voice));
    EXPECT_EQ(audio::GetVoiceInfo(output->submix_voice).channels, 6u);
    SoundOutput::Destruct(ctx, output);
    for (const auto& word : output->bus_buffer) EXPECT_EQ(uint32_t(word), 0u);
    for (const auto& word : output->aux_buffer) EXPECT_EQ(uint32_t(word), 0u);
  }
}

// The ring arithmetic, in the steady state (a level of one, the late run's repeat spent): a new frame is handed
// out from its slot, a drained ring hands out the silenced fade slot (17) and counts an underrun.
TEST_F(OutputTest, BusConsumerStepsThroughTheRing) {
  SoundOutput* output = StartedOutput(1);
  struct Case {
    uint32_t write, read, expect_read, expect_slot, underruns;
  };
  const Case cases[] = {
      {0, 0xFFFFFFFF, 0xFFFFFFFF, 17, 1},  // fresh: silence
      {1, 0xFFFFFFFF, 0, 1, 0},
      {1, 0, 0, 17, 1},  // nothing newer
      {16, 15, 15, 17, 1},
      {16, 14, 15, 16, 0},
      {5, 0xFFFFFFFF, 0, 1, 0},  // the count wraps
      {0x10, 0xFFFFFFFE, 0xFFFFFFFF, 16, 0},
  };
  be<uint32_t>* w = Words(4);
  for (const Case& c : cases) {
    output->write_count = c.write;
    output->read_count = c.read;
    output->underrun_count = 0u;
    output->bus_fade_gain = 1.0f;
    output->bus_repeated = 1;
    uint64_t late = vos::audio::LateFrames();
    // What the render thread asks before it pulls a frame.
    EXPECT_EQ(SoundOutput::HasUnplayedFrame(output), c.underruns == 0) << c.write << "/" << c.read;
    SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
    EXPECT_EQ(uint32_t(output->read_count), c.expect_read) << c.write << "/" << c.read;
    EXPECT_EQ(uint32_t(output->underrun_count), c.underruns);
    EXPECT_EQ(vos::audio::LateFrames() - late, c.underruns);  // the close-down summary counts them
    const uint32_t channels[4] = {6, 5, 2, 1};
    const uint32_t bus[4] = {3, 2, 1, 0};
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(uint32_t(w[k]), uint32_t(output->bus_buffer[bus[k]]) + c.expect_slot * channels[k] * 1024);
    }
  }
  output->bus_object[1] = 0u;  // the stereo bus is absent
  SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
  EXPECT_EQ(uint32_t(w[2]), 0u);
  EXPECT_NE(uint32_t(w[0]), 0u);
  EXPECT_NE(uint32_t(w[3]), 0u);

  // A drained aux stream that never sounded hands out its silent fade slot and counts nothing.
  output->underrun_count = 0u;
  SoundOutput::AdvanceAuxRead(ctx, output, w, 0);
  EXPECT_EQ(uint32_t(w[0]), uint32_t(output->aux_buffer[0]) + 17 * 1024);
  EXPECT_EQ(uint32_t(output->aux_read_count[0]), 0xFFFFFFFFu);
  EXPECT_EQ(uint32_t(output->underrun_count), 0u);
  SoundOutput::AdvanceAuxRead(ctx, output, w, 4);  // no such stream
  EXPECT_EQ(uint32_t(w[0]), 0u);
}

// A producer that stops: the consumer is driven block by block, the producer publishing one frame per consumer
// step, then absent for a number of steps (one block, 100 ms, 2 s), then back. Every published frame is a
// constant level of one on channel 0 of the six-channel bus and on aux stream 0, and its own number on channel 1.
// What comes out never plays a frame twice in a row more than once per gap, never moves its level by more than
// the fade's 1/256 per sample, is silent through the rest of a long gap, and plays every frame in order.
TEST_F(OutputTest, ALateProducerIsHeardAsAFadeNotALoopedBlock) {
  SoundOutput* output = StartedOutput(1);
  const uint32_t n = output->ring_length;
  uint32_t next = 0;  // the number of the next frame published
  auto publish = [&] {
    const uint32_t w = output->write_count;
    be<float>* bus = Floats(output->bus_buffer[3] + ((w % n) + 1) * 6 * 1024);
    be<float>* aux = Floats(output->aux_buffer[0] + ((output->aux_write_count[0] % n) + 1) * 1024);
    for (uint32_t i = 0; i < 256; ++i) {
      bus[i] = 1.0f;
      bus[256 + i] = float(next);
      aux[i] = 1.0f;
    }
    ++next;
    output->write_count = w + 1;
    output->aux_write_count[0] = output->aux_write_count[0] + 1u;
  };
  std::vector<float> level, aux_level, number;  // per sample
  auto consume = [&] {
    be<uint32_t>* w = Words(4);
    SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
    const be<float>* bus = Floats(w[0]);
    SoundOutput::AdvanceAuxRead(ctx, output, &w[0], 0);
    const be<float>* aux = Floats(w[0]);
    for (uint32_t i = 0; i < 256; ++i) {
      level.push_back(bus[i]);
      aux_level.push_back(aux[i]);
      number.push_back(float(bus[i]) > 0.0f ? float(bus[256 + i]) / float(bus[i]) : -1.0f);
    }
  };
  for (uint32_t gap : {1u, 19u, 375u}) {
    level.clear();
    aux_level.clear();
    number.clear();
    const uint32_t first = next;
    const uint64_t repeated = vos::audio::RepeatedLateFrames(), silenced = vos::audio::SilencedLateFrames();
    for (int k = 0; k < 8; ++k) publish(), consume();
    for (uint32_t k = 0; k < gap; ++k) consume();
    for (int k = 0; k < 8; ++k) publish(), consume();
    SCOPED_TRACE(testing::Message() << "a gap of " << gap << " blocks");
    EXPECT_EQ(vos::audio::RepeatedLateFrames() - repeated, 1u);
    EXPECT_EQ(vos::audio::SilencedLateFrames() - silenced, gap - 1);
    for (const std::vector<float>* v : {&level, &aux_level}) {
      float steepest = 0.0f;
      for (size_t i = 1; i < v->size(); ++i) steepest = std::max(steepest, std::fabs((*v)[i] - (*v)[i - 1]));
      EXPECT_LE(steepest, 1.0f / 256.0f + 1e-6f);
    }
    // Block by block: the frame each carries (or silence), in order, one repeat at most.
    std::vector<int> blocks;
    for (size_t b = 0; b < number.size() / 256; ++b) {
      int frame = -1;
      for (uint32_t i = 0; i < 256; ++i)
        if (number[b * 256 + i] >= 0.0f) frame = int(std::lround(number[b * 256 + i]));
      blocks.push_back(frame);
    }
    int repeats = 0, expect = int(first);
    for (size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b] == -1) continue;
      if (b > 0 && blocks[b] == blocks[b - 1]) {
        ++repeats;
        continue;
      }
      EXPECT_EQ(blocks[b], expect) << "block " << b;
      expect = blocks[b] + 1;
    }
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(expect, int(next));  // every frame was heard
    for (size_t b = 8 + 1; b < 8 + gap; ++b) EXPECT_EQ(blocks[b], -1) << "block " << b << " of the gap sounds";
    // Back at full level one block after the producer returned.
    EXPECT_EQ(level.back(), 1.0f);
  }
}

TEST_F(OutputTest, PreparingTheRenderSlotSilencesFourteenBlocks) {
  SoundOutput* output = StartedOutput(1);
  const uint32_t channels[4] = {1, 2, 5, 6};
  for (uint32_t b = 0; b < 4; ++b) {
    be<float>* ring = Floats(output->bus_buffer[b]);
    for (uint32_t i = 0; i < 2 * channels[b] * 256; ++i) ring[i] = 1.0f;
  }
  SoundOutput::PrepareBusSlot(output, 0);
  for (uint32_t b = 0; b < 4; ++b) {
    be<float>* ring = Floats(output->bus_buffer[b]);
    for (uint32_t i = 0; i < channels[b] * 256; ++i) ASSERT_EQ(float(ring[i]), 0.0f);
    EXPECT_EQ(float(ring[channels[b] * 256]), 1.0f);  // slot 1 untouched
    EXPECT_EQ(uint32_t(vos::GuestToHost<VoiceObject>(output->bus_object[b])->input_buffer),
              uint32_t(output->bus_buffer[b]));
  }
  SoundOutput::PrepareBusSlot(output, 3);
  EXPECT_EQ(uint32_t(vos::GuestToHost<VoiceObject>(output->bus_object[3])->input_buffer),
            uint32_t(output->bus_buffer[3]) + 3 * 6 * 1024);
  EXPECT_EQ(SoundOutput::GetBus5Slot(output, 2), uint32_t(output->bus_buffer[2]) + 2 * 5 * 1024);
  EXPECT_EQ(SoundOutput::GetAuxSlot(output, 2, 0), uint32_t(output->aux_buffer[0]) + 2 * 1024);
  EXPECT_EQ(SoundOutput::GetAuxSlot(output, 2, 1), 0u);
}

// The worker renders ahead until the ring is full: 15 frames, 14 with the hold.
TEST_F(OutputTest, WorkerFillsTheRingAheadOfPlayback) {
  for (uint8_t hold : {0, 1}) {
    audio::ShutdownAudioLibrary();
    *g_output_hold_applied = 0;
    g_output_hold->value = hold;
    SoundOutput* output = StartedOutput(1);
    output->started = 1;
    uint32_t passes = 0;
    while (!SoundOutput::MustWait(ctx, output) && passes < 40) {
      SoundOutput::RenderPass(ctx, output);
      ++passes;
    }
    EXPECT_EQ(uint32_t(output->write_count), hold ? 14u : 15u);
    EXPECT_EQ(uint32_t(output->aux_write_count[0]), hold ? 14u : 15u);
    // One published frame played frees one slot.
    be<uint32_t>* w = Words(4);
    SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
    EXPECT_FALSE(SoundOutput::MustWait(ctx, output));
  }
}

// A pass that finds the ring full, as the tap's unpaced passes do when they outrun playback, publishes nothing:
// the slot being played keeps its frame and no count moves.
TEST_F(OutputTest, APassOnAFullRingLeavesTheSlotBeingPlayedAlone) {
  SoundOutput* output = StartedOutput(1);
  output->started = 1;
  while (!SoundOutput::MustWait(ctx, output)) SoundOutput::RenderPass(ctx, output);
  ASSERT_EQ(uint32_t(output->write_count), 15u);
  // Nothing played yet: the slot being played is the last one, where the next frame would go.
  be<float>* playing = Floats(output->bus_buffer[3] + 16 * 6 * 1024);
  be<float>* aux_playing = Floats(output->aux_buffer[0] + 16 * 1024);
  playing[5] = 7.0f;
  aux_playing[5] = 7.0f;
  SoundOutput::RenderPass(ctx, output);
  EXPECT_EQ(float(playing[5]), 7.0f);
  EXPECT_EQ(float(aux_playing[5]), 7.0f);
  EXPECT_EQ(uint32_t(output->write_count), 15u);
  EXPECT_EQ(uint32_t(output->aux_write_count[0]), 15u);
}

// With two aux streams the worker also waits for aux stream 1's consumer; with one it never does.
TEST_F(OutputTest, OnlyAuxStreamOneHoldsTheWorker) {
  for (uint32_t aux_count : {1u, 2u}) {
    audio::ShutdownAudioLibrary();
    SoundOutput* output = StartedOutput(aux_count);
    output->started = 1;
    be<uint32_t>* w = Words(4);
    uint32_t passes = 0;
    while (!SoundOutput::MustWait(ctx, output) && passes < 40) {
      SoundOutput::RenderPass(ctx, output);
      SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
      ++passes;
    }
    EXPECT_EQ(passes, aux_count == 1 ? 40u : 15u);
  }
}

TEST_F(OutputTest, PassesPublishSilenceAndOnlyHandleTheHoldBeforeTheStart) {
  SoundOutput* output = StartedOutput(3);
  be<float>* slot1 = Floats(output->bus_buffer[3] + 6 * 1024);
  slot1[5] = 7.0f;
  // Before the start: the hold is applied, nothing renders.
  g_output_hold->value = 1;
  SoundOutput::WorkerPass(ctx, output);
  EXPECT_EQ(uint32_t(output->write_count), 0u);
  EXPECT_EQ(uint32_t(*g_sound_pass_count), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(audio::GetVoiceInfo(output->aux_voice[i]).control_calls, 1u);
  SoundOutput::WorkerPass(ctx, output);  // the hold stays on: no more calls
  g_output_hold->value = 0;
  output->started = 1;
  SoundOutput::WorkerPass(ctx, output);  // engine 0: still prepares, copies and publishes
  for (uint32_t i = 0; i < 3; ++i) {
    audio::VoiceInfo info = audio::GetVoiceInfo(output->aux_voice[i]);
    EXPECT_EQ(info.control_calls, 2u);
    EXPECT_FALSE(info.held);
  }
  EXPECT_EQ(uint32_t(output->write_count), 1u);
  EXPECT_EQ(uint32_t(output->aux_write_count[2]), 1u);
  EXPECT_EQ(float(slot1[5]), 0.0f);
  EXPECT_EQ(uint32_t(*g_sound_pass_count), 1u);
}

TEST_F(OutputTest, TapSettersAndReverbForwarding) {
  StartOutputTap(0x1234, 1.0f);
  StartOutputTap(0x1234, 1.0f);
  EXPECT_EQ(uint32_t(g_output_tap->mode), 1u);
  EXPECT_EQ(float(g_output_tap->budget), 2.0f);
  StopOutputTap();
  EXPECT_EQ(uint32_t(g_output_tap->mode), 0u);
  EXPECT_EQ(float(g_output_tap->budget), 2.0f);
  EXPECT_EQ(uint32_t(g_output_tap->tap), 0x1234u);

  SoundOutput* output = StartedOutput(1);
  SoundOutput::SetAuxReverb(ctx, output, 0x5000, 1);  // no aux voice 1: no call
  SoundOutput::SetAuxReverb(ctx, output, 0x5000, 9);
  EXPECT_EQ(audio::GetVoiceInfo(output->aux_voice[0]).reverb_record, 0u);
  SoundOutput::SetAuxReverb(ctx, output, 0x5000, 0);
  EXPECT_EQ(audio::GetVoiceInfo(output->aux_voice[0]).reverb_record, 0x5000u);
  SoundOutput::SetSubmixFloat(ctx, output, 0.25f);
  SoundOutput::SetSubmixWord(ctx, output, 9);
  audio::VoiceInfo submix = audio::GetVoiceInfo(output->submix_voice);
  EXPECT_EQ(submix.submix_level, 0.25f);
  EXPECT_EQ(submix.submix_word, 9u);
}

TEST_F(OutputTest, MusicCallbackSubmitsOnlyWhenIdleWithDataAndRoom) {
  SoundOutput* output = StartedOutput(1);
  auto* engine = machine.New<SoundEngine>();
  *g_sound_engine = vos::HostToGuest(engine);
  uint32_t voice = output->music_voice;
  uint32_t data = machine.heap().AllocZeroed(2048);
  engine->music_idle = 0u;
  MusicVoiceCallback(ctx, data, voice);
  engine->music_idle = 1u;
  MusicVoiceCallback(ctx, 0, voice);
  EXPECT_EQ(audio::GetVoiceInfo(voice).queued_buffers, 0u);
  for (int i = 0; i < 3; ++i) MusicVoiceCallback(ctx, data, voice);
  EXPECT_EQ(audio::GetVoiceInfo(voice).queued_buffers, 2u);  // the third found the state bit clear
}

// The tap: a budget of three frames renders three without pacing and then holds the worker; stopping the tap
// with budget left spends it frame by frame, then pacing resumes.
TEST_F(OutputTest, TapBudgetRunsTheWorkerOnItsOwnThread) {
  SoundOutput* output = StartedOutput(1);
  g_tap_calls = 0;
  StartOutputTap(vos::GuestAddressOf<&TestOutputTap>(), 3.0f);
  ASSERT_EQ(SoundThread::Start(ctx, &output->thread, 0), 1u);
  __atomic_store_n(&output->started, uint8_t(1), __ATOMIC_RELEASE);
  const ozu::test::CannotCome worker =
      ozu::test::GuestThreadsEnded({output->thread.handle}, "the sound worker has ended");
  ASSERT_TRUE(ozu::test::WaitFor([] { return g_tap_calls.load() >= 3; }, "the tap's three frames", worker));
  EXPECT_EQ(g_tap_arguments.load(), 6u * 1000 + 256);
  StopOutputTap();
  // Paced again: the ring fills (15 published frames ahead of playback), and the tap is not called.
  ASSERT_TRUE(ozu::test::WaitFor([&] { return SoundOutput::MustWait(ctx, output) != 0; }, "the ring to fill", worker));
  EXPECT_EQ(g_tap_calls.load(), 3u);

  StartOutputTap(vos::GuestAddressOf<&TestOutputTap>(), 2.0f);
  StopOutputTap();
  be<uint32_t>* w = Words(4);
  SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
  ASSERT_TRUE(ozu::test::WaitFor([] { return g_tap_calls.load() >= 5; }, "the tap's two frames more", worker));
  uint32_t before = ozu::AtomicLoad(*g_sound_pass_count);
  ASSERT_TRUE(ozu::test::WaitFor([&] { return SoundOutput::MustWait(ctx, output) != 0; }, "the ring to fill again",
                                 worker));
  EXPECT_EQ(g_tap_calls.load(), 5u);
  EXPECT_GE(ozu::AtomicLoad(*g_sound_pass_count), before);

  __atomic_store_n(g_sound_stop.get(), uint8_t(1), __ATOMIC_RELEASE);
  EXPECT_EQ(vos::kernel::WaitForObjectWrapper(output->thread.handle, vos::kernel::kWaitInfinite, 0),
            vos::kernel::kWaitObject0);
}

}  // namespace
