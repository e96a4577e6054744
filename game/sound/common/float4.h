// Four float lanes as the vector unit computes them: each lane rounded on its own, a multiply-add fused, and a
// result too small to be normal flushed to zero. The positional sound code and the matrix routines work in these.
#pragma once

#include <cmath>

#include "sound/common/sound_numeric.h"
#include "vos/base/byte_order.h"

namespace ozu {

struct F4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  static F4 Load(const vos::be<float>* p) { return {p[0], p[1], p[2], p[3]}; }
  void Store(vos::be<float>* p) const {
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[3] = w;
  }
  static F4 Splat(float v) { return {v, v, v, v}; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

inline float Lane(float v) { return FlushDenormal(v); }
inline F4 operator+(F4 a, F4 b) { return {Lane(a.x + b.x), Lane(a.y + b.y), Lane(a.z + b.z), Lane(a.w + b.w)}; }
inline F4 operator-(F4 a, F4 b) { return {Lane(a.x - b.x), Lane(a.y - b.y), Lane(a.z - b.z), Lane(a.w - b.w)}; }
inline F4 operator*(F4 a, F4 b) { return {Lane(a.x * b.x), Lane(a.y * b.y), Lane(a.z * b.z), Lane(a.w * b.w)}; }
inline F4 operator*(F4 a, float s) { return a * F4::Splat(s); }
// a x b + c, one rounding per lane.
inline F4 MulAdd(F4 a, F4 b, F4 c) {
  return {Lane(Fma(a.x, b.x, c.x)), Lane(Fma(a.y, b.y, c.y)), Lane(Fma(a.z, b.z, c.z)), Lane(Fma(a.w, b.w, c.w))};
}
// Sums of products over x, y, z (and w for Dot4), each step fused.
inline float Dot3(F4 a, F4 b) {
  float s = Lane(a.y * b.y);
  s = Lane(Fma(a.x, b.x, s));
  return Lane(Fma(a.z, b.z, s));
}
inline float Dot4(F4 a, F4 b) { return Lane(Fma(a.w, b.w, Dot3(a, b))); }

}  // namespace ozu
