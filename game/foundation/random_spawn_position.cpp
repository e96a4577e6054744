/*
 * Fills two floats from two successive generator draws; their order decides which float each
 * number reaches.
 */
#include "foundation/random_spawn_position.h"

#include "vos/ppc/guest_call.h"

namespace ozu {

be<float>* RandomSpawnPosition(be<float>* result, RandomGenerator* generator, float extent) {
  result[1] = RandomUnit(generator, extent);
  result[0] = RandomUnit(generator, extent);
  return result;
}

VOS_GUEST_FUNCTION(RandomSpawnPosition);

}  // namespace ozu
