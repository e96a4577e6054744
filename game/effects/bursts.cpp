/*
 * Throws bursts of particles from one position by computing a velocity and a colour for each and
 * handing both to SpawnParticle. The three emitters return at once when the particle system is
 * full; the two group emitters share EmitGroups, while the ring emitter tilts its own velocities
 * by a matrix. The effect records' triggers end in EmitBurst, which samples the colour field
 * twice, and TriggerEffect reaches such a trigger through the guest object's table. Emitters draw
 * from the shared g_random, so adding, dropping or reordering a draw changes what later users get;
 * only RandomPointInBallLcg keeps its own seed.
 */
#include "effects/bursts.h"

#include <cmath>

#include "effects/colour_cycle.h"
#include "effects/particle_system.h"
#include "effects/rotation.h"
#include "foundation/random.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_lcg_seed);
// Density scales the requested count of the two group emitters before it is cut to whole groups,
// and spread scales the radius of their velocity ball. The ring burst uses neither.
OZU_FLOAT_RANGE_VARIABLE("11.effects.burst.0", g_burst_density, "BurstDensity", 1.0f, 0.0f, 10.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.burst.1", g_burst_spread, "BurstSpread", 1.0f, 0.0f, 10.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.burst.2", g_palette_burst_brightness, "PaletteBurstBrightness", 1.0f, 0.0f,
                         10.0f);

VOS_GUEST_VTABLE(kBurstEffectVTable, &vos::GuestEntry<&BurstEffect::Trigger>);
VOS_GUEST_VTABLE(kPaletteBurstEffectVTable, &vos::GuestEntry<&PaletteBurstEffect::Trigger>);

namespace {

float Signed() { return RandomUnit(g_random.get(), 1.0f); }
float Fraction() { return RandomFloat(g_random.get(), 1.0f); }

// float -> int32 truncating toward zero, saturating; NaN gives the most negative value.
int32_t Truncate(float v) {
  // The range tests must come before the cast, because converting a NaN or an out-of-range float
  // to int32_t is undefined. 2147483648.0f is tested with >= since INT32_MAX itself has no exact
  // float.
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}

void Spawn(const Vector4* position, float x, float y, float z, const float* colour) {
  be<float> v[4] = {x, y, z, 0.0f};
  be<float> c[4] = {colour[0], colour[1], colour[2], colour[3]};
  SpawnParticle(&position->x, v, c);
}

void Mix(float* out, const float* start, const float* delta, float t) {
  for (int i = 0; i < 4; ++i) out[i] = start[i] + t * delta[i];
}

// The groups of twelve shared by both group emitters.
void EmitGroups(const Vector4* position, int32_t groups, float radius, const float* start, const float* delta) {
  // Each pass draws one ball point and two colour blends: the six orderings share the first
  // colour, their six opposites the second. The opposites cancel the orderings, so a group has no
  // net drift whatever point was drawn.
  for (int32_t g = 0; g < groups; ++g) {
    be<float> ball[4];
    RandomPointInBall(ball, g_random.get(), radius);
    float x = ball[0], y = ball[1], z = ball[2];
    float colour[4];
    Mix(colour, start, delta, Fraction());
    Spawn(position, x, y, z, colour);
    Spawn(position, y, x, z, colour);
    Spawn(position, x, z, y, colour);
    Spawn(position, y, z, x, colour);
    Spawn(position, z, x, y, colour);
    Spawn(position, z, y, x, colour);
    Mix(colour, start, delta, Fraction());
    Spawn(position, -x, -y, -z, colour);
    Spawn(position, -y, -x, -z, colour);
    Spawn(position, -x, -z, -y, colour);
    Spawn(position, -y, -z, -x, colour);
    Spawn(position, -z, -x, -y, colour);
    Spawn(position, -z, -y, -x, colour);
  }
}

// The integer division drops the remainder: at density 1 a count of 100 gives 8 groups, so 96
// particles, and a count below 12 gives none.
int32_t GroupCount(int32_t count) { return Truncate(g_burst_density->value * float(count)) / kBurstGroupSize; }

}  // namespace

void EmitBurst(const Vector4* position, int32_t count, const ColourRecord*, const ColourRecord*, float speed) {
  if (IsParticleSystemFull()) return;
  // One random offset shifts both samples, so they stay 0.6 apart in phase: a draw of 0.5 gives
  // offsets of -0.25 and 0.35. This draw comes before the group test, so a burst too small to emit
  // anything still uses it.
  float offset = Signed() * kBurstPhaseSpread;
  ColourRecord c1, c2;
  CycleColour(&c1, position, offset - kBurstPhaseSplit);
  CycleColour(&c2, position, offset + kBurstPhaseSplit);
  float radius = g_burst_spread->value * speed;
  int32_t groups = GroupCount(count);
  if (groups <= 0) return;
  float start[4] = {c1.red, c1.green, c1.blue, c1.alpha};
  float end[4] = {c2.red, c2.green, c2.blue, c2.alpha};
  float delta[4];
  for (int i = 0; i < 4; ++i) delta[i] = kBurstEndColourScale * end[i] - start[i];
  EmitGroups(position, groups, radius, start, delta);
}

void EmitBurstWithColours(const Vector4* position, int32_t count, const ColourRecord* a, const ColourRecord* b,
                          float speed) {
  if (IsParticleSystemFull()) return;
  float radius = g_burst_spread->value * speed;
  int32_t groups = GroupCount(count);
  if (groups <= 0) return;
  float start[4] = {a->red, a->green, a->blue, a->alpha};
  // The difference is taken once here, so that Mix gives a at t = 0 and b at t = 1, alpha
  // included.
  float delta[4] = {b->red - a->red, b->green - a->green, b->blue - a->blue, b->alpha - a->alpha};
  EmitGroups(position, groups, radius, start, delta);
}

void EmitRingBurst(const Vector4* position, int32_t count, const ColourRecord* a, const ColourRecord* b,
                   float speed) {
  if (IsParticleSystemFull()) return;
  RotationInput tilt;
  tilt.scale = {1.0f, 1.0f, 1.0f, 1.0f};
  float s1 = Signed();
  float s2 = Signed();
  // For s1 from -1 to 1 the x angle runs from 0 to 1 radian, so the ring leans to one side only,
  // while the y angle covers the whole turn.
  tilt.angles.x = kRingTiltScale * (0.5f * s1 + kRingFalloff);
  tilt.angles.y = kRingAngleRange * s2;
  tilt.angles.z = 0.0f;
  tilt.angles.w = 0.0f;
  tilt.translation = {0.0f, 0.0f, 0.0f, 1.0f};
  Matrix m;
  RotationFromThreeAngles(&m, &tilt);
  // Count is used as it stands, without density or groups of twelve. The two tilt draws have
  // already been made when a count of zero or less leaves here.
  if (count <= 0) return;
  float start[4] = {a->red, a->green, a->blue, a->alpha};
  float delta[4] = {b->red - a->red, b->green - a->green, b->blue - a->blue, b->alpha - a->alpha};
  for (int32_t i = 0; i < count; ++i) {
    float theta = kRingAngleRange * Signed();
    float h = 0.5f * Signed();
    // Cubing keeps the ring thin: h = 0.5 gives 0.125 but h = 0.25 only about 0.016, so most
    // particles stay near the ring's plane.
    float z = h * h * h;
    float t = Fraction();
    // Squaring t favours the fast outer edge: t = 0.5 still gives 0.875 of the full factor, and t
    // = 1 gives 0.5.
    float f = 1.0f - kRingFalloff * (t * t);
    float s = float(std::sin(double(theta)));
    float c = float(std::cos(double(theta)));
    // The sine and cosine squares add up to 1, so the length is about sqrt(z * z + 2) and cannot
    // be zero. At z = 0 the speed in the ring's plane is therefore about 0.707 * f * speed.
    float length = std::sqrt(((z * z + s * s) + c * c) + 1.0f);
    float k = (1.0f / length) * f;
    Vector4 v, velocity;
    v.x = c * k * speed;
    v.y = s * k * speed;
    v.z = z * k * speed;
    v.w = k * speed;
    TransformVector4(&velocity, &v, &m);
    float colour[4];
    Mix(colour, start, delta, Fraction());
    be<float> col[4] = {colour[0], colour[1], colour[2], colour[3]};
    SpawnParticle(&position->x, &velocity.x, col);
  }
}

void BurstEffect::Trigger(BurstEffect* self, const Vector4* position) {
  ColourRecord colour;
  colour.red = self->colour_a[0] * self->intensity_a;
  colour.green = self->colour_a[1] * self->intensity_a;
  colour.blue = self->colour_a[2] * self->intensity_a;
  colour.alpha = 1.0f;
  EmitBurst(position, self->count, &colour, &colour, self->speed);
}

void PaletteBurstEffect::Trigger(PaletteBurstEffect* self, const Vector4* position) {
  ColourRecord c;
  // The palette pick takes a draw from g_random before EmitBurst tests for room, so the generator
  // moves on even when the particle system is full.
  RandomPaletteColour(&c, 1.0f);
  float gain = g_palette_burst_brightness->value;
  ColourRecord colour;
  colour.red = c.red * gain * kBurstEndColourScale;
  colour.green = c.green * gain * kBurstEndColourScale;
  colour.blue = c.blue * gain * kBurstEndColourScale;
  colour.alpha = c.alpha;
  EmitBurst(position, self->count, &colour, &colour, self->speed);
}

void TriggerEffect(vos::PPCContext& ctx, uint32_t effect, const Vector4* position) {
  if (!effect) return;
  // The effect's first word is the guest address of its table, and the table's first word is the
  // trigger. Both are stored big-endian, hence the reads through be<>.
  uint32_t table = *vos::GuestToHost<be<uint32_t>>(effect);
  uint32_t trigger = *vos::GuestToHost<be<uint32_t>>(table);
  // The callee works with guest addresses, so position has to point into guest memory for the
  // conversion back to mean anything.
  vos::CallGuest<void>(ctx, trigger, effect, vos::HostToGuest(position));
}

void RandomPointInBallLcg(Vector4* out, float scale) {
  auto next = [] {
    // The product wraps modulo 2^32 by unsigned arithmetic, and bits 16 to 30 form the output.
    // From seed 1 the new seed is 2745024 and the output 41.
    uint32_t seed = *g_lcg_seed * 214013u + 2531011u;
    *g_lcg_seed = seed;
    return float((seed >> 16) & 0x7FFFu);
  };
  float u1, u2, u3;
  for (;;) {
    float o1 = next(), o2 = next(), o3 = next();
    u1 = o1 * kLcgScale - 1.0f;
    u2 = o2 * kLcgScale - 1.0f;
    u3 = o3 * kLcgScale - 1.0f;
    // Points in the cube's corners are rejected, which keeps the rest uniform in the ball; the
    // number of draws per call therefore varies. From seed 1 the first outputs 41, 18467 and 6334
    // give about (-0.997, 0.127, -0.613), whose squares sum to 1.39, so the loop draws again.
    if ((u1 * u1 + u3 * u3) + u2 * u2 <= 1.0f) break;  // a NaN draws again
  }
  // The first draw ends up in z and the third in x; swapping them would change the points a given
  // seed produces.
  out->x = u3 * scale;
  out->y = u2 * scale;
  out->z = u1 * scale;
  out->w = 0.0f * scale;
}

be<float>* RandomUnitVector(be<float>* out, float length) {
  // One draw for the angle, so every call moves the shared generator by exactly one word.
  const float angle = RandomFloat(g_random.get(), kRandomDirectionTurn);
  out[0] = std::cos(angle) * length;
  out[1] = std::sin(angle) * length;
  out[2] = 0.0f;
  out[3] = 0.0f;
  return out;
}

namespace {
void InitLcgSeed() { *g_lcg_seed = kLcgSeedStart; }
}  // namespace

VOS_GUEST_FUNCTION(InitLcgSeed);
VOS_STATIC_INITIALIZER("11.effects.burst.seed", InitLcgSeed);
VOS_GUEST_FUNCTION(EmitBurst);
VOS_GUEST_FUNCTION(EmitBurstWithColours);
VOS_GUEST_FUNCTION(EmitRingBurst);
VOS_GUEST_FUNCTION(BurstEffect::Trigger);
VOS_GUEST_FUNCTION(PaletteBurstEffect::Trigger);
VOS_GUEST_FUNCTION(TriggerEffect);
VOS_GUEST_FUNCTION(RandomPointInBallLcg);
VOS_GUEST_FUNCTION(RandomUnitVector);

}  // namespace ozu
