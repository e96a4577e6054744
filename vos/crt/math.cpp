// The guest C runtime's math functions, float and double forms. Game code calls <cmath> directly; these entries
// serve guest code that reaches them by address.
#include <cmath>

#include "vos/ppc/guest_call.h"

namespace vos::crt {
namespace {

// Defines a double function and its float twin and registers both: VOS_MATH_1(sin, sin) gives sin
// and sinf. std::fn picks its overload by the argument's type, so the float form works in float
// throughout.
#define VOS_MATH_1(name, fn)                          \
  double name(double x) { return std::fn(x); }       \
  float name##f(float x) { return std::fn(x); }       \
  VOS_LIBRARY_FUNCTION(#name, name);                  \
  VOS_LIBRARY_FUNCTION(#name "f", name##f)
#define VOS_MATH_2(name, fn)                                   \
  double name(double x, double y) { return std::fn(x, y); }   \
  float name##f(float x, float y) { return std::fn(x, y); }    \
  VOS_LIBRARY_FUNCTION(#name, name);                           \
  VOS_LIBRARY_FUNCTION(#name "f", name##f)

VOS_MATH_1(sin, sin);
VOS_MATH_1(cos, cos);
VOS_MATH_1(tan, tan);
VOS_MATH_1(asin, asin);
VOS_MATH_1(acos, acos);
VOS_MATH_1(atan, atan);
VOS_MATH_1(sinh, sinh);
VOS_MATH_1(cosh, cosh);
VOS_MATH_1(tanh, tanh);
VOS_MATH_1(exp, exp);
VOS_MATH_1(log, log);
VOS_MATH_1(log10, log10);
VOS_MATH_1(sqrt, sqrt);
VOS_MATH_1(floor, floor);
VOS_MATH_1(ceil, ceil);
VOS_MATH_1(fabs, fabs);
VOS_MATH_2(atan2, atan2);
VOS_MATH_2(pow, pow);
VOS_MATH_2(fmod, fmod);

// x * y + z is rounded once, which a separate multiply and add would not give.
double fma(double x, double y, double z) { return std::fma(x, y, z); }
float fmaf(float x, float y, float z) { return std::fma(x, y, z); }
// Scales by a power of two: ldexp(0.75, 4) is 0.75 * 16 = 12.
double ldexp(double x, int32_t e) { return std::ldexp(x, e); }
float ldexpf(float x, int32_t e) { return std::ldexp(x, e); }
// std::frexp needs a plain int to write to, so the exponent passes through n on its way to the
// guest's be<int32_t>. For 8.0 it returns 0.5 and stores 4, as 0.5 * 16 = 8.
double frexp(double x, be<int32_t>* e) {
  int n = 0;
  double m = std::frexp(x, &n);
  *e = n;
  return m;
}
float frexpf(float x, be<int32_t>* e) {
  int n = 0;
  float m = std::frexp(x, &n);
  *e = n;
  return m;
}
// Both parts keep the sign of x: -3.25 returns -0.25 and stores -3.0.
double modf(double x, be<double>* whole) {
  double w = 0;
  double f = std::modf(x, &w);
  *whole = w;
  return f;
}
float modff(float x, be<float>* whole) {
  float w = 0;
  float f = std::modf(x, &w);
  *whole = w;
  return f;
}

VOS_LIBRARY_FUNCTION("fma", fma);
VOS_LIBRARY_FUNCTION("fmaf", fmaf);
VOS_LIBRARY_FUNCTION("ldexp", ldexp);
VOS_LIBRARY_FUNCTION("ldexpf", ldexpf);
VOS_LIBRARY_FUNCTION("frexp", frexp);
VOS_LIBRARY_FUNCTION("frexpf", frexpf);
VOS_LIBRARY_FUNCTION("modf", modf);
VOS_LIBRARY_FUNCTION("modff", modff);

}  // namespace
}  // namespace vos::crt
