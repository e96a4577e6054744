/*
 * Advances one seed per thread, which Srand replaces.
 */
#include "vos/crt/rand.h"

namespace vos::crt {

namespace {
thread_local uint32_t t_seed = 1;
}  // namespace

int32_t Rand() {
  // Seed 1 becomes 2745024, giving 41.
  t_seed = t_seed * 214013u + 2531011u;
  return int32_t((t_seed >> 16) & 0x7FFFu);
}

void Srand(uint32_t seed) { t_seed = seed; }

}  // namespace vos::crt
