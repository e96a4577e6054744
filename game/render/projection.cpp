/*
 * Supplies the matrix arithmetic behind the cameras: a perspective projection and a general 4 x 4
 * inverse. A camera builds its frame, inverts it into a view matrix and multiplies that by the
 * projection. Matrices follow the row-vector convention, with translation in elements 12 to 14.
 */
#include "render/projection.h"

#include <cmath>

#include "vos/ppc/guest_call.h"

namespace ozu {

// Element 11 copies view depth into w, and elements 10 and 14 make depth 0 at z_near and 1 at
// z_far after the divide. With fov_y 0.8 and aspect 16/9, y_scale is about 2.365 and x_scale about
// 1.330. The two planes must differ, and the angle and aspect must not be zero, since each ends up
// in a divisor.
void BuildPerspective(Matrix* out, float fov_y, float aspect, float z_near, float z_far) {
  float half = fov_y * 0.5f;
  // The tangent is taken in double precision and rounded back to float before use.
  float t = float(std::tan(double(half)));
  float y_scale = 1.0f / t;
  float x_scale = y_scale / aspect;
  float range = z_far - z_near;
  float q = z_far / range;
  const float rows[16] = {x_scale, 0.0f, 0.0f, 0.0f, 0.0f, y_scale, 0.0f, 0.0f,
                          0.0f,    0.0f, q,    1.0f, 0.0f, 0.0f,    -(q * z_near), 0.0f};
  for (int i = 0; i < 16; ++i) out->m[i] = rows[i];
}

// Reads all of m into host floats before writing anything, computes the sixteen cofactors, then
// divides them by the determinant. For a diagonal of 2, 2, 2, 1 the first cofactor is 4 and the
// determinant 8, which gives 0.5.
void MatrixInverse(Matrix* result, Vector4* determinant, const Matrix* m) {
  float a[16];
  for (int i = 0; i < 16; ++i) a[i] = m->m[i];
  // The adjugate: each element is the signed 3x3 minor of the transposed position.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Lanes added in order 0, 1, 2, 3; no test for zero: a singular matrix gives infinities and NaNs.
  float det = a[0] * inv[0];
  // Expands along the first row. The adjugate is transposed, so the cofactors of that row sit in
  // inv[0], inv[4], inv[8] and inv[12].
  det = det + a[1] * inv[4];
  det = det + a[2] * inv[8];
  det = det + a[3] * inv[12];
  determinant->x = det;
  determinant->y = det;
  determinant->z = det;
  determinant->w = det;
  // One reciprocal scales all sixteen elements; dividing each by det instead could round
  // differently.
  float r = 1.0f / det;
  for (int i = 0; i < 16; ++i) result->m[i] = inv[i] * r;
}

// Wraps MatrixInverse for callers that don't need the determinant, which is dropped. Input and
// result pass through local matrices.
void InvertMatrix(Matrix* out, const Matrix* in) {
  Matrix copy;
  Matrix inverse;
  Vector4 determinant;
  // Raw copies move the stored bits unchanged, with no byte-order conversion.
  for (int i = 0; i < 16; ++i) copy.m[i].raw = in->m[i].raw;
  MatrixInverse(&inverse, &determinant, &copy);
  for (int i = 0; i < 16; ++i) out->m[i].raw = inverse.m[i].raw;
}

VOS_GUEST_FUNCTION(BuildPerspective);
VOS_GUEST_FUNCTION(InvertMatrix);
VOS_GUEST_FUNCTION(MatrixInverse);

}  // namespace ozu
