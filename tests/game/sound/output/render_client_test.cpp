/*
 * Exercises the render client that mixes an output's buses into a quantum of 256-sample channels,
 * silences a quantum that runs away, and answers reference, size, creation and metering calls. The
 * fixture starts one output, and a client reaches it through a small source record in guest
 * memory. For the mixing tests, frame samples go into a ring and the write count rises;
 * RenderFrame then adds the frame to whatever the block holds and advances the read count. Fade
 * gains are set to 1 before rendering, since a fresh output would fade its first frame in. The RMS
 * limit is a global setting, so the fixture puts back its default before a test body runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "output_fixture.h"
#include "sound/api/output_render_client.h"
#include "sound/objects/engine_globals.h"

namespace {

// Keeps its value between calls, so a test has to zero it before it counts.
uint32_t g_refusing_calls = 0;
// Returns address 0 whatever the size, which stands for an allocation that failed.
uint32_t RefusingAllocate(uint32_t self, uint32_t size) {
  ++g_refusing_calls;
  return 0;
}
uint32_t RefusingNothing() { return 0; }

}  // namespace

VOS_GUEST_FUNCTION(RefusingAllocate);
VOS_GUEST_FUNCTION(RefusingNothing);
// The allocating entry is the sixth, at index 5. The other five return 0 without counting, so a
// count of 1 shows that the call went through this entry and no other raised it.
VOS_GUEST_VTABLE(kRefusingAllocatorVTable, &vos::GuestEntry<&RefusingNothing>, &vos::GuestEntry<&RefusingNothing>,
                 &vos::GuestEntry<&RefusingNothing>, &vos::GuestEntry<&RefusingNothing>,
                 &vos::GuestEntry<&RefusingNothing>, &vos::GuestEntry<&RefusingAllocate>);

namespace {

using namespace ozu;
using ozu::test::OutputTest;
using vos::be;
namespace audio = vos::audio;

// A render client over a started output, called the way the library calls it: a quantum record of the given
// channel count, its blocks 128-byte aligned.
class RenderClientTest : public OutputTest {
 protected:
  void SetUp() override {
    g_output_rms_limit->value = kOutputRmsLimitDefault;
    output = StartedOutput(1);
  }
  // Returns the guest address of the record, not of the samples. A channel takes 256 floats, 1024
  // bytes; the 128 spare bytes leave room for rounding the start up by at most 127. A raw address
  // of 0x1010 gives a block at 0x1080.
  uint32_t Quantum(uint32_t channels) {
    uint32_t raw = machine.heap().AllocZeroed(channels * 1024 + 128);
    uint32_t block = (raw + 127) & ~127u;
    uint32_t context = machine.heap().AllocZeroed(sizeof(audio::RenderFormat));
    auto* format = vos::GuestToHost<audio::RenderFormat>(context);
    format->channels = uint8_t(channels);
    format->block = block;
    return context;
  }
  uint32_t Block(uint32_t context) { return vos::GuestToHost<audio::RenderFormat>(context)->block; }
  // An aux_index of -1 selects the main output, and 0 the first aux stream. The client holds only
  // the address of the source record, so a test can still change the output there after this
  // returns.
  api::SoundOutput* Client(int32_t aux_index) {
    uint32_t source = machine.heap().AllocZeroed(8);
    *vos::GuestToHost<RenderSource>(source) = {vos::HostToGuest(output), aux_index};
    auto* client = api::SoundOutput::Construct(machine.New<api::SoundOutput>());
    client->config.source = source;
    return client;
  }
  // Publishes one frame whose bus b holds `value` in every sample.
  void PublishFrame(const float values[4]) {
    const uint32_t channels[4] = {1, 2, 5, 6};
    // Slots run from 1 to 16: a write count of 0 or 16 gives slot 1, and 15 gives slot 16. Slot 0
    // is never filled here. The byte offset depends on the bus width, so slot 1 of the stereo bus
    // starts at 2048.
    uint32_t slot = (uint32_t(output->write_count) % 16) + 1;
    for (uint32_t b = 0; b < 4; ++b) {
      be<float>* f = Floats(output->bus_buffer[b] + slot * channels[b] * 1024);
      for (uint32_t i = 0; i < channels[b] * 256; ++i) f[i] = values[b];
    }
    // Raised only after all four buses are filled, as the count is what announces the frame.
    output->write_count = output->write_count + 1u;
  }
  SoundOutput* output = nullptr;
};

TEST_F(RenderClientTest, NoOutputLeavesTheQuantumAlone) {
  api::SoundOutput* client = Client(-1);
  vos::GuestToHost<RenderSource>(client->config.source)->output = 0u;
  uint32_t q = Quantum(6);
  Floats(Block(q))[0] = 9.0f;  // above the peak limit: untouched, since nothing runs
  EXPECT_EQ(api::SoundOutput::RenderFrame(ctx, client, q), 0u);
  EXPECT_EQ(float(Floats(Block(q))[0]), 9.0f);
  // The count before any frame has been read; the first frame rendered wraps it to 0, as the next
  // test shows.
  EXPECT_EQ(uint32_t(output->read_count), 0xFFFFFFFFu);
}

TEST_F(RenderClientTest, MainOutputAddsEachPresentBusAtHalfGain) {
  api::SoundOutput* client = Client(-1);
  const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  // Sounding already: no fade-in of the first frame.
  output->bus_fade_gain = 1.0f;
  // Needed by the aux client at the end of this test, which has a fade gain of its own.
  output->aux_fade_gain[0] = 1.0f;
  PublishFrame(values);
  // Only the stereo bus is present.
  output->bus_object[0] = 0u;
  output->bus_object[2] = 0u;
  output->bus_object[3] = 0u;
  uint32_t q = Quantum(6);
  be<float>* f = Floats(Block(q));
  // A nonzero background tells adding from overwriting: the fronts must reach 0.2 x 0.5 + 0.05 =
  // 0.15, and the other channels must stay at 0.05.
  for (uint32_t i = 0; i < 6 * 256; ++i) f[i] = 0.05f;
  api::SoundOutput::RenderFrame(ctx, client, q);
  EXPECT_EQ(uint32_t(output->read_count), 0u);
  for (uint32_t c = 0; c < 6; ++c) {
    float expect = c < 2 ? 0.2f * 0.5f + 0.05f : 0.05f;
    EXPECT_FLOAT_EQ(float(f[c * 256 + 17]), expect) << c;
  }
  // All four buses: 6-channel bus on every channel, 5-channel on all but the low-frequency one, mono on the centre.
  output->bus_object[0] = output->bus_object[1];
  // Borrowing the stereo bus's object is enough to mark the other buses as present; their samples
  // still come from their own buffers.
  output->bus_object[2] = output->bus_object[1];
  output->bus_object[3] = output->bus_object[1];
  PublishFrame(values);
  for (uint32_t i = 0; i < 6 * 256; ++i) f[i] = 0.0f;
  api::SoundOutput::RenderFrame(ctx, client, q);
  // With the values above this is 0.45 for both fronts, 0.4 for the centre, 0.2 for the
  // low-frequency channel and 0.35 for both surrounds.
  const float expect[6] = {0.5f * (0.2f + 0.3f + 0.4f), 0.5f * (0.2f + 0.3f + 0.4f), 0.5f * (0.1f + 0.3f + 0.4f),
                           0.5f * 0.4f, 0.5f * (0.3f + 0.4f), 0.5f * (0.3f + 0.4f)};
  for (uint32_t c = 0; c < 6; ++c) EXPECT_NEAR(float(f[c * 256 + 200]), expect[c], 1e-6f) << c;

  // An aux client mixes its stream's mono block into its own one-channel quantum.
  api::SoundOutput* aux = Client(0);
  // Byte 1024 is slot 1 of a mono ring, the slot that belongs to a write count going from 0 to 1.
  // Sample 3 must come out as 0.8 x 0.5 = 0.4.
  Floats(output->aux_buffer[0] + 1024)[3] = 0.8f;
  output->aux_write_count[0] = 1u;
  uint32_t mono = Quantum(1);
  api::SoundOutput::RenderFrame(ctx, aux, mono);
  EXPECT_FLOAT_EQ(float(Floats(Block(mono))[3]), 0.4f);
}

// The guard: what silences a quantum and what does not.
TEST_F(RenderClientTest, GuardSilencesRunawaySignal) {
  const float limit = api::kOutputPeakLimit;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float fill;       // every sample
    float odd;        // the sample at `at`
    bool silenced;
    // Sample 300 is sample 44 of the second channel. The cases at 0 and 6 x 256 - 1 move it to the
    // ends of the block, where a scan that starts late or stops early would miss it.
    uint32_t at = 300;
  };
  // Both limits are strict: a value equal to the limit passes, and nextafter gives the smallest
  // float above it. The peak test looks at positive samples only; a lone -2 x limit among 1536
  // samples makes an RMS of about limit / 19.6, so it passes both tests.
  const Case cases[] = {
      {"quiet", 0.1f, 0.1f, false},
      {"one sample at the limit", 0.0f, limit, false},
      {"one sample just above", 0.0f, std::nextafter(limit, 2 * limit), true},
      {"one NaN", 0.1f, nan, true},
      {"one infinity", 0.1f, inf, true},
      {"minus infinity", 0.1f, -inf, true},
      {"the first sample just above", 0.0f, std::nextafter(limit, 2 * limit), true, 0},
      {"the last sample just above", 0.0f, std::nextafter(limit, 2 * limit), true, 6 * 256 - 1},
      {"a NaN in the last sample", 0.1f, nan, true, 6 * 256 - 1},
      {"minus twice the limit alone", 0.0f, -2 * limit, false},
      {"RMS exactly at the limit", 2.0f, 2.0f, false},
      {"RMS just above the limit", 2.001f, 2.001f, true},
  };
  for (const Case& c : cases) {
    uint32_t q = Quantum(6);
    be<float>* f = Floats(Block(q));
    for (uint32_t i = 0; i < 6 * 256; ++i) f[i] = c.fill;
    f[c.at] = c.odd;
    api::GuardQuantum(Block(q), 6, 2.0f);
    bool all_zero = true;
    // Compares bits, so a sample of -0.0 would not count as silenced although it equals 0.0f.
    for (uint32_t i = 0; i < 6 * 256; ++i) all_zero = all_zero && vos::ByteSwap(f[i].raw) == 0u;
    EXPECT_EQ(all_zero, c.silenced) << c.what;
  }
}

// The render call guards against the RMS limit the setting holds at the time, not a fixed one.
TEST_F(RenderClientTest, RenderGuardFollowsTheRmsLimitSetting) {
  api::SoundOutput* client = Client(-1);
  output->bus_fade_gain = 1.0f;
  output->bus_object[0] = 0u;
  output->bus_object[2] = 0u;
  output->bus_object[3] = 0u;
  const float values[4] = {0.0f, 0.4f, 0.0f, 0.0f};  // the stereo bus: 0.2 into the fronts, an RMS of 0.115
  uint32_t q = Quantum(6);
  be<float>* f = Floats(Block(q));
  // The signal's RMS is sqrt(2 x 0.2 x 0.2 / 6), about 0.115. A limit of 0.1 therefore silences
  // the quantum, while 0.2 and the default let it through with the same client.
  for (float limit : {0.1f, 0.2f, kOutputRmsLimitDefault}) {
    g_output_rms_limit->value = limit;
    PublishFrame(values);
    for (uint32_t i = 0; i < 6 * 256; ++i) f[i] = 0.0f;
    api::SoundOutput::RenderFrame(ctx, client, q);
    EXPECT_FLOAT_EQ(float(f[17]), limit < 0.115f ? 0.0f : 0.2f) << limit;
  }
}

TEST_F(RenderClientTest, InterfaceOperations) {
  api::SoundOutput* client = Client(-1);
  be<uint32_t>* variant = Words(2);
  EXPECT_EQ(api::SoundOutput::GetParameter(client, 1, 0, variant), audio::kAudioFailure);
  EXPECT_EQ(uint32_t(variant[0]), 0u);
  be<uint32_t>* out = Words(1);
  // The last two members are the channel and frame counts, 3 and 4, which make 12 meter entries.
  // At 4 bytes each that is 48; the memory size takes 12 bytes per entry, one float for each of
  // three meter arrays, plus 56.
  api::SoundOutputConfig config{0u, 0u, 3u, 4u};
  api::SoundOutput::QueryMeterSize(&config, out);
  EXPECT_EQ(uint32_t(*out), 48u);
  api::SoundOutput::QueryMemorySize(&config, out);
  EXPECT_EQ(uint32_t(*out), 12u * 12 + 56);

  client->meter_peaks_b = 0x777u;
  client->meter_sums = 0x555u;
  client->meter_peaks = 0x666u;
  // A constructed client already holds one reference, so the second Release is the last. That one
  // zeroes the sums and the first peak address and leaves the second peak address as it was.
  EXPECT_EQ(api::SoundOutput::AddRef(client), 2u);
  EXPECT_EQ(api::SoundOutput::Release(client), 1u);
  EXPECT_EQ(api::SoundOutput::Release(client), 0u);
  EXPECT_EQ(uint32_t(client->meter_sums), 0u);
  EXPECT_EQ(uint32_t(client->meter_peaks), 0u);
  EXPECT_EQ(uint32_t(client->meter_peaks_b), 0x777u);

  // A refusing allocator: nothing constructed, 0 received, the result still 0.
  uint32_t allocator = machine.heap().AllocZeroed(4);
  *vos::GuestToHost<be<uint32_t>>(allocator) = kRefusingAllocatorVTable.guest();
  *out = 0xDEADu;
  g_refusing_calls = 0;
  // The status is 0 even without memory, so a caller must look at the returned address to learn
  // whether a client exists. The 0xDEAD put there beforehand shows that Create itself writes the
  // 0.
  EXPECT_EQ(api::SoundOutput::Create(ctx, &config, allocator, out), 0u);
  EXPECT_EQ(uint32_t(*out), 0u);
  EXPECT_EQ(g_refusing_calls, 1u);
}

TEST_F(RenderClientTest, MeterReadoutAveragesAndTakesPeaks) {
  uint32_t config_address = machine.heap().AllocZeroed(16);
  auto* config = vos::GuestToHost<api::SoundOutputConfig>(config_address);
  *config = {7u, 0u, 2u, 3u};
  be<uint32_t>* out = Words(1);
  api::SoundOutput* client = api::SoundOutput::Construct(machine.New<api::SoundOutput>());
  client->config = *config;
  client->meter_sums = machine.heap().AllocZeroed(24);
  client->meter_peaks = machine.heap().AllocZeroed(24);
  client->meter_peaks_b = machine.heap().AllocZeroed(24);
  be<float>* sums = Floats(client->meter_sums);
  be<float>* peaks = Floats(client->meter_peaks);
  be<float>* peaks_b = Floats(client->meter_peaks_b);
  const float s[6] = {1, 2, 3, 4, 5, 6};  // [frame][channel]
  for (int i = 0; i < 6; ++i) {
    // A sum covers the 256 samples of one frame, hence the factor that the readout divides out
    // again.
    sums[i] = s[i] * 256.0f;
    peaks[i] = -1.0f;
    peaks_b[i] = float(i);
  }
  // Index 3 is frame 1 of channel 1. The NaN has to outlast the -1 of frame 2 to reach the result.
  peaks[3] = std::numeric_limits<float>::quiet_NaN();
  client->meter_word_a = 11u;
  client->meter_word_b = 22u;
  uint32_t readout = machine.heap().AllocZeroed(sizeof(api::MeterReadout));
  // For parameter 0 the first word is an input: the address the readout is written to, set before
  // the call.
  out[0] = readout;
  EXPECT_EQ(api::SoundOutput::GetParameter(client, 0, 0, out), 0u);
  auto* r = vos::GuestToHost<api::MeterReadout>(readout);
  EXPECT_EQ(uint32_t(r->meter_word_a), 11u);
  EXPECT_EQ(uint32_t(r->meter_word_b), 22u);
  EXPECT_FLOAT_EQ(float(r->mean[0]), 3.0f);  // (1 + 3 + 5) / 3 x 256 x 1/256
  EXPECT_FLOAT_EQ(float(r->mean[1]), 4.0f);
  EXPECT_EQ(float(r->peak[0]), 0.0f);  // negative peaks: the maximum starts at 0
  EXPECT_TRUE(std::isnan(float(r->peak[1])));
  EXPECT_EQ(float(r->peak_b[1]), 5.0f);
}

}  // namespace
