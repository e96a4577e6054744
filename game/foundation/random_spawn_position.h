// A random offset in the square of half-size `extent`: the spawn patterns place enemies with it, and the entity
// separation uses it (extent 1.0) as a random velocity kick.
#pragma once

#include "foundation/random.h"

namespace ozu {

// result: two floats. The first draw gives result[1], the second result[0]; each is uniform over
// [-extent, extent). Returns result.
be<float>* RandomSpawnPosition(be<float>* result, RandomGenerator* generator, float extent);

}  // namespace ozu
