// The root of every sample player: the common record start, the slot order of the players' class tables, the
// shared rate and anti-alias formulas, and host helpers that call a player through its table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/common/run_context.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct VoiceManager;

enum class SamplePlayerSlot : uint32_t {
  DeletingDestructor = 0,  // (flags) -> player
  Start = 1,               // ()
  Stop = 2,                // ()
  IsActive = 3,            // () -> byte
  SetEndNotify = 4,        // (payload, code)
  Process = 5,             // (out, context) -> byte
  Unused6 = 6,
  GetPosition = 7,  // () -> float
  Rewind = 8,       // (start frame)
  SetRate = 9,      // (factor)
  Unused10 = 10,
  GetFrameCount = 11,    // () -> u32
  Skip = 12,             // (context)
  IsFinished = 13,       // () -> byte
  Seek = 14,             // (frame)
  IsStreamReady = 15,    // () -> byte
  ComputeRate = 16,      // (factor) -> float
  DropActiveCount = 17,  // ()
  GetData = 18,          // (frames, counter address) -> data address
  Count = 19,
};

struct SamplePlayer {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> kind;
  /* 0x08 */ be<uint32_t> output_channels;  // 1 mono, 2 stereo

  // Restores the root table; the deleting form frees the memory when bit 0 of flags is set.
  static void Destruct(SamplePlayer* self);
  static SamplePlayer* DeletingDestructor(vos::PPCContext& ctx, SamplePlayer* self, uint32_t flags);
  // The shared answer of a slot no player class fills: a report, then 0.
  static uint32_t Unsupported(vos::PPCContext& ctx, SamplePlayer* self);
};
static_assert(offsetof(SamplePlayer, kind) == 4);
static_assert(offsetof(SamplePlayer, output_channels) == 8);
static_assert(sizeof(SamplePlayer) == 12);

extern vos::GuestVTable kSamplePlayerVTable;

// Bytes an owner reserves per player of each kind.
constexpr uint32_t kPcmPlayerBytes = 96;
constexpr uint32_t kAdpcmPlayerMonoBytes = 656;
constexpr uint32_t kAdpcmPlayerStereoBytes = 736;
constexpr uint32_t kSampleVoice89Bytes = 304;

// single(single(g x rate) x factor) clamped to [lo, hi]; the upper bound is tested first, so NaN passes.
float ClampedRateRatio(uint32_t source_rate, float factor);
// The block's ratio: single(start + single(end - start) x step), fused.
float RampedRate(float start, float end, float step);
// Coefficients of y = b (x + x1) + a y1 from the design argument (scale x cutoff fraction).
void DesignAntiAliasFilter(float argument, be<float>* b, be<float>* a);
// min(1, 0.5 / ratio).
float CutoffFraction(float ratio);

// The engine's voice manager (the players never test the engine pointer).
VoiceManager* EngineVoiceManager();

// Calls through a player's table.
namespace player_call {
void Start(vos::PPCContext& ctx, uint32_t player);
void Stop(vos::PPCContext& ctx, uint32_t player);
uint8_t IsActive(vos::PPCContext& ctx, uint32_t player);
void SetEndNotify(vos::PPCContext& ctx, uint32_t player, uint32_t payload, uint32_t code);
uint8_t Process(vos::PPCContext& ctx, uint32_t player, uint32_t out, uint32_t context);
float GetPosition(vos::PPCContext& ctx, uint32_t player);
void Rewind(vos::PPCContext& ctx, uint32_t player, int32_t frame);
void SetRate(vos::PPCContext& ctx, uint32_t player, float factor);
uint32_t GetFrameCount(vos::PPCContext& ctx, uint32_t player);
void Skip(vos::PPCContext& ctx, uint32_t player, uint32_t context);
void Destroy(vos::PPCContext& ctx, uint32_t player, uint32_t flags);
}  // namespace player_call

}  // namespace ozu
