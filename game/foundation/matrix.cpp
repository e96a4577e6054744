/*
 * Builds and combines 4x4 transforms. The routines mostly load their stored floats into native Row
 * values, compute there and store the result. The order of sums and the choice of fused or
 * separate multiplication decide the last bits of a result, so regrouping an expression can change
 * it.
 */
#include "foundation/matrix.h"

#include <cmath>
#include <cstring>

#include "vos/ppc/guest_call.h"

namespace ozu {
namespace {

struct Row {
  float v[4];
};

Row Load(const be<float>* p) { return {{p[0], p[1], p[2], p[3]}}; }
void Store(be<float>* p, const Row& r) {
  for (int j = 0; j < 4; ++j) p[j] = r.v[j];
}
// Reads four floats from x onwards, relying on y, z and w following without gaps.
Row Load(const Vector4* v) { return Load(&v->x); }
void Store(Vector4* out, const Row& r) { Store(&out->x, r); }

// v * m, each product and sum rounded, summed x, y, z, w in that order.
Row Transform(const Row& v, const Row (&m)[4]) {
  // For example, (1, 2, 3, 1) times an identity matrix whose row 3 is (10, 0, 0, 1) gives x = 1 +
  // 0 + 0 + 10 = 11.
  Row out;
  for (int j = 0; j < 4; ++j)
    out.v[j] = ((v.v[0] * m[0].v[j] + v.v[1] * m[1].v[j]) + v.v[2] * m[2].v[j]) + v.v[3] * m[3].v[j];
  return out;
}

void LoadMatrix(Row (&rows)[4], const Matrix* m) {
  for (int i = 0; i < 4; ++i) rows[i] = Load(&m->m[4 * i]);
}

// Four components scaled by the reciprocal of their length (squares summed w, z, x, y).
Row Normalize4(const Row& a) {
  // All four components count, w included. A zero row makes the reciprocal infinite and the result
  // NaN, so callers must pass a non-zero one.
  float length = std::sqrt(((a.v[3] * a.v[3] + a.v[2] * a.v[2]) + a.v[0] * a.v[0]) + a.v[1] * a.v[1]);
  float inv = 1.0f / length;
  return {{a.v[0] * inv, a.v[1] * inv, a.v[2] * inv, a.v[3] * inv}};
}

}  // namespace

void TransformVector4(Vector4* out, const Vector4* v, const Matrix* m) {
  Row rows[4];
  LoadMatrix(rows, m);
  Store(out, Transform(Load(v), rows));
}

// Row i of the product is row i of a transformed by b, so a vector multiplied by the result goes
// through a first and then b.
void MultiplyMatrix4(Matrix* out, const Matrix* a, const Matrix* b) {
  Row rb[4];
  LoadMatrix(rb, b);
  Row block[4];  // the whole product is formed before out is touched, so out may be a or b
  for (int i = 3; i >= 0; --i) block[i] = Transform(Load(&a->m[4 * i]), rb);
  for (int i = 0; i < 4; ++i) Store(&out->m[4 * i], block[i]);
}

// Scales the axis rows 0 to 2 by x, y and z, which applies the scale before m. The w of s is not
// read.
void Matrix::ScaleByVector(Matrix* out, const Matrix* m, const Vector4* s) {
  Row rows[3] = {Load(&m->m[0]), Load(&m->m[4]), Load(&m->m[8])};
  float scale[3] = {s->x, s->y, s->z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) out->m[4 * i + j] = rows[i].v[j] * scale[i];
  // Copies the raw words, so the translation row passes through bit for bit.
  for (int j = 12; j < 16; ++j) out->m[j].raw = m->m[j].raw;
}

// Adds t to row 3, so the shift happens after m. All four components are added: t needs w = 0 to
// leave element 15 as it was.
void Matrix::Translate(Matrix* out, const Matrix* m, const Vector4* t) {
  Row row3 = Load(&m->m[12]);
  Row shift = Load(t);
  for (int k = 0; k < 12; ++k) out->m[k].raw = m->m[k].raw;
  for (int j = 0; j < 4; ++j) out->m[12 + j] = row3.v[j] + shift.v[j];
}

// Rotation about a unit axis by an angle in radians. Axis (0, 0, 1) with a quarter turn gives c =
// 0 and s = 1 up to rounding, so m[1] = 1 and m[4] = -1: the x axis turns into y.
void Matrix::FromAngle(Matrix* out, const Vector4* axis, float angle) {
  // Starts from the identity, as 0, 5, 10 and 15 are the diagonal. This writes out before axis is
  // read, so axis must not lie inside out.
  for (int k = 0; k < 16; ++k) out->m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  float x = axis->x, y = axis->y, z = axis->z;
  float c = float(std::cos(double(angle)));
  float s = float(std::sin(double(angle)));
  float t = 1.0f - c;
  float tx = t * x, ty = t * y;
  float sx = s * x, sy = s * y, sz = s * z;
  out->m[0] = std::fma(x * x, t, c);
  out->m[1] = std::fma(tx, y, sz);
  out->m[2] = std::fma(tx, z, -sy);
  out->m[4] = std::fma(tx, y, -sz);
  out->m[5] = std::fma(y * y, t, c);
  out->m[6] = std::fma(ty, z, sx);
  out->m[8] = std::fma(tx, z, sy);
  out->m[9] = std::fma(ty, z, -sx);
  out->m[10] = std::fma(z * z, t, c);
}

// Copies src bit for bit; it does not set the identity.
void Matrix::Reset(Matrix* out, const Matrix* src) {
  for (int k = 0; k < 16; ++k) out->m[k].raw = src->m[k].raw;
}

// Keeps the direction of forward, removes from up its part along forward, and takes the third axis
// as up cross forward. Forward (0, 0, 2, 0) and up (0, 1, 1, 0) give rows (1, 0, 0), (0, 1, 0) and
// (0, 0, 1). The two inputs must be non-zero and not parallel.
void Matrix::Orthonormalize(Matrix* out, const Vector4* position, const Vector4* forward, const Vector4* up) {
  Row f = Normalize4(Load(forward));
  Row u = Load(up);
  float d = f.v[0] * u.v[0] + (f.v[1] * u.v[1] + (f.v[2] * u.v[2] + f.v[3] * u.v[3]));
  for (int k = 0; k < 4; ++k) u.v[k] = u.v[k] - d * f.v[k];
  u = Normalize4(u);
  Row r;
  r.v[0] = std::fma(u.v[1], f.v[2], -(u.v[2] * f.v[1]));
  r.v[1] = std::fma(u.v[2], f.v[0], -(u.v[0] * f.v[2]));
  r.v[2] = std::fma(u.v[0], f.v[1], -(u.v[1] * f.v[0]));
  float inv = 1.0f / std::sqrt((r.v[0] * r.v[0] + r.v[1] * r.v[1]) + r.v[2] * r.v[2]);
  r.v[0] *= inv;
  r.v[1] *= inv;
  r.v[2] *= inv;
  r.v[3] = 0.0f * inv;
  Store(&out->m[0], r);
  Store(&out->m[4], u);
  Store(&out->m[8], f);
  for (int j = 0; j < 4; ++j) out->m[12 + j].raw = (&position->x)[j].raw;  // read last: it may be a row of out
}

VOS_GUEST_FUNCTION(TransformVector4);
VOS_GUEST_FUNCTION(MultiplyMatrix4);
VOS_GUEST_FUNCTION(Matrix::ScaleByVector);
VOS_GUEST_FUNCTION(Matrix::Translate);
VOS_GUEST_FUNCTION(Matrix::FromAngle);
VOS_GUEST_FUNCTION(Matrix::Reset);
VOS_GUEST_FUNCTION(Matrix::Orthonormalize);

}  // namespace ozu
