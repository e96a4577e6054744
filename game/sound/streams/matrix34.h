// Affine matrices of three rows for the positional sound code, and the family of small routines that work on them
// one 16-byte row (four float lanes) at a time. Row i holds (R_i0, R_i1, R_i2, t_i): the linear part in x, y, z
// and the translation in w; a matrix stands for the 4x4 matrix whose fourth row is (0, 0, 0, 1). Every routine
// reads all its inputs before it writes, so a result may share storage with any input, and none touches a byte
// past the 48 of a matrix.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Four lanes x, y, z, w.
struct Vec4 {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> z;
  /* 0x0C */ be<float> w;
};
static_assert(sizeof(Vec4) == 16);

struct Matrix34 {
  /* 0x00 */ Vec4 rows[3];

  // Vectors are passed by address (16 bytes); `s` needs only 4-byte alignment.
  static void Translate(Matrix34* out, const Matrix34* a, const Vec4* v);  // a . T(v)
  static void TranslateInPlace(Matrix34* a, const Vec4* v);
  static void TranslateBack(Matrix34* out, const Matrix34* a, const Vec4* v);  // a . T(-v)
  static void TranslateBackInPlace(Matrix34* a, const Vec4* v);
  // Transposed rotation and -R^T t: the inverse when the linear part is orthonormal.
  static void InverseRigid(Matrix34* out, const Matrix34* a);
  static void Multiply(Matrix34* out, const Matrix34* a, const Matrix34* b);  // a . b
  static void MultiplyInPlace(Matrix34* a, const Matrix34* b);
  // t_i times v's lane i (v.w unused); the uniform forms times the float at s.
  static void ScaleTranslation(Matrix34* out, const Matrix34* a, const Vec4* v);
  static void ScaleTranslationUniform(Matrix34* out, const Matrix34* a, const be<float>* s);
  static void ScaleTranslationInPlace(Matrix34* m, const Vec4* v);
  static void ScaleTranslationUniformInPlace(Matrix34* m, const be<float>* s);
  static void SetIdentity(Matrix34* m);
  // (r0 . v, r1 . v, r2 . v, +0) over x, y, z: a direction is rotated, not moved.
  static void TransformDirection(Vec4* out, const Matrix34* m, const Vec4* v);
  static void TranslationOnly(Matrix34* out, const Matrix34* m);
  static void RotationX(Matrix34* out, float angle);
  static void RotationY(Matrix34* out, float angle);
  static void RotationZ(Matrix34* out, float angle);
};
static_assert(sizeof(Matrix34) == 48);

}  // namespace ozu
