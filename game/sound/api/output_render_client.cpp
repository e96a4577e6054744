/*
 * Feeds the engine's output into the audio library's render pass. Create allocates an object,
 * Construct gives it its table and first reference, and Init, called through that table, copies
 * the config and allocates three meter arrays. RenderFrame then looks up the object's source,
 * takes the next blocks from the main bus rings or from one aux ring, mixes them into the
 * library's quantum and passes the result to GuardQuantum. GetParameter condenses the meter arrays
 * into one mean and two peaks per channel.
 */
#include "sound/api/output_render_client.h"

#include <cmath>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/block_kernels.h"
#include "sound/core/sound_output.h"
#include "sound/objects/engine_globals.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu::api {

using vos::GuestEntry;
namespace audio = vos::audio;

// An entry's position is its slot number, counted from 0, so Init stands at 7. Create and
// RenderFrame call Init and GetSource by slot; moving an entry would send those calls to another
// method.
VOS_GUEST_VTABLE(kSoundOutputEffectVTable,
                 &GuestEntry<&SoundOutput::AddRef>,
                 &GuestEntry<&SoundOutput::Release>,
                 &GuestEntry<&SoundOutput::GetInfo>,
                 &GuestEntry<&SoundOutput::GetParameter>,
                 &GuestEntry<&SoundOutput::SetParameter>,
                 &GuestEntry<&SoundOutput::GetSource>,
                 &GuestEntry<&SoundOutput::RenderFrame>,
                 &GuestEntry<&SoundOutput::Init>,
                 &GuestEntry<&SoundOutput::QueryMeterSize>,
                 &GuestEntry<&SoundOutput::QueryMemorySize>);

namespace {
// One 4-byte float per channel and frame: 6 channels by 2 frames take 48 bytes.
uint32_t MeterBytes(const SoundOutputConfig* config) {
  return 4 * uint32_t(config->meter_channels) * uint32_t(config->meter_frames);
}
}  // namespace

uint32_t SoundOutput::Create(vos::PPCContext& ctx, const SoundOutputConfig* config, uint32_t allocator,
                             be<uint32_t>* out) {
  uint32_t memory = CallVirtual<uint32_t>(ctx, allocator, audio::AllocatorSlot::kAllocate, uint32_t(sizeof(SoundOutput)));
  // A refused allocation still returns kAudioOk, so the caller has to test `out` for 0.
  if (!memory) {
    *out = 0u;
    return audio::kAudioOk;
  }
  SoundOutput* self = Construct(vos::GuestToHost<SoundOutput>(memory));
  // Has to follow Construct, which writes the table this call is looked up in.
  CallVirtual<uint32_t>(ctx, memory, audio::EffectSlot::kInit, vos::HostToGuest(config), allocator);
  *out = vos::HostToGuest(self);
  return audio::kAudioOk;
}

SoundOutput* SoundOutput::Construct(SoundOutput* self) {
  self->table = kSoundOutputEffectVTable.guest();
  // The first reference belongs to whoever called Create.
  self->ref_count = 1u;
  self->config = {0u, 0u, 0u, 0u};
  self->meter_word_b = 0u;
  self->meter_sums = 0u;
  self->meter_word_a = 0u;
  self->allocator = 0u;
  self->unused_34 = 0u;
  return self;
}

uint32_t SoundOutput::Init(vos::PPCContext& ctx, SoundOutput* self, const SoundOutputConfig* config,
                           uint32_t allocator) {
  self->config = *config;
  self->allocator = allocator;
  // More than eight meter channels would overrun the readout.
  if (uint32_t(config->meter_channels) > kMeterChannelLimit) self->config.meter_channels = kMeterChannelLimit;
  // Sized from the stored, limited config, so the arrays fit the channel count GetParameter steps
  // by: 12 channels asked for with 4 frames become 8 by 4, or 128 bytes an array.
  uint32_t bytes = MeterBytes(&self->config);
  be<uint32_t>* arrays[3] = {&self->meter_sums, &self->meter_peaks, &self->meter_peaks_b};
  uint32_t status = audio::kAudioOk;
  // A refusal does not end the loop. The other arrays are still tried, the refused one is stored
  // as 0, which GetParameter skips, and the failure is returned at the end.
  for (be<uint32_t>* array : arrays) {
    uint32_t block = CallVirtual<uint32_t>(ctx, allocator, audio::AllocatorSlot::kAllocate, bytes);
    *array = block;
    if (block) {
      std::memset(vos::GuestToHost(block), 0, bytes);
    } else {
      status = audio::kAudioFailure;
    }
  }
  if (status != audio::kAudioOk) SoundWarningF(ctx, "Sound output: no memory for the meter arrays");
  return status;
}

uint32_t SoundOutput::GetInfo(SoundOutput* self, uint8_t* info) {
  info[0] = 1;
  vos::StoreBE<uint16_t>(info + 2, 1);
  return audio::kAudioOk;
}

uint32_t SoundOutput::GetParameter(SoundOutput* self, uint8_t index, uint32_t unused, be<uint32_t>* variant) {
  if (index != 0) return audio::kAudioFailure;
  audio::AudioEngineTryLock(audio::kEngineLockTake);
  // The variant's first word is the guest address of the caller's MeterReadout; the results go
  // there, not into the variant.
  auto* readout = vos::GuestToHost<MeterReadout>(variant[0]);
  readout->meter_word_b = self->meter_word_b;
  uint32_t channels = self->config.meter_channels;
  uint32_t frames = self->config.meter_frames;
  const auto* sums = vos::GuestToHost<be<float>>(self->meter_sums);
  const auto* peaks = vos::GuestToHost<be<float>>(self->meter_peaks);
  const auto* peaks_b = vos::GuestToHost<be<float>>(self->meter_peaks_b);
  // Readout entries past the channel count are not written and keep what the caller had in them.
  for (uint32_t c = 0; c < channels && c < kMeterChannelLimit; ++c) {
    float sum = 0.0f, peak = 0.0f, peak_b = 0.0f;
    for (uint32_t f = 0; f < frames; ++f) {
      // Channels are interleaved within a frame: with 2 channels, channel 1 of frame 3 is element
      // 7.
      uint32_t k = f * channels + c;
      if (self->meter_sums) sum = sum + float(sums[k]);
      // A NaN element takes the running maximum's place.
      if (self->meter_peaks) {
        float v = peaks[k];
        // Once the maximum is NaN no later number compares above it, so the NaN reaches the
        // readout. The start at 0.0 keeps negative elements from showing.
        if (v > peak || std::isnan(v)) peak = v;
      }
      if (self->meter_peaks_b) {
        float v = peaks_b[k];
        if (v > peak_b || std::isnan(v)) peak_b = v;
      }
    }
    // Sums of 128 and 384 over two frames average 256, which the 1/256 scale turns into a mean of
    // 1.0.
    readout->mean[c] = (sum / float(frames)) * kBlockStepScale;
    readout->peak[c] = peak;
    readout->peak_b[c] = peak_b;
  }
  readout->meter_word_a = self->meter_word_a;
  audio::AudioEngineTryLock(audio::kEngineLockRelease);
  return audio::kAudioOk;
}

uint32_t SoundOutput::SetParameter(SoundOutput* self, uint8_t index, uint32_t unused, be<uint32_t>* variant) {
  audio::AudioEngineTryLock(audio::kEngineLockTake);
  audio::AudioEngineTryLock(audio::kEngineLockRelease);
  return audio::kAudioOk;
}

uint32_t SoundOutput::GetSource(SoundOutput* self, be<uint32_t>* out) {
  *out = self->config.source;
  return audio::kAudioOk;
}

uint32_t SoundOutput::QueryMeterSize(const SoundOutputConfig* config, be<uint32_t>* out) {
  *out = MeterBytes(config);
  return audio::kAudioOk;
}

// The object plus its three arrays: 2 channels by 4 frames need 3 * 32 + 56 = 152 bytes.
uint32_t SoundOutput::QueryMemorySize(const SoundOutputConfig* config, be<uint32_t>* out) {
  *out = 3 * MeterBytes(config) + uint32_t(sizeof(SoundOutput));
  return audio::kAudioOk;
}

uint32_t SoundOutput::AddRef(SoundOutput* self) {
  self->ref_count = self->ref_count + 1u;
  return self->ref_count;
}

uint32_t SoundOutput::Release(SoundOutput* self) {
  self->ref_count = self->ref_count - 1u;
  if (self->ref_count == 0u) {
    self->meter_sums = 0u;
    self->meter_peaks = 0u;
  }
  return self->ref_count;
}

void GuardQuantum(uint32_t block, uint32_t channels, float rms_limit) {
  uint32_t samples = channels * kChannelBlockFloats;
  uint8_t* p = vos::GuestToHost<uint8_t>(block);
  for (uint32_t i = 0; i < samples; ++i) {
    float v = vos::LoadBE<float>(p + 4 * i);
    // The test is on the signed value: a large negative sample alone does not trip it.
    if (v > kOutputPeakLimit || !std::isfinite(v)) {
      std::memset(p, 0, samples * 4);
      break;
    }
  }
  // A quantum cleared above sums to 0 here and passes, so the two tests can run one after the
  // other.
  float sum = 0.0f;
  for (uint32_t i = 0; i < samples; ++i) {
    float v = vos::LoadBE<float>(p + 4 * i);
    sum = Fma(v, v, sum);
  }
  float mean = sum / float(samples);
  // Catches sustained loudness that stays under the peak limit: samples alternating between 0.5
  // and -0.5 have a mean square of 0.25 and an RMS of 0.5.
  float rms = std::sqrt(mean);
  if (rms > rms_limit) std::memset(p, 0, samples * 4);
}

uint32_t SoundOutput::RenderFrame(vos::PPCContext& ctx, SoundOutput* self, uint32_t context) {
  vos::GuestStackFrame frame(ctx, 32);
  auto* format = frame.host<audio::RenderFormat>();
  std::memset(format, 0, 32);
  audio::AudioGetRenderFormat(context, format);
  // Channels and block are copied out first, because the same 32-byte frame is used again below
  // for call results, at offsets 12 and 16.
  uint32_t channels = format->channels;
  uint32_t block = format->block;
  auto* words = frame.host<be<uint32_t>>(12);
  CallVirtual<uint32_t>(ctx, vos::HostToGuest(self), audio::EffectSlot::kGetSource, frame.guest() + 12);
  uint32_t source = words[0];
  const auto* render_source = vos::GuestToHost<RenderSource>(source);
  // With no source or no output behind it the quantum is left as the library passed it, and the
  // guard does not run.
  if (!source || !render_source->output) return audio::kAudioOk;
  auto* output = vos::GuestToHost<ozu::SoundOutput>(render_source->output);
  // An aux index of -1 selects the main output's four bus rings; another value names the aux ring
  // to read.
  if (int32_t(render_source->aux_index) == -1) {
    be<uint32_t>* w = frame.host<be<uint32_t>>(16);  // 6-, 5-, 2-, 1-channel
    ozu::SoundOutput::AdvanceBusRead(ctx, output, &w[0], &w[1], &w[2], &w[3]);
    // Pairs of result word and channel count, mixed from 1 channel up to 6. The mix is additive,
    // so changing the order can alter the rounding of the float sums.
    static constexpr uint32_t kOrder[4][2] = {{3, 1}, {2, 2}, {1, 5}, {0, 6}};
    for (const auto& [word, code] : kOrder) {
      // A bus without a block comes back as 0 and adds nothing.
      if (uint32_t bus = w[word]) MixToOutputLayout(block, channels, bus, code, kMixModeScaleAdd, kOutputMixGain);
    }
  } else {
    be<uint32_t>* w = frame.host<be<uint32_t>>(16);
    ozu::SoundOutput::AdvanceAuxRead(ctx, output, w, uint32_t(int32_t(render_source->aux_index)));
    if (uint32_t bus = *w) MixToOutputLayout(block, channels, bus, 1, kMixModeScaleAdd, kOutputMixGain);
  }
  // Runs after the last mix, so it judges the sum of the buses together with what the quantum
  // already held.
  GuardQuantum(block, channels, float(g_output_rms_limit->value));
  return audio::kAudioOk;
}

VOS_GUEST_FUNCTION(api::SoundOutput::Create);
VOS_GUEST_FUNCTION(api::SoundOutput::Construct);
VOS_GUEST_FUNCTION(api::SoundOutput::Init);
VOS_GUEST_FUNCTION(api::SoundOutput::GetInfo);
VOS_GUEST_FUNCTION(api::SoundOutput::GetParameter);
VOS_GUEST_FUNCTION(api::SoundOutput::SetParameter);
VOS_GUEST_FUNCTION(api::SoundOutput::GetSource);
VOS_GUEST_FUNCTION(api::SoundOutput::QueryMeterSize);
VOS_GUEST_FUNCTION(api::SoundOutput::QueryMemorySize);
VOS_GUEST_FUNCTION(api::SoundOutput::AddRef);
VOS_GUEST_FUNCTION(api::SoundOutput::Release);
VOS_GUEST_FUNCTION(api::SoundOutput::RenderFrame);
VOS_GUEST_FUNCTION(api::GuardQuantum);

}  // namespace ozu::api
