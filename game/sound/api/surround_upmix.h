// A custom effect of the audio library for six-channel quanta: scales the front pair, makes the surround pair the
// front's difference signals and rides their level on the front-to-surround ratio measured over the last 64
// quanta, ramped across each quantum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu::api {

using vos::be;

constexpr uint32_t kUpmixWindow = 64;
// Turns a window's energy sum into a mean square per sample and channel (64 quanta x 256 samples x 2 channels).
constexpr float kUpmixMeanSquareScale = 1.0f / 32768.0f;
// The surround level is at most twice the front's, so the ratio never falls below 0.5: the offset keeps it
// positive.
constexpr float kUpmixRatioOffset = 0.25f;
constexpr float kUpmixGainScale = 1.0f;
constexpr float kUpmixFrontScaleDefault = 1.0f;
constexpr float kUpmixSmoothingDefault = 0.1f;
constexpr float kUpmixSmoothingMin = 0.0f;
constexpr float kUpmixSmoothingMax = 1.0f;

enum class UpmixParameter : uint32_t {
  kSurroundScale = 0,
  kGainSmoothing = 1,
  kRampContinuity = 2,
  kFrontScale = 3,
  kMode = 4,
};

struct SurroundUpmixEffect {
  /* 0x000 */ be<uint32_t> table;
  /* 0x004 */ be<uint32_t> owner;
  /* 0x008 */ be<uint32_t> ref_count;
  /* 0x00C */ be<uint32_t> mode;
  /* 0x010 */ be<float> front_scale;
  /* 0x014 */ be<float> surround_scale;
  /* 0x018 */ be<float> gain_smoothing;
  /* 0x01C */ be<float> ramp_continuity;
  /* 0x020 */ be<uint32_t> window_index;
  /* 0x024 */ be<float> front_energy[kUpmixWindow];
  /* 0x124 */ be<float> surround_energy[kUpmixWindow];
  /* 0x224 */ be<float> front_rms;
  /* 0x228 */ be<float> surround_rms;
  /* 0x22C */ be<float> target_gain;

  static SurroundUpmixEffect* Construct(SurroundUpmixEffect* self, uint32_t owner);
  static uint32_t Process(vos::PPCContext& ctx, SurroundUpmixEffect* self, uint32_t context);
  static uint32_t GetParameter(SurroundUpmixEffect* self, uint8_t index, uint32_t unused, be<uint32_t>* variant);
  static uint32_t SetParameter(SurroundUpmixEffect* self, uint8_t index, uint32_t unused, be<uint32_t>* variant);
  static uint32_t GetOwner(SurroundUpmixEffect* self, be<uint32_t>* out);
  static uint32_t GetInstanceSize(SurroundUpmixEffect* self, be<uint32_t>* out);
  static uint32_t AddRef(SurroundUpmixEffect* self);
  static uint32_t Release(SurroundUpmixEffect* self);
  // Slot 7, called by the factory: nothing to set up beyond the constructor.
  static uint32_t AfterCreate(SurroundUpmixEffect* self, uint32_t factory, uint32_t allocator);
};
static_assert(offsetof(SurroundUpmixEffect, window_index) == 32);
static_assert(offsetof(SurroundUpmixEffect, front_energy) == 36);
static_assert(offsetof(SurroundUpmixEffect, surround_energy) == 292);
static_assert(offsetof(SurroundUpmixEffect, front_rms) == 548);
static_assert(offsetof(SurroundUpmixEffect, target_gain) == 556);
static_assert(sizeof(SurroundUpmixEffect) == 560);

// The factory: {table, owner}; CreateInstance (factory, allocator, out word) -> 0.
struct SurroundUpmixFactory {
  /* 0x0 */ be<uint32_t> table;
  /* 0x4 */ be<uint32_t> owner;

  static uint32_t CreateInstance(vos::PPCContext& ctx, SurroundUpmixFactory* self, uint32_t allocator,
                                 be<uint32_t>* out);
};

extern vos::GuestVTable kSurroundUpmixVTable;

}  // namespace ozu::api
