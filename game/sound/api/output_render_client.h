// The audio library's custom effect on the engine's side: each render call takes the next frame of the output
// rings, adds its bus blocks into the library's quantum and guards the result against runaway signal. One serves
// the main output, one each aux stream. (Not the audio output object of the engine core, which is
// ozu::SoundOutput.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/audio/audio_library.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu::api {

using vos::be;

// A sample above this, or one that is not finite, silences the whole quantum.
constexpr float kOutputPeakLimit = 4.0f;
// The gain of every bus block added into a quantum.
constexpr float kOutputMixGain = 0.5f;
// Turns a gain change over one quantum into its per-sample step; also scales the meter means.
constexpr float kBlockStepScale = 1.0f / 256.0f;
constexpr uint32_t kMeterChannelLimit = 8;

struct SoundOutputConfig {
  /* 0x0 */ be<uint32_t> config_word;
  /* 0x4 */ be<uint32_t> source;  // a RenderSource
  /* 0x8 */ be<uint32_t> meter_channels;
  /* 0xC */ be<uint32_t> meter_frames;
};
static_assert(sizeof(SoundOutputConfig) == 16);

struct MeterReadout {
  /* 0x00 */ be<uint32_t> meter_word_a;
  /* 0x04 */ be<uint32_t> meter_word_b;
  /* 0x08 */ be<float> mean[kMeterChannelLimit];
  /* 0x28 */ be<float> peak[kMeterChannelLimit];
  /* 0x48 */ be<float> peak_b[kMeterChannelLimit];
};
static_assert(offsetof(MeterReadout, peak) == 40);
static_assert(offsetof(MeterReadout, peak_b) == 72);
static_assert(sizeof(MeterReadout) == 104);

struct SoundOutput {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> ref_count;
  /* 0x08 */ SoundOutputConfig config;
  /* 0x18 */ be<uint32_t> meter_word_b;
  /* 0x1C */ be<uint32_t> meter_sums;     // f32 [meter_frames][meter_channels]
  /* 0x20 */ be<uint32_t> meter_peaks;    // same shape
  /* 0x24 */ be<uint32_t> meter_peaks_b;  // same shape
  /* 0x28 */ be<uint32_t> unused_28;
  /* 0x2C */ be<uint32_t> meter_word_a;
  /* 0x30 */ be<uint32_t> allocator;
  /* 0x34 */ be<uint32_t> unused_34;

  // The factory: allocates through the allocator's slot 5, constructs, runs slot 7; 0 in `out` when refused.
  static uint32_t Create(vos::PPCContext& ctx, const SoundOutputConfig* config, uint32_t allocator,
                         be<uint32_t>* out);
  static SoundOutput* Construct(SoundOutput* self);
  static uint32_t Init(vos::PPCContext& ctx, SoundOutput* self, const SoundOutputConfig* config, uint32_t allocator);
  static uint32_t GetInfo(SoundOutput* self, uint8_t* info);
  static uint32_t GetParameter(SoundOutput* self, uint8_t index, uint32_t unused, be<uint32_t>* variant);
  static uint32_t SetParameter(SoundOutput* self, uint8_t index, uint32_t unused, be<uint32_t>* variant);
  static uint32_t GetSource(SoundOutput* self, be<uint32_t>* out);
  static uint32_t QueryMeterSize(const SoundOutputConfig* config, be<uint32_t>* out);
  static uint32_t QueryMemorySize(const SoundOutputConfig* config, be<uint32_t>* out);
  static uint32_t AddRef(SoundOutput* self);
  static uint32_t Release(SoundOutput* self);
  static uint32_t RenderFrame(vos::PPCContext& ctx, SoundOutput* self, uint32_t context);
};
static_assert(offsetof(SoundOutput, config) == 8);
static_assert(offsetof(SoundOutput, meter_sums) == 28);
static_assert(offsetof(SoundOutput, meter_word_a) == 44);
static_assert(offsetof(SoundOutput, allocator) == 48);
static_assert(sizeof(SoundOutput) == 56);

// The render guard on its own: the quantum of `channels` blocks at `block` is cleared when a sample is above the
// peak limit or not finite, or when its RMS is above `rms_limit`.
void GuardQuantum(uint32_t block, uint32_t channels, float rms_limit);

extern vos::GuestVTable kSoundOutputEffectVTable;

}  // namespace ozu::api
