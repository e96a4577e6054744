/*
 * Delays and resamples audio blocks in place, with three kernels whose ring buffers and positions
 * persist from one block to the next. The block echo writes a whole block some slots ahead of its
 * read slot, so stored audio comes back when the position reaches it. The resampler writes a
 * varying number of interpolated samples and reads back a fixed block, steering its produced count
 * towards a target. The swept delay works sample by sample, reading between two ring entries at a
 * distance set by a sine. Each kernel's Init must run before its Process.
 */
#include "sound/kernels/delay_kernels.h"

#include <cmath>
#include <cstring>

#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {

// Destination and source may be the same block, as the dry path uses it, because each sample is
// read before its own slot is written.
void ScaleBlock(SampleBlock* destination, const SampleBlock* source, float gain) {
  for (uint32_t i = 0; i < kBlockSamples; ++i) destination[i] = float(source[i]) * gain;
}
void ScaleAddBlock(SampleBlock* destination, const SampleBlock* source, float gain) {
  for (uint32_t i = 0; i < kBlockSamples; ++i) destination[i] = float(destination[i]) + float(source[i]) * gain;
}
void AddBlock(SampleBlock* destination, const SampleBlock* source) {
  for (uint32_t i = 0; i < kBlockSamples; ++i) destination[i] = float(destination[i]) + float(source[i]);
}

}  // namespace

// With delay unset and dry at 1, Process passes blocks through unchanged until a delay within the
// ring is set.
void BlockDelayKernel::Init(BlockDelayKernel* self, uint32_t owner, uint16_t channel_count, uint32_t ring_length) {
  self->header.WriteHeader(KernelKind::kBlockDelay, owner, channel_count);
  self->ring_length = ring_length;
  self->ring_index = 0;
  self->feed = 0.0f;
  self->wet = 1.0f;
  self->dry = 1.0f;
  self->delay = 0xFFFFFFFFu;  // none yet
  self->position = 0;
}

uint32_t BlockDelayKernel::Process(BlockDelayKernel* self, SampleBlock* block, BlockContext* context, uint32_t flag) {
  uint32_t d = self->delay;
  uint32_t p = self->position;
  uint32_t length = self->ring_length;
  uint32_t channels = self->header.channel_count;
  float dry = self->dry;
  // A delay beyond the ring (the unset -1 among them) has no slot to write: only the dry path runs then.
  bool in_ring = d <= length;
  // The mask keeps the index to 30 bits, so multiplying by 4 for bytes cannot overflow 32 bits.
  uint32_t base = context->delay_memory + 4 * (self->ring_index & 0x3FFFFFFFu);
  SampleBlock* rings = vos::GuestToHost<SampleBlock>(base);
  // A new delay moves the write slot relative to the read slot, so the rings of all channels are
  // zeroed first; otherwise blocks stored under the old delay would sound at the wrong time.
  if (in_ring && d != self->cleared_delay) {
    std::memset(rings, 0, RingBytes(length, channels));
    self->cleared_delay = d;
  }
  if (d == 0 || !in_ring) {
    if (dry != 1.0f)
      for (uint32_t c = 0; c < channels; ++c) ScaleBlock(ChannelBlock(block, c), ChannelBlock(block, c), dry);
  } else {
    // The write slot lies d blocks ahead of the read slot, wrapped once. With length 4, p 3 and d
    // 2, w is 5 - 4 = 1, which the position reaches two blocks later by way of 0.
    uint32_t w = p + d;
    if (w >= length) w -= length;
    float feed = self->feed;
    float wet = self->wet;
    for (uint32_t c = 0; c < channels; ++c) {
      SampleBlock* in = ChannelBlock(block, c);
      SampleBlock* ring = rings + (length + 1) * kBlockSamples * c;
      SampleBlock* write = ring + kBlockSamples * w;
      SampleBlock* read = ring + kBlockSamples * p;
      // The slot receives feed x (input + echo), with shortcuts for 1 and 0. This must come before
      // the dry and wet steps, which overwrite the input in the same block.
      if (feed == 1.0f) {
        std::memcpy(write, in, kBlockSamples * 4);
        AddBlock(write, read);
      } else if (feed == 0.0f) {
        std::memset(write, 0, kBlockSamples * 4);
      } else {
        ScaleBlock(write, in, feed);
        ScaleAddBlock(write, read, feed);
      }
      if (dry == 0.0f)
        std::memset(in, 0, kBlockSamples * 4);
      else if (dry != 1.0f)
        ScaleBlock(in, in, dry);
      if (wet == 1.0f)
        AddBlock(in, read);
      else
        ScaleAddBlock(in, read, wet);
    }
  }
  // The position advances even when only the dry path ran.
  p = p + 1;
  if (p == length) p = 0;
  self->position = p;
  return 1;
}

void ResamplerKernel::Init(ResamplerKernel* self, uint32_t owner, uint16_t channel_count, uint32_t ring_blocks) {
  self->header.WriteHeader(KernelKind::kResampler, owner, channel_count);
  self->ring_blocks = ring_blocks;
  self->unused_10 = 0;
  self->ring = 0;
  self->target_count = 0;
  self->produced_count = 0;
  self->last_sample = 0.0f;
  self->read_position = 0;
  self->write_position = 0;
}

// Each output lies a fraction f of the way from x0 to x1. Once f reaches the limit, its whole part
// moves the source index and the remainder is kept: 2.25 advances i by 2 and leaves 0.25.
void ResamplerKernel::Interpolate(be<float>* destination, const be<float>* source, uint32_t count, float previous) {
  float step = kResamplerBlockLength / float(count);
  uint32_t i = 0;
  double f = kResamplerStartOffset;
  for (uint32_t j = 0; j < count; ++j) {
    float x0 = i == 0 ? previous : float(source[i - 1]);
    float x1 = source[i];
    destination[j] = Fma(x1 - x0, float(f), x0);
    f += step;
    if (!(f < kResamplerUnity)) {
      int32_t k = vos::GuestFctiwz(f);
      i += uint32_t(k);
      f -= k;
    }
  }
}

uint32_t ResamplerKernel::Process(ResamplerKernel* self, SampleBlock* block) {
  uint32_t length = (self->ring_blocks + 1) * self->header.channel_count * kBlockSamples;
  // Without a ring (its owner never placed one) there is nowhere to put the samples: the block passes as it is.
  if (self->ring == 0 || length == 0) return 1;
  // The count makes up the current shortfall or excess: target 1000 and produced 990 give 266
  // samples, and produced then rises by 10. The unsigned difference survives counter wraparound.
  // What the limits cut off stays in the counts for later blocks.
  int32_t n = int32_t(self->target_count - self->produced_count + kBlockSamples);
  if (n < int32_t(kResamplerMinOutput)) n = kResamplerMinOutput;
  if (n > int32_t(kResamplerMaxOutput)) n = kResamplerMaxOutput;

  be<float> scratch[kResamplerMaxOutput];
  Interpolate(scratch, block, uint32_t(n), self->last_sample);
  SampleBlock* ring = vos::GuestToHost<SampleBlock>(self->ring);
  uint32_t write = self->write_position;
  for (int32_t j = 0; j < n; ++j) {
    ring[write] = scratch[j];
    if (++write == length) write = 0;
  }
  self->write_position = write;
  // Saved before the copy below overwrites the block, since the next call interpolates from it.
  self->last_sample = block[kBlockSamples - 1];

  uint32_t read = self->read_position;
  // The ring length and read position are both multiples of the block size, so this copy never
  // runs past the end of the ring.
  std::memcpy(block, ring + read, kBlockSamples * 4);
  read += kBlockSamples;
  if (read >= length) read = 0;
  self->read_position = read;
  self->produced_count = self->produced_count + uint32_t(n) - kBlockSamples;
  return 1;
}

void ModulatedDelayKernel::Init(ModulatedDelayKernel* self, uint32_t owner, uint16_t channel_count) {
  self->header.WriteHeader(KernelKind::kModulatedDelay, owner, channel_count);
  self->dry_gain = 1.0f;
  self->wet_gain = -1.0f;
  self->lfo_phase = 0.0f;
  self->lfo_rate = kModDelayDefaultRate;
  self->depth = 0.5f;
  self->feedback = 0.0f;
  self->write_index = 0;
}

uint32_t ModulatedDelayKernel::Process(ModulatedDelayKernel* self, SampleBlock* block, BlockContext* context,
                                       uint32_t flag) {
  float two_pi = 2.0f * kPi;
  float phase_step = two_pi * float(self->lfo_rate);
  float phase = Fma(phase_step, kModDelayBlockDuration, self->lfo_phase);
  // One subtraction is enough only while a block advances the phase by less than a full turn.
  if (two_pi < phase) phase = phase - two_pi;
  self->lfo_phase = phase;

  float s = float(std::sin(double(phase)));
  float m = ((1.0f + s) * 0.5f) * float(self->depth);
  float d = Fma(m, kModDelayModulationScale, 2.0f);
  // Both read positions must stay inside the 64-sample ring, whatever depth the owner wrote.
  if (!(d >= 0.0f)) d = 0.0f;
  if (d > kModDelayMaxDelay) d = kModDelayMaxDelay;
  int32_t n = SaturatingFloatToInt32(d);
  // The weight belongs to the newer of the two samples read: d = 2.25 gives n = 2 and w = 0.75.
  float w = 1.0f - (d - float(n));

  constexpr int32_t kRing = int32_t(kModDelayRingSamples);
  float dry = self->dry_gain, wet_gain = self->wet_gain, feedback = self->feedback;
  uint32_t channels = self->header.channel_count;
  int32_t k = self->write_index;
  int32_t start = k;
  for (uint32_t c = 0; c < channels; ++c) {
    SampleBlock* sb = ChannelBlock(block, c);
    be<float>* ring = self->delay_ring[c];
    // Every channel restarts at the same index, so their rings stay in step and share one sweep.
    k = start;
    for (uint32_t i = 0; i < kBlockSamples; ++i) {
      // The two entries lie n + 3 and n + 2 samples back. With n = 2 and w = 0.75 the result is a
      // quarter of the older plus three quarters of the newer, 4.25 samples back.
      int32_t off = k - n - 3;
      if (off < 0) off += kRing;
      int32_t next = off == kRing - 1 ? 0 : off + 1;
      float older = ring[off];
      float r = Fma(float(ring[next]) - older, w, older);
      float wet = r * wet_gain;
      float x = sb[i];
      // The fed-back signal already carries the wet gain, so the gain around the loop is feedback
      // x wet_gain.
      ring[k] = Fma(feedback, wet, x);
      sb[i] = dry * x + wet;
      if (++k == kRing) k = 0;
    }
  }
  self->write_index = channels == 0 ? 0 : k;
  return 1;
}

VOS_GUEST_FUNCTION(BlockDelayKernel::Init);
VOS_GUEST_FUNCTION(BlockDelayKernel::Process);
VOS_GUEST_FUNCTION(ResamplerKernel::Init);
VOS_GUEST_FUNCTION(ResamplerKernel::Process);
VOS_GUEST_FUNCTION(ResamplerKernel::Interpolate);
VOS_GUEST_FUNCTION(ModulatedDelayKernel::Init);
VOS_GUEST_FUNCTION(ModulatedDelayKernel::Process);

}  // namespace ozu
