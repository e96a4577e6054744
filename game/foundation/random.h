// The game's one Mersenne-twister generator and the helpers that turn its words into floats and vectors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

struct RandomGenerator {
  /* 0x000 */ be<uint32_t> state[624];
  /* 0x9C0 */ be<uint32_t> index;

  static void Construct(RandomGenerator* self);
  static void Seed(RandomGenerator* self, uint32_t seed);
  static uint32_t Next(RandomGenerator* self);
};
static_assert(offsetof(RandomGenerator, index) == 2496);
static_assert(sizeof(RandomGenerator) == 2500);

float RandomUnit(RandomGenerator* gen, float scale);
float RandomFloat(RandomGenerator* gen, float max);
void RandomVector(be<float>* out, RandomGenerator* gen, float scale);
void RandomPointInBall(be<float>* out, RandomGenerator* gen, float scale);

// Scales of the constant pool: a 32-bit draw times kRandomUnitScale spans [0, 2), times kRandomFloatScale [0, 1).
constexpr float kRandomUnitScale = 4.656612873077392578125e-10f;   // 2^-31
constexpr float kRandomFloatScale = 2.3283064365386962890625e-10f;  // 2^-32
constexpr uint32_t kMersenneMatrix = 0x9908B0DF;

extern vos::GuestGlobal<RandomGenerator> g_random;

}  // namespace ozu
