// The tuning values and the guarded vector operations of the positional sound children. Frames are three rows
// (right[i], up[i], front[i], origin[i]): the columns are the frame's axes and origin in world coordinates.
#pragma once

#include <cmath>
#include <cstdint>

#include "sound/common/float4.h"
#include "sound/streams/matrix34.h"

namespace ozu {

// The window of the guarded reciprocal square root: squared lengths outside it (zero among them) count as no
// length at all, so no reciprocal is ever infinite.
constexpr float kLengthSqMin = 1.0e-12f;
constexpr float kLengthSqMax = 1.0e30f;
// A frame looks along +z with +y up.
constexpr F4 kDefaultFront{0.0f, 0.0f, 1.0f, 0.0f};
constexpr F4 kDefaultUp{0.0f, 1.0f, 0.0f, 0.0f};
// A linked vector within this of the held one in every lane is not a change (world units).
constexpr float kChangeTolerance = 1.0e-4f;
// Angles are published in half turns: 1.0 is pi radians, so an azimuth of 0.5 is hard right.
constexpr float kAngleScale = float(1.0 / 3.14159265358979323846);
// Below acos's domain the angle is acos's value at its edge.
constexpr float kCosMin = -1.0f;
constexpr float kAngleAtCosMin = 3.14159265f;
// The Doppler shift is published in octaves; the ratio is held within two octaves up.
constexpr float kDopplerShiftScale = float(1.0 / 0.69314718055994530942);
constexpr float kDopplerRatioMax = 4.0f;

using FrameMatrix = Matrix34;

// Columns of a frame.
enum class FrameColumn : int { kRight = 0, kUp = 1, kFront = 2, kOrigin = 3 };

namespace spatial {

// 1/sqrt(q) with one Newton step, inside the window; 0.0 outside it (and for NaN).
inline float GuardedRsqrt(float q) {
  float r = float(1.0 / std::sqrt(double(q)));
  float rr = Lane(r * r);
  float e = Lane(Fma(rr, q, -1.0f));
  float h = Lane(0.5f * r);
  float refined = Lane(Fma(-e, h, r));
  return (kLengthSqMin < q && q < kLengthSqMax) ? refined : 0.0f;
}
// 1/x with one Newton step, when |x| lies inside the window; 0.0 otherwise.
inline float GuardedReciprocal(float x) {
  float r = float(1.0 / double(x));
  float e = Lane(Fma(x, r, -1.0f));
  float refined = Lane(Fma(-e, r, r));
  float a = std::fabs(x);
  return (kLengthSqMin < a && a < kLengthSqMax) ? refined : 0.0f;
}
inline float SquaredLength(F4 v) { return Dot3(v, v); }
inline float GuardedLength(F4 v) {
  float q = SquaredLength(v);
  return Lane(q * GuardedRsqrt(q));
}
inline F4 GuardedNormalise(F4 v) { return v * GuardedRsqrt(SquaredLength(v)); }
inline F4 Cross(F4 a, F4 b) {
  return {Lane(Fma(a.y, b.z, -Lane(a.z * b.y))), Lane(Fma(a.z, b.x, -Lane(a.x * b.z))),
          Lane(Fma(a.x, b.y, -Lane(a.y * b.x))), 0.0f};
}

inline F4 Row(const FrameMatrix& m, int i) { return F4::Load(&m.rows[i].x); }
// A point given in the frame, in the frame's parent coordinates (w 0).
inline F4 TransformPoint(const FrameMatrix& m, F4 p) {
  F4 p1{p.x, p.y, p.z, 1.0f};
  return {Dot4(Row(m, 0), p1), Dot4(Row(m, 1), p1), Dot4(Row(m, 2), p1), 0.0f};
}
inline F4 Column(const FrameMatrix& m, FrameColumn c) {
  int j = int(c);
  return {Row(m, 0)[j], Row(m, 1)[j], Row(m, 2)[j], 0.0f};
}
inline void SetColumn(FrameMatrix& m, FrameColumn c, F4 v) {
  vos::be<float>* lanes[3] = {&m.rows[0].x, &m.rows[1].x, &m.rows[2].x};
  float values[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) lanes[i][int(c)] = values[i];
}
inline F4 LoadVec(const Vec4& v) { return F4::Load(&v.x); }
inline void StoreVec(Vec4& out, F4 v) { v.Store(&out.x); }

}  // namespace spatial

}  // namespace ozu
