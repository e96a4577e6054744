/*
 * Produces random numbers with the 32-bit Mersenne Twister and shapes them into floats, vectors
 * and points in a ball. Seed fills the 624 state words, and Next hands them out one by one and
 * renews them all when they run out. Each helper advances the generator it is given, so the number
 * and order of draws decide what later callers get.
 */
#include "foundation/random.h"

#include <cmath>

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(RandomGenerator, g_random);

// Sets the index only and leaves the state words alone, so Seed has to run before the draws mean
// anything.
void RandomGenerator::Construct(RandomGenerator* self) { self->index = 0; }

void RandomGenerator::Seed(RandomGenerator* self, uint32_t seed) {
  self->state[0] = seed;
  for (uint32_t i = 1; i < 624; ++i) {
    uint32_t prev = self->state[i - 1];
    self->state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  // Marks the state as used up, so the first Next renews it before handing out a word.
  self->index = 624;
}

uint32_t RandomGenerator::Next(RandomGenerator* self) {
  static constexpr uint32_t kMag[2] = {0, kMersenneMatrix};
  uint32_t index = self->index;
  if (index >= 624) {
    be<uint32_t>* s = self->state;
    uint32_t k = 0;
    // Split at 227 because k + 397 must stay below 624: k = 226 reads word 623. From k = 227 on,
    // the partner is k - 227, a word already renewed in this pass.
    for (; k < 227; ++k) {
      uint32_t y = (s[k] & 0x80000000u) | (s[k + 1] & 0x7FFFFFFFu);
      s[k] = s[k + 397] ^ (y >> 1) ^ kMag[y & 1];
    }
    for (; k < 623; ++k) {
      uint32_t y = (s[k] & 0x80000000u) | (s[k + 1] & 0x7FFFFFFFu);
      s[k] = s[k - 227] ^ (y >> 1) ^ kMag[y & 1];
    }
    // The last word wraps round and pairs with the new word 0.
    uint32_t y = (s[623] & 0x80000000u) | (s[0] & 0x7FFFFFFFu);
    s[623] = s[396] ^ (y >> 1) ^ kMag[y & 1];
    index = 0;
  }
  uint32_t y = self->state[index];
  self->index = index + 1;
  // These steps mix only the returned copy; the stored word stays as it is.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

namespace {
// One draw mapped to [-1, 1) and scaled, each step rounded to single precision.
float UnitDraw(RandomGenerator* gen, float scale) {
  float f = float(double(RandomGenerator::Next(gen)));
  float u = float(std::fma(double(f), double(kRandomUnitScale), -1.0));
  return u * scale;
}
}  // namespace

float RandomUnit(RandomGenerator* gen, float scale) { return UnitDraw(gen, scale); }

float RandomFloat(RandomGenerator* gen, float max) {
  float f = float(RandomGenerator::Next(gen));
  return (kRandomFloatScale * f) * max;
}

// The first draw goes to z, the second to y and the third to x. The named locals fix that order,
// which the evaluation order of call arguments would not.
void RandomVector(be<float>* out, RandomGenerator* gen, float scale) {
  float a = UnitDraw(gen, scale);
  float b = UnitDraw(gen, scale);
  float c = UnitDraw(gen, scale);
  out[2] = a;
  out[1] = b;
  out[0] = c;
  out[3] = 0.0f;
}

// Draws points in the cube until one falls within the unit ball, then scales it, so scale is the
// radius. (0.9, 0.9, 0) has squared length 1.62 and is drawn again. Each try takes three draws, so
// the total varies.
void RandomPointInBall(be<float>* out, RandomGenerator* gen, float scale) {
  float v[4];
  for (;;) {
    be<float> draw[4];
    RandomVector(draw, gen, 1.0f);
    for (int i = 0; i < 4; ++i) v[i] = draw[i];
    float q = ((v[3] * v[3] + v[2] * v[2]) + v[0] * v[0]) + v[1] * v[1];
    if (!(q > 1.0f)) break;  // a NaN ends the loop too
  }
  for (int i = 0; i < 4; ++i) out[i] = v[i] * scale;
}

VOS_GUEST_FUNCTION(RandomGenerator::Construct);
VOS_GUEST_FUNCTION(RandomGenerator::Seed);
VOS_GUEST_FUNCTION(RandomGenerator::Next);
VOS_GUEST_FUNCTION(RandomUnit);
VOS_GUEST_FUNCTION(RandomFloat);
VOS_GUEST_FUNCTION(RandomVector);
VOS_GUEST_FUNCTION(RandomPointInBall);

namespace {
void InitRandom() { RandomGenerator::Construct(g_random.get()); }
}  // namespace
VOS_GUEST_FUNCTION(InitRandom);
VOS_STATIC_INITIALIZER("02.foundation.random", InitRandom);

}  // namespace ozu
