/*
 * Checks an effect that derives two surround channels from the difference of the fronts, and the
 * engine's counter report. The upmix tests share one six-channel block, which the effect processes
 * in place: it records front and surround energies in a wrapping window, derives a target gain
 * from the levels, and ramps the surrounds towards it. State carries over from one Process call to
 * the next, so the order and number of calls decide the expected values. The snapshot test instead
 * sets global counters by hand and reads the report back word by word.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "output_fixture.h"
#include "sound/api/counter_snapshot.h"
#include "sound/streams/output_stage.h"
#include "sound/api/surround_upmix.h"
#include "sound/core/sound_engine.h"

namespace {

using namespace ozu;
using ozu::test::OutputTest;
using vos::be;
namespace audio = vos::audio;

class UpmixTest : public OutputTest {
 protected:
  void SetUp() override {
    effect = api::SurroundUpmixEffect::Construct(machine.New<api::SurroundUpmixEffect>(), 0x99);
    uint32_t raw = machine.heap().AllocZeroed(6 * 1024 + 128);
    block = (raw + 127) & ~127u;
    context = machine.heap().AllocZeroed(sizeof(audio::RenderFormat));
    auto* format = vos::GuestToHost<audio::RenderFormat>(context);
    format->channels = 6;
    format->block = block;
  }
  // Channels lie one after another, 1024 bytes apart: 0 and 1 are the fronts, 2 the centre, 3 the
  // low-frequency channel, 4 and 5 the surrounds.
  be<float>* Channel(uint32_t c) { return Floats(block + c * 1024); }
  void Fill(uint32_t c, float v) {
    for (uint32_t i = 0; i < 256; ++i) Channel(c)[i] = v;
  }
  api::SurroundUpmixEffect* effect = nullptr;
  uint32_t block = 0, context = 0;
};

TEST_F(UpmixTest, SilenceAndEqualFrontsSkipTheGainStage) {
  // Silence makes the levels zero; a NaN from dividing by them would fail the equalities below.
  for (int q = 0; q < 3; ++q) api::SurroundUpmixEffect::Process(ctx, effect, context);
  EXPECT_EQ(float(effect->surround_rms), 0.0f);
  EXPECT_EQ(float(Channel(4)[10]), 0.0f);
  EXPECT_EQ(uint32_t(effect->mode), 2u);
  // Equal fronts have no difference, so the surround level stays 0 while the front level rises.
  // The index of 3 after 67 calls fits a window whose length divides 64.
  for (int q = 0; q < 64; ++q) {
    Fill(0, 0.3f);
    Fill(1, 0.3f);
    api::SurroundUpmixEffect::Process(ctx, effect, context);
  }
  EXPECT_EQ(float(effect->surround_rms), 0.0f);
  EXPECT_GT(float(effect->front_rms), 0.0f);
  EXPECT_EQ(float(effect->target_gain), 0.0f);
  EXPECT_EQ(uint32_t(effect->window_index), 3u);  // 67 quanta: the window has wrapped
}

TEST_F(UpmixTest, FirstQuantumEnergiesAndTheRamp) {
  Fill(0, 1.0f);
  Fill(1, 0.0f);
  Fill(2, 0.7f);
  Fill(3, 0.9f);
  api::SurroundUpmixEffect::Process(ctx, effect, context);
  // The front energy is 256 x (1 + 0). The surrounds before gain are +1 and -1, so theirs is 256 x
  // (1 + 1) = 512.
  EXPECT_EQ(float(effect->front_energy[0]), 256.0f);
  EXPECT_EQ(float(effect->surround_energy[0]), 512.0f);
  EXPECT_EQ(uint32_t(effect->window_index), 1u);
  EXPECT_EQ(float(Channel(2)[5]), 0.7f);  // centre and low-frequency untouched
  EXPECT_EQ(float(Channel(3)[5]), 0.9f);
  // The gain starts at the previous target (0, with continuity 1) and runs linearly; SL = +1 x g, SR = -1 x g.
  float t = effect->target_gain;
  EXPECT_GT(t, 0.0f);
  EXPECT_EQ(float(Channel(4)[0]), 0.0f);
  // The ramp starts from 0, so sample 1 is exactly one step and sample 255 must be 255 of them.
  float step = float(Channel(4)[1]);
  EXPECT_GT(step, 0.0f);
  EXPECT_FLOAT_EQ(float(Channel(4)[255]), 255.0f * step);
  EXPECT_FLOAT_EQ(float(Channel(5)[255]), -255.0f * step);
  // With smoothing 1 the ramp ends where the new target begins the next quantum.
  be<uint32_t>* v = Words(2);
  *reinterpret_cast<be<float>*>(v) = 1.0f;
  ASSERT_EQ(api::SurroundUpmixEffect::SetParameter(effect, 1, 0, v), 0u);
  Fill(0, 1.0f);
  Fill(1, 0.0f);
  // Read before Process, which replaces the target.
  float previous = effect->target_gain;
  api::SurroundUpmixEffect::Process(ctx, effect, context);
  float next = effect->target_gain;
  EXPECT_FLOAT_EQ(float(Channel(4)[0]), previous);
  // Sample 255 is 255/256 of the way, as the last step falls on the next quantum's first sample.
  // From 0.2 to 0.6 it would be about 0.5984. The surrounds still held the earlier ramp, so the
  // match also shows that they are overwritten, not added to.
  EXPECT_NEAR(float(Channel(4)[255]), previous + (next - previous) * 255.0f / 256.0f, 1e-6f);
}

TEST_F(UpmixTest, ParametersAreRangeChecked) {
  struct Case {
    uint8_t index;
    uint32_t raw;
    uint32_t status;
  };
  // The parameter word carries a float as its bits; parameter 4, the mode, is a plain integer.
  auto f = [](float x) { return std::bit_cast<uint32_t>(x); };
  const Case cases[] = {
      {0, f(1.5f), audio::kAudioFailure}, {0, f(0.25f), 0},     {1, f(-0.1f), audio::kAudioFailure},
      {2, f(1.0f), 0},                     {3, f(2.0f), audio::kAudioFailure},
      {3, f(std::numeric_limits<float>::quiet_NaN()), 0},  // a NaN passes the range test
      {4, 3, audio::kAudioFailure},        {4, 2, 0},         {5, 0, audio::kAudioFailure},
  };
  be<uint32_t>* v = Words(2);
  for (const Case& c : cases) {
    v[0] = c.raw;
    EXPECT_EQ(api::SurroundUpmixEffect::SetParameter(effect, c.index, 0, v), c.status) << int(c.index);
  }
  // The cases run in order on one effect, so these are the last accepted values of parameters 0, 4
  // and 3.
  EXPECT_EQ(float(effect->surround_scale), 0.25f);
  EXPECT_EQ(uint32_t(effect->mode), 2u);
  EXPECT_TRUE(std::isnan(float(effect->front_scale)));
  // Nonzero words beforehand show that a refused read clears both.
  v[0] = 0x1234u;
  v[1] = 0x5678u;
  EXPECT_EQ(api::SurroundUpmixEffect::GetParameter(effect, 5, 0, v), audio::kAudioFailure);
  EXPECT_EQ(uint32_t(v[0]), 0u);
  EXPECT_EQ(uint32_t(v[1]), 0u);
  EXPECT_EQ(api::SurroundUpmixEffect::GetParameter(effect, 0, 0, v), 0u);
  EXPECT_EQ(*reinterpret_cast<be<float>*>(v), 0.25f);
  EXPECT_EQ(api::SurroundUpmixEffect::Release(effect), 0u);
  EXPECT_EQ(uint32_t(effect->ref_count), 0u);
}

TEST_F(OutputTest, CounterSnapshotCopiesSumsAndClearsTheEventCount) {
  auto* engine = machine.New<SoundEngine>();
  engine->table = kSoundEngineVTable.guest();
  // This count comes from the engine object, which the snapshot finds through the global pointer;
  // the other words come from global counters.
  engine->loaded_data.count = 3u;
  *g_sound_engine = vos::HostToGuest(engine);
  auto* report = machine.New<SoundCounterSnapshot>();
  SoundEngine::GetCounterSnapshot(ctx, vos::HostToGuest(report), 0);
  EXPECT_EQ(uint32_t(report->node_count), 0u);
  EXPECT_EQ(uint32_t(report->typed_node_count), 0u);
  EXPECT_EQ(uint32_t(report->laid_out_object_count), 0u);
  EXPECT_EQ(uint32_t(report->voice_holder_count), 0u);
  EXPECT_EQ(uint32_t(report->xma_voice_count), 0u);
  EXPECT_EQ(uint32_t(report->loaded_data_count), 3u);

  be<uint32_t>* counters[] = {g_typed_node_count.get(),      g_typed_node_activity.get(),
                              g_laid_out_object_count.get(), g_laid_out_object_activity.get(),
                              g_voice_holder_count.get(),    g_active_flag_count.get(),
                              g_processing_object_count.get(), g_reserved_counter.get(),
                              g_xma_voice_count.get(),       g_xma_live_context_sets.get(),
                              g_engine_event_count.get(),    g_engine_event_total.get()};
  // Distinct values from 10 to 120 make a swapped counter visible.
  for (uint32_t i = 0; i < 12; ++i) *counters[i] = 10 * (i + 1);
  SoundEngine::GetCounterSnapshot(ctx, vos::HostToGuest(report), 0);
  // The first two words are sums over typed nodes and laid-out objects: 10 + 30 counts and 20 + 40
  // activities. The twelve counters follow in order, then the engine's 3.
  const uint32_t expect[15] = {10 + 30, 20 + 40, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 3};
  // Walks the report as 15 consecutive words, so the order of its fields is part of what is
  // tested.
  const be<uint32_t>* words = &report->node_count;
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(uint32_t(words[i]), expect[i]) << "word " << i;
  EXPECT_EQ(uint32_t(*g_engine_event_count), 0u);
  // The previous snapshot cleared the event count, so this one reports 0 events while the total
  // stays at 120.
  SoundEngine::GetCounterSnapshot(ctx, vos::HostToGuest(report), 0);
  EXPECT_EQ(uint32_t(report->event_count), 0u);
  EXPECT_EQ(uint32_t(report->event_total), 120u);
}

}  // namespace
