/*
 * Plays compressed voices block by block and compares the output with what the encoder's own
 * decoder reconstructs from the same stream. A voice decodes into two halves of 1024 frames: the
 * decoder fills one (fill_half, fill_frames) while rendering reads the other (read_half,
 * read_frames), 256 frames a block. The first render takes a context set and output slots.
 * Stopping or seeking queues that set, and DrainReleaseQueue gives it back later, so the tests
 * drain before they compare the live count. Several tests write the voice's fields directly to set
 * up a state at a half's edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/common/guest_virtual.h"
#include "sound/players/sample_player_constants.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_output.h"
#include "sound/objects/engine_globals.h"
#include "sound/players/sample_player.h"
#include "tests/game/sound/voice_support.h"
#include "sound/voices/xma_voice.h"
#include "tests/game/sound/voices/voice_fixture.h"
#include "tests/game/sound/voices/xma_test_util.h"

namespace ozu::test {

// Declared outside the unnamed namespace below: inside it they would get internal linkage and name
// different functions.
void RouteEndMessages(GuestMachine& machine, uint8_t code, uint32_t payload);
std::vector<std::pair<int64_t, int64_t>> RoutedEndMessages();
void ResetEndRoute();

namespace {

namespace xma = vos::audio;
using sound_banks::CompressedStream;

// Gives each test a new voice pool, a cleared context table, zeroed counters and one output block.
// Voices are built in guest memory, because the code under test works with guest addresses.
class XmaVoiceTest : public VoiceTest {
 protected:
  XmaVoiceTest() {
    ResetEndRoute();  // the route is process-wide: a test that sets none must not see the last test's messages
    XmaVoicePool::CreateVoicePool(ctx);
    uint32_t table = vos::GuestNew(kXmaContextCount * kXmaContextBytes);
    std::memset(vos::GuestToHost(table), 0, kXmaContextCount * kXmaContextBytes);
    *g_xma_context_table = table;
    *g_xma_context_count = kXmaContextCount;
    *g_sound_pass_count = 0u;
    *g_xma_anti_alias = 0;
    context = Zeroed(uint32_t(sizeof(BlockContext)), 16);
    Ctx()->blocks_per_interval = 1;
    // Room for two channels of 256 floats: 2 * 256 * 4 = 2048 bytes.
    out = Zeroed(uint32_t(2048), 128);
  }
  BlockContext* Ctx() { return vos::GuestToHost<BlockContext>(context); }

  // A negative `stream` makes a memory voice, whose bytes are placed in guest memory. Otherwise
  // the data address stays 0 and the bytes come from the stream voice with that id. The seek table
  // is placed in both cases.
  XmaVoice* Voice(const CompressedStream& s, uint8_t channels, bool loop, uint8_t resample, int32_t stream = -1,
                  uint32_t rate = 48000) {
    uint32_t memory = Zeroed(uint32_t(sizeof(XmaVoice)), 16);
    XmaSourceDescriptor d{};
    d.channels = channels;
    d.data_size = uint32_t(s.data.size());
    d.sample_rate = rate;
    d.frame_count = s.frame_count;
    d.data = stream < 0 ? Place(s.data) : 0u;
    d.seek_table = PlaceWords(s.seek);
    d.loop_start = s.loop_start;
    d.loop_end = s.loop_end;
    d.looping = loop;
    d.stream_voice = stream;
    XmaVoice* v = vos::GuestToHost<XmaVoice>(memory);
    XmaVoice::Construct(ctx, v, 8, resample, &d);
    return v;
  }
  uint32_t Render(XmaVoice* v) { return XmaVoiceRender(ctx, v, out, Ctx()); }
  // The output is planar, one channel after the other, so channel 1 starts 1024 bytes (256 floats)
  // in.
  float Out(uint32_t channel, uint32_t i) { return vos::GuestToHost<be<float>>(out + 1024 * channel)[i]; }
  // Exact for each 16-bit value: it fits a float's mantissa and the divisor is a power of two.
  // That is why the tests can compare with ASSERT_EQ and no tolerance.
  static float S(int16_t v) { return float(v) / 32768.0f; }
  // The end message goes to a typed node of a routing instance made current on this test's engine.
  void NotifyEndsTo(XmaVoice* v, uint32_t payload, uint8_t code) {
    XmaVoice::SetEndNotify(v, payload, code);
    RouteEndMessages(machine, code, payload);
  }
  std::vector<std::pair<int64_t, int64_t>> EndMessages() { return RoutedEndMessages(); }
  uint32_t context = 0, out = 0;
};

TEST_F(XmaVoiceTest, AMemoryVoicePlaysTheDecodedSamplesThenEnds) {
  for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
    SCOPED_TRACE(int(channels));
    // The encoder works in frames of 512 samples, so 3000 round up to 6 * 512 = 3072. That is
    // three whole halves, or the 12 blocks rendered below.
    CompressedStream s = sound_banks::EncodeCompressed(Signal(3000, channels), channels);
    std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, channels);
    XmaVoice* v = Voice(s, channels, false, 0);
    XmaVoice::Play(v);
    NotifyEndsTo(v, 0x1234, '6');
    // Read after Play and before the first render: the set is taken by rendering, so the count is
    // still the old one here.
    uint32_t live = *g_xma_live_context_sets;
    for (uint32_t block = 0; block < 12; ++block) {
      ASSERT_EQ(Render(v), 1u) << block;
      for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < 256; ++i)
          ASSERT_EQ(Out(c, i), S(decoded[(block * 256 + i) * channels + c])) << block << " " << i;
    }
    EXPECT_EQ(uint32_t(*g_xma_live_context_sets), live + 1);
    EXPECT_EQ(uint32_t(v->position), 0u);  // 3072 samples: wrapped at the length
    EXPECT_FLOAT_EQ(XmaVoice::GetProgress(v), float(3072) / float(s.data.size() / (2 * channels)));
    // The decoder ran dry with no full half left: the end message, the voice stops itself, nothing written.
    vos::GuestToHost<be<float>>(out)[0] = 9.0f;
    EXPECT_EQ(Render(v), 0u);
    // 9.0 lies outside the range of a decoded sample, so finding it unchanged proves that the
    // failed render left the buffer alone.
    EXPECT_EQ(Out(0, 0), 9.0f);
    ASSERT_EQ(EndMessages().size(), 1u);
    EXPECT_EQ(EndMessages()[0], std::make_pair(int64_t('6'), int64_t(0x1234)));
    EXPECT_EQ(XmaVoice::IsPlaying(v), 0);
    EXPECT_EQ(uint32_t(v->contexts), 0u);  // stopping queued the set for release
    XmaVoicePool::DrainReleaseQueue(ctx);
    EXPECT_EQ(uint32_t(*g_xma_live_context_sets), live);
  }
}

TEST_F(XmaVoiceTest, ASoundOfPartHalvesPlaysItsLastFramesBeforeItEnds) {
  // The decoder stops with the filling half part full: those frames still play, silence pads the half.
  struct Case {
    uint32_t frames;
    // Each length is an odd multiple of 512, so the last half ends up with 512 of its 1024 frames.
    uint8_t channels;
  } cases[] = {{512, 1}, {1536, 1}, {2560, 1}, {2560, 2}, {3584, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << int(c.channels) << " channels");
    ResetEndRoute();
    CompressedStream s = sound_banks::EncodeCompressed(Signal(c.frames, c.channels), c.channels);
    std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, c.channels);
    // Whole frames leave the encoder nothing to pad, so the silence expected after the last frame
    // must come from the voice.
    ASSERT_EQ(decoded.size(), size_t(c.frames) * c.channels);
    XmaVoice* v = Voice(s, c.channels, false, 0);
    XmaVoice::Play(v);
    NotifyEndsTo(v, 0x54, '6');  // a word-aligned slot, as the engine lays them out
    uint32_t blocks = 0;
    // A failed render leaves the loop before the increment, so `blocks` counts played blocks. The
    // longest case needs 16; the limit of 40 stops a voice that never ends.
    for (; blocks < 40 && Render(v); ++blocks) {
      ASSERT_TRUE(EndMessages().empty()) << blocks;
      for (uint32_t ch = 0; ch < c.channels; ++ch)
        for (uint32_t i = 0; i < 256; ++i) {
          uint32_t frame = blocks * 256 + i;
          float want = frame < c.frames ? S(decoded[frame * c.channels + ch]) : 0.0f;
          ASSERT_EQ(Out(ch, i), want) << "frame " << frame << " channel " << ch;
        }
    }
    // For 1536 frames: (1536 + 1023) / 1024 = 2 halves, 8 blocks, of which the last two are
    // silence.
    EXPECT_EQ(blocks, (c.frames + 1023) / 1024 * 4);  // whole halves, the last padded
    EXPECT_EQ(EndMessages().size(), 1u);
    EXPECT_EQ(XmaVoice::IsPlaying(v), 0);
    XmaVoicePool::DrainReleaseQueue(ctx);
  }
}

TEST_F(XmaVoiceTest, ALoopingVoiceRepeatsAndWrapsItsPosition) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(1000, 1), 1);  // 1024 samples
  std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, 1);
  XmaVoice* v = Voice(s, 1, true, 0);
  // Ten blocks are 2560 samples, two and a half passes over the loop. After the fourth block the
  // position is 1024 % 1024 = 0.
  for (uint32_t block = 0; block < 10; ++block) {
    ASSERT_EQ(Render(v), 1u) << block;
    for (uint32_t i = 0; i < 256; i += 17) ASSERT_EQ(Out(0, i), S(decoded[(block * 256 + i) % 1024])) << block;
    EXPECT_EQ(uint32_t(v->position), (block + 1) * 256 % 1024);
  }
  EXPECT_TRUE(EndMessages().empty());
}

TEST_F(XmaVoiceTest, ResamplingLagsOneSampleAtRateOneAndStepsWithTheRate) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(8192, 1), 1);
  std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, 1);
  XmaVoice* v = Voice(s, 1, false, 1);
  ASSERT_EQ(Render(v), 1u);
  EXPECT_EQ(Out(0, 0), 0.0f);  // the history sample
  for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(Out(0, i), S(decoded[i - 1])) << i;
  EXPECT_EQ(float(v->history), S(decoded[255]));
  struct Case {
    float rate;
    // Source samples used up by one block of 256 outputs, such as 256 * 1.5 = 384. The 1.5 case
    // has to stay last, because the filter check after the loop reads the coefficients it leaves
    // in the voice.
    uint32_t step;
  } cases[] = {{2.0f, 512}, {0.5f, 128}, {1.5f, 384}};
  for (const Case& c : cases) {
    // Start and target are set alike so that the rate does not glide within the block, which would
    // change the step.
    v->rate_start = c.rate;
    v->rate_target = c.rate;
    uint32_t before = v->position;
    ASSERT_EQ(Render(v), 1u);
    EXPECT_EQ(uint32_t(v->position) - before, c.step) << c.rate;
  }
  // The anti-alias filter follows the rate: cutoff 0.5 / 1.5 at 1.5.
  be<float> b, a;
  DesignAntiAliasFilter(kPlayerCutoffScale * (0.5f / 1.5f), &b, &a);
  EXPECT_EQ(float(v->filter_b), float(b));
  EXPECT_EQ(float(v->filter_a_vec[3]), float(a));
  // With the switch on, the block filter runs over the step and the voice filters the element past it from
  // its input, also when the step (300) is not a whole number of filter groups.
  *g_xma_anti_alias = 1;
  // A new voice, so its filter and history start from zero as the reference loop below does. The
  // switch stays on until the next test's constructor clears it.
  XmaVoice* f = Voice(s, 1, false, 1);
  f->rate_start = 300.0f / 256.0f;
  f->rate_target = 300.0f / 256.0f;
  ASSERT_EQ(Render(f), 1u);
  float fb = f->filter_b, fa = f->filter_a, x1 = 0.0f, y1 = 0.0f;
  // A scalar copy of the filter, y = b * (x + previous x) + a * previous y. Element 0 is the zero
  // history sample, and elements 1 to 300 are the step's input. The result for element 300, input
  // sample 299, is what the voice must carry over as history.
  for (uint32_t k = 0; k <= 300; ++k) {
    float x = k ? S(decoded[k - 1]) : 0.0f;
    y1 = fb * (x + x1) + fa * y1;
    x1 = x;
  }
  EXPECT_NEAR(float(f->history), y1, 1e-6f);
}

TEST_F(XmaVoiceTest, AStreamVoicePlaysWhatItsStreamDelivers) {
  InstallStreamFileHooks();
  VoiceManager* vm = MakeEngineVoices(ctx);
  CompressedStream s = sound_banks::EncodeCompressed(Signal(20 * 512, 2), 2);
  std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, 2);
  // The stream's data starts 512 bytes into the file.
  std::vector<uint8_t> file(512 + s.data.size(), 0xEE);
  // The 0xEE bytes in front make a read from the wrong offset visible. data_start and data_end are
  // offsets in the file, so both include these 512 bytes.
  std::copy(s.data.begin(), s.data.end(), file.begin() + 512);
  g_stream_files["music"] = file;
  int32_t slot = VoiceManager::OpenStream(ctx, vm, machine.String("music"));
  vos::GuestLocal<VoiceDescriptor> d(ctx);
  *d = VoiceDescriptor{};
  d->block_size = 2048;
  d->segment_size = 8192;
  d->prefill_segments = 2;
  d->segment_count = 4;
  d->data_start = 512;
  d->data_end = uint32_t(file.size());
  d->stream_slot = slot;
  int32_t id = int32_t(VoiceManager::CreateVoice(ctx, vm, d.get()));
  ASSERT_GE(id, 0);
  XmaVoice* v = Voice(s, 2, false, 0, id);
  std::vector<float> left, right;
  // A render may return 0 while the stream has too little data, and such a block adds nothing to
  // the vectors. The comparison therefore accepts waiting but no lost or repeated samples. The
  // limit of 200 ends the loop if the stream stalls.
  for (int block = 0; block < 200 && left.size() < 4096; ++block) {
    if (Render(v)) {
      for (uint32_t i = 0; i < 256; ++i) {
        left.push_back(Out(0, i));
        right.push_back(Out(1, i));
      }
    }
    VoiceManager::Update(ctx, vm);
    // The read thread's work is called directly, between two manager updates, so the stream
    // advances at a fixed point of each pass.
    StreamReadThread::RunOnce(ctx, &vm->read_thread);
    VoiceManager::Update(ctx, vm);
  }
  ASSERT_GE(left.size(), 4096u);
  for (uint32_t i = 0; i < 4096; ++i) {
    ASSERT_EQ(left[i], S(decoded[2 * i])) << i;
    ASSERT_EQ(right[i], S(decoded[2 * i + 1])) << i;
  }
  XmaVoice::Stop(ctx, v);
  // Stopping the player also asks its stream voice to stop; that request is still pending here.
  EXPECT_TRUE(VoiceManager::IsVoiceStopPending(ctx, vm, uint32_t(id)));
}

TEST_F(XmaVoiceTest, StartingWaitsForOneFetchOfBufferedStream) {
  VoiceManager* vm = MakeEngineVoices(ctx);
  CompressedStream s = sound_banks::EncodeCompressed(Signal(4096, 1), 1);
  for (uint32_t buffered : {2047u, 2048u}) {
    // Needs at least 2048 bytes of encoded data, or the end iterator would run past the vector.
    std::vector<uint8_t> head(s.data.begin(), s.data.begin() + buffered);
    uint32_t id = ReadyVoice(ctx, vm, head, kVoicePlaying, 4096, 4, 2048);
    XmaVoice* v = Voice(s, 1, false, 0, int32_t(id));
    XmaVoice::StartDecoding(ctx, v);
    EXPECT_NE(uint32_t(v->contexts), 0u);
    // One byte short of 2048 the context set already exists but is not programmed, and fill_half
    // stays 0. With the full 2048 bytes decoding starts into half 1.
    EXPECT_EQ(v->programmed, buffered == 2048 ? 1 : 0) << buffered;
    EXPECT_EQ(v->fill_half, buffered == 2048 ? 1 : 0);
  }
}

TEST_F(XmaVoiceTest, ContextSetsAreLimitedAndSlotsComeBack) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(512, 1), 1);
  XmaVoice* v = Voice(s, 1, true, 0);  // one frame: only a looping sound fills a half
  *g_xma_live_context_sets = kXmaMaxContextSets;
  g_test_warnings.Clear();
  EXPECT_EQ(Render(v), 0u);
  EXPECT_EQ(uint32_t(v->contexts), 0u);
  EXPECT_EQ(g_test_warnings.count.load(), 1u);
  *g_xma_live_context_sets = kXmaMaxContextSets - 1;
  // The same voice succeeds once the count is one below the limit, so a refused start leaves it
  // able to try again.
  EXPECT_EQ(Render(v), 1u);
  EXPECT_NE(uint32_t(v->contexts), 0u);
  XmaOutputSlots* slots = XmaOutputSlots::Get(ctx);
  EXPECT_EQ(slots->in_use[0] + slots->in_use[1], 2);
  // Kept from before the seek, so that the old set's flag can still be checked afterwards.
  uint32_t set = v->contexts;
  XmaVoice::Seek(ctx, v, 700);
  // Output slots come back at once, unlike the context set, which waits for the drain.
  EXPECT_EQ(slots->in_use[0] + slots->in_use[1], 0);
  EXPECT_EQ(uint32_t(v->position), 700u);
  EXPECT_EQ(float(v->rate_target), 1.0f);
  EXPECT_EQ(xma::XmaTestSetFlag18(set), 1u);  // released by the next drain, not at once
  XmaVoicePool::DrainReleaseQueue(ctx);
  EXPECT_EQ(xma::XmaTestSetFlag18(set), 0u);
  // Without an output slot the start gives everything back.
  for (uint32_t i = 0; i < kXmaOutputSlotCount; ++i) slots->in_use[i] = 1;
  uint32_t live = *g_xma_live_context_sets;
  EXPECT_EQ(Render(v), 0u);
  EXPECT_EQ(uint32_t(v->contexts), 0u);
  XmaVoicePool::DrainReleaseQueue(ctx);
  EXPECT_EQ(uint32_t(*g_xma_live_context_sets), live);
}

TEST_F(XmaVoiceTest, SeekingEntersTheDecoderThroughTheSeekTable) {
  // Frame 2, subframe 2 of eight frames; in the last of four frames the loop-end subframe (0) bounds it.
  struct Case {
    uint32_t frames, position, first_sample;
    // 1300 is frame 2 with 276 left, and 276 / 128 gives subframe 2: 2 * 512 + 2 * 128 = 1280.
    // 1900 is frame 3 with 364 left, which would also be subframe 2, but the bound of 0 moves it
    // back to 3 * 512 = 1536.
    bool loop;
  } cases[] = {{8, 1300, 1280, false}, {4, 1900, 1536, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    CompressedStream s = sound_banks::EncodeCompressed(Signal(c.frames * 512, 1), 1);
    std::vector<int16_t> decoded = sound_banks::DecodeCompressed(s, 1);
    XmaVoice* v = Voice(s, 1, c.loop, 0);
    XmaVoice::Seek(ctx, v, c.position);
    ASSERT_EQ(Render(v), 1u);
    for (uint32_t i = 0; i < 256; ++i)
      ASSERT_EQ(Out(0, i), S(decoded[(c.first_sample + i) % decoded.size()])) << i;
    // The position counts on from the requested sample, not from the subframe where the sound
    // starts. For the loop: (1900 + 256) % 2048 = 108.
    EXPECT_EQ(uint32_t(v->position), (c.position + 256) % (c.frames * 512));
  }
}

TEST_F(XmaVoiceTest, TheReadRuleSwitchesHalvesOrPadsWithSilence) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(4096, 1), 1);
  for (bool other_full : {true, false}) {
    XmaVoice* v = Voice(s, 1, false, 0);
    ASSERT_EQ(Render(v), 1u);
    xma::XmaProgramContext(v->contexts, 0);  // the decoder has nothing more to give
    for (uint32_t h = 0; h < 2; ++h) {
      auto* pcm = vos::GuestToHost<be<int16_t>>(v->half_address[h]);
      // Half 0 holds 0 to 1023 and half 1 holds 2000 to 3023, so a value tells which half and
      // frame it was read from.
      for (uint32_t i = 0; i < 1024; ++i) pcm[i] = int16_t(h * 2000 + i);
    }
    v->read_half = 0;
    v->read_frames = 900u;
    v->read_exhausted = 0;
    // Equal read and fill halves mean that the other half is complete. When they differ, the other
    // one is still being filled, and with fill_frames at 0 it has nothing to play.
    v->fill_half = other_full ? 0 : 1;
    v->fill_frames = 0u;
    uint32_t before = v->position;
    ASSERT_EQ(Render(v), 1u);
    EXPECT_EQ(uint32_t(v->position) - before, 256u);
    // 1024 - 900 = 124 frames come from half 0 and the other 132 from half 1 or from silence. Both
    // cases count them as read.
    EXPECT_EQ(uint32_t(v->read_frames), 132u);
    EXPECT_EQ(Out(0, 0), S(900));
    EXPECT_EQ(Out(0, 123), S(1023));
    if (other_full) {
      EXPECT_EQ(v->read_half, 1);
      EXPECT_EQ(Out(0, 124), S(2000));
      EXPECT_EQ(Out(0, 255), S(2131));
    } else {
      EXPECT_EQ(v->read_exhausted, 1);
      EXPECT_EQ(Out(0, 124), 0.0f);
      EXPECT_EQ(Out(0, 255), 0.0f);
    }
  }
}

TEST_F(XmaVoiceTest, ControlOperations) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(100 * 512, 1), 1);
  XmaVoice* v = Voice(s, 1, false, 1, -1, 24000);
  EXPECT_EQ(XmaVoice::GetLengthSamples(v), 51200u);
  struct Pitch {
    // The target is the ratio times 24000 / 48000, clamped to the allowed range. NaN compares
    // false with everything, so the clamp has to catch it explicitly and give the minimum.
    float ratio, target;
  } pitches[] = {{1.0f, 0.5f}, {0.0f, kXmaRateMin}, {NAN, kXmaRateMin}, {100.0f, kXmaRateMax}, {-1.0f, kXmaRateMin}};
  for (const Pitch& p : pitches) {
    XmaVoice::SetPitch(v, p.ratio);
    EXPECT_EQ(float(v->rate_target), p.target) << p.ratio;
  }
  // The silent advance at 1.25: 320 samples, no fraction; the period's last cycle moves the start rate.
  v->rate_start = 1.25f;
  v->rate_target = 1.25f;
  v->position = 0u;
  v->position_fraction = 0.0f;
  XmaVoice::AdvanceSilent(ctx, v, Ctx());
  EXPECT_EQ(uint32_t(v->position), 320u);
  EXPECT_EQ(float(v->position_fraction), 0.0f);
  // A new target reaches rate_start at the end of a period: at pass count 12 the old rate stays,
  // at 11 it is replaced.
  v->rate_target = 2.0f;
  *g_sound_pass_count = 12u;
  XmaVoice::AdvanceSilent(ctx, v, Ctx());
  EXPECT_EQ(float(v->rate_start), 1.25f);
  *g_sound_pass_count = 11u;
  XmaVoice::AdvanceSilent(ctx, v, Ctx());
  EXPECT_EQ(float(v->rate_start), 2.0f);
  // Past the end without looping: the end message and the stop.
  NotifyEndsTo(v, 28, '4');
  XmaVoice::Play(v);
  v->position = 51200u - 10;
  XmaVoice::AdvanceSilent(ctx, v, Ctx());
  EXPECT_EQ(EndMessages().size(), 1u);
  EXPECT_EQ(XmaVoice::IsPlaying(v), 0);
  v->loop_flag = 1;
  v->position = 51200u - 10;
  XmaVoice::AdvanceSilent(ctx, v, Ctx());
  // The rate is now 2.0, a step of 512: 51190 + 512 - 51200 = 502.
  EXPECT_EQ(uint32_t(v->position), 502u);

  // Progress and the half switch.
  v->source.channels = 2;
  v->source.data_size = 40000u;
  v->frames_decoded = 5000u;
  // 40000 / (2 * 2) = 10000 frames, of which 5000 are decoded. Zero channels must give 0 before
  // that division is reached.
  EXPECT_EQ(XmaVoice::GetProgress(v), 0.5f);
  v->source.channels = 0;
  EXPECT_EQ(XmaVoice::GetProgress(v), 0.0f);
  v->read_half = 0;
  v->fill_half = 1;
  EXPECT_EQ(XmaVoice::AdvanceReadHalf(v), 0u);
  v->fill_half = 0;
  EXPECT_EQ(XmaVoice::AdvanceReadHalf(v), 1u);
  EXPECT_EQ(v->read_half, 1);

  // Service with the halves equal does nothing.
  v->fill_half = 1;
  v->fill_frames = 17u;
  EXPECT_EQ(XmaVoice::ServiceDecoder(ctx, v), 0u);
  EXPECT_EQ(uint32_t(v->fill_frames), 17u);

  // Through the players' table; the deleting destructor with flags 0 keeps the memory.
  uint32_t count = *g_xma_voice_count;
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, vos::HostToGuest(v), SamplePlayerSlot::GetFrameCount), 51200u);
  CallVirtual(ctx, vos::HostToGuest(v), SamplePlayerSlot::DeletingDestructor, 0u);
  EXPECT_EQ(uint32_t(*g_xma_voice_count), count - 1);
  // Readable because flags 0 kept the memory. The destructor leaves the base player's table in the
  // object.
  EXPECT_EQ(uint32_t(v->table), kSamplePlayerVTable.guest());
}

TEST_F(XmaVoiceTest, AFullRingFillsTheRestOfTheHalf) {
  CompressedStream s = sound_banks::EncodeCompressed(Signal(8192, 1), 1);
  XmaVoice* v = Voice(s, 1, false, 0);
  ASSERT_EQ(Render(v), 1u);  // half 1 complete and being read, half 0 filling
  // Leaves 1024 - 300 = 724 frames to fill. The ring may hold more, but one service call stops at
  // the end of the half, then resets fill_frames and changes halves.
  v->fill_frames = 300u;
  uint32_t decoded = v->frames_decoded;
  uint32_t ready = XmaVoice::ServiceDecoder(ctx, v);
  EXPECT_GE(ready, 724u);
  EXPECT_EQ(uint32_t(v->frames_decoded) - decoded, 724u);
  EXPECT_EQ(uint32_t(v->fill_frames), 0u);
  EXPECT_EQ(v->fill_half, 1);
}

}  // namespace
}  // namespace ozu::test
