/*
 * Computes float powers through std::pow beside a do-nothing routine, both declared as guest
 * functions.
 */
#include "foundation/shared_routines.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

void EmptyFunction() {}

float PowF(float x, float y) { return float(std::pow(double(x), double(y))); }

VOS_GUEST_FUNCTION(EmptyFunction);
VOS_GUEST_FUNCTION(PowF);

}  // namespace ozu
