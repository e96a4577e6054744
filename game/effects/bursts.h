// Burst emitters: a burst throws particles from one place in groups of twelve (the six axis permutations of one
// random vector and their opposites), coloured between two colours of the colour field; a ring burst throws a
// tilted ring; effect objects of the named record tables trigger bursts through their first virtual operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "foundation/matrix.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kBurstGroupSize = 12;
// kBurstPhaseSpread is the particle kernel's speed factor.
constexpr float kBurstPhaseSpread = 0.1f;
constexpr float kBurstPhaseSplit = 0.3f;
constexpr float kBurstEndColourScale = 1.0f;
constexpr float kRingAngleRange = 3.14159265f;
constexpr float kRingTiltScale = 1.0f;
constexpr float kRingFalloff = 0.5f;
constexpr float kLcgScale = 2.0f / 32767.0f;  // the generator's 15-bit outputs onto 0 .. 2
constexpr uint32_t kLcgSeedStart = 1;
constexpr float kRandomDirectionTurn = 6.28318531f;

extern vos::GuestGlobal<be<uint32_t>> g_lcg_seed;
extern vos::GuestGlobal<FloatRangeVariable> g_burst_density;
extern vos::GuestGlobal<FloatRangeVariable> g_burst_spread;
extern vos::GuestGlobal<FloatRangeVariable> g_palette_burst_brightness;

struct BurstEffect {
  /* 0x00 */ be<uint32_t> vtable;
  /* 0x04 */ be<int32_t> count;
  /* 0x08 */ be<float> speed;
  /* 0x0C */ be<float> colour_a[3];
  /* 0x18 */ be<float> intensity_a;
  /* 0x1C */ be<float> colour_b[3];
  /* 0x28 */ be<float> intensity_b;

  static void Trigger(BurstEffect* self, const Vector4* position);
};
static_assert(offsetof(BurstEffect, colour_a) == 0x0C);
static_assert(offsetof(BurstEffect, colour_b) == 0x1C);
static_assert(sizeof(BurstEffect) == 44);

struct PaletteBurstEffect {
  /* 0x00 */ be<uint32_t> vtable;
  /* 0x04 */ be<int32_t> count;
  /* 0x08 */ be<float> speed;

  static void Trigger(PaletteBurstEffect* self, const Vector4* position);
};
static_assert(sizeof(PaletteBurstEffect) == 12);

// Guest virtual tables of the two effect classes: slot 0 is the trigger.
extern vos::GuestVTable kBurstEffectVTable;
extern vos::GuestVTable kPaletteBurstEffectVTable;

// Colours of the field at the position; the two colour records are not read.
void EmitBurst(const Vector4* position, int32_t count, const ColourRecord* start, const ColourRecord* end,
               float speed);
// Colours between start and end.
void EmitBurstWithColours(const Vector4* position, int32_t count, const ColourRecord* start, const ColourRecord* end,
                          float speed);
void EmitRingBurst(const Vector4* position, int32_t count, const ColourRecord* start, const ColourRecord* end,
                   float speed);
// Calls the effect's first virtual operation with the effect and the position; a null effect does nothing.
void TriggerEffect(vos::PPCContext& ctx, uint32_t effect, const Vector4* position);
// A random point of the ball of radius `scale` from the private generator g_lcg_seed (w = 0).
void RandomPointInBallLcg(Vector4* out, float scale);
// A direction in the arena's plane, uniform over the turn, of the given length: (x, y, 0, 0) from one draw of
// g_random. Returns out.
be<float>* RandomUnitVector(be<float>* out, float length);

}  // namespace ozu
