// The 4x4 matrix and vector routines behind every 3D transform of the game. Row-major, row-vector convention
// (v' = v * M; rows 0..2 are the images of the axes, row 3 the translation), single precision throughout.
#pragma once

#include <cstddef>

#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

struct Vector4 {
  /* 0x0 */ be<float> x;
  /* 0x4 */ be<float> y;
  /* 0x8 */ be<float> z;
  /* 0xC */ be<float> w;
};
static_assert(offsetof(Vector4, y) == 4);
static_assert(offsetof(Vector4, z) == 8);
static_assert(offsetof(Vector4, w) == 12);
static_assert(sizeof(Vector4) == 16);

struct Matrix {
  /* 0x00 */ be<float> m[16];  // element (i, j) at 4i + j

  static void ScaleByVector(Matrix* out, const Matrix* m, const Vector4* s);
  static void Translate(Matrix* out, const Matrix* m, const Vector4* t);
  static void FromAngle(Matrix* out, const Vector4* axis, float angle);
  static void Reset(Matrix* out, const Matrix* src);
  static void Orthonormalize(Matrix* out, const Vector4* position, const Vector4* forward, const Vector4* up);
};
static_assert(sizeof(Matrix) == 64);

void TransformVector4(Vector4* out, const Vector4* v, const Matrix* m);
void MultiplyMatrix4(Matrix* out, const Matrix* a, const Matrix* b);

}  // namespace ozu
