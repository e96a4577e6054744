// The projection and the view matrix of the camera transforms: a left-handed perspective with depth 0 to 1, and
// the inverse of a camera frame.
#pragma once

#include "foundation/matrix.h"

namespace ozu {

// Full vertical field of view in radians, aspect = width / height; all 16 elements of out are written.
void BuildPerspective(Matrix* out, float fov_y, float aspect, float z_near, float z_far);
// out = inverse of in (must not overlap); a singular in gives infinite and not-a-number elements.
void InvertMatrix(Matrix* out, const Matrix* in);
// The inverse of m by cofactors (the by-value result is written to `result`); the determinant goes to all four
// floats of `determinant`.
void MatrixInverse(Matrix* result, Vector4* determinant, const Matrix* m);

}  // namespace ozu
