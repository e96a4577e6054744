// The guest C runtime's rand: a per-thread linear congruence (seed x 214013 + 2531011), the result its bits 16 to
// 30 (0 to 32767). Each thread starts from seed 1. It shares nothing with the game's own generator.
#pragma once

#include <cstdint>

namespace vos::crt {

int32_t Rand();
void Srand(uint32_t seed);

}  // namespace vos::crt
