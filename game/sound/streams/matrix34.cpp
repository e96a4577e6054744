/*
 * Runs the matrix routines on local copies: rows are loaded from big-endian storage, a helper
 * computes a fresh set of rows, and the result is stored at the end. The in-place forms pass one
 * matrix as both input and output and rely on that order. Rotations, the identity and the
 * translation-only matrix start from one shared builder.
 */
#include "sound/streams/matrix34.h"

#include <cmath>

#include "sound/common/float4.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

struct Rows {
  F4 r[3];
};
Rows Load(const Matrix34* m) {
  Rows rows;
  for (int i = 0; i < 3; ++i) rows.r[i] = F4::Load(&m->rows[i].x);
  return rows;
}
void Store(Matrix34* m, const Rows& rows) {
  for (int i = 0; i < 3; ++i) rows.r[i].Store(&m->rows[i].x);
}
F4 LoadVec(const Vec4* v) { return F4::Load(&v->x); }
// The sign-mask flip: -0.0 for a zero.
float Negate(float v) { return -v; }

// Translation on the right: t_i + row_i . (sign x v.xyz), with v.w replaced by 1.0.
Rows Translated(const Rows& a, F4 v, float sign) {
  // The 1.0 in w lets the dot product pick up the old translation: a row (1, 0, 0, 5) with v.x = 2
  // gives 2 + 5 = 7.
  F4 p{v.x, v.y, v.z, 1.0f};
  // Only x, y and z change sign. Flipping w too would subtract the old translation instead of
  // keeping it.
  if (sign < 0.0f) p = {Negate(v.x), Negate(v.y), Negate(v.z), 1.0f};
  Rows out = a;
  for (int i = 0; i < 3; ++i) out.r[i].w = Dot4(a.r[i], p);
  return out;
}

Rows Product(const Rows& a, const Rows& b) {
  Rows out;
  for (int i = 0; i < 3; ++i) {
    const F4& ai = a.r[i];
    // Row i of the product is the sum of b's rows weighted by the lanes of a's row i. Applied to a
    // point, the result acts as b first and then a, so swapping the arguments changes the meaning.
    F4 m = b.r[0] * ai.x;
    m = MulAdd(F4::Splat(ai.y), b.r[1], m);
    m = MulAdd(F4::Splat(ai.z), b.r[2], m);
    // The implicit fourth row (0, 0, 0, 1) of b carries a's translation.
    m = MulAdd(F4::Splat(ai.w), F4{0.0f, 0.0f, 0.0f, 1.0f}, m);
    out.r[i] = m;
  }
  return out;
}

Rows ScaledTranslation(const Rows& a, float sx, float sy, float sz) {
  Rows out;
  float s[3] = {sx, sy, sz};
  // The linear lanes are multiplied by 1, so only the translation in w is scaled, row 0 by sx, row
  // 1 by sy and row 2 by sz.
  for (int i = 0; i < 3; ++i) out.r[i] = a.r[i] * F4{1.0f, 1.0f, 1.0f, s[i]};
  return out;
}

// Axis 0 is x, 1 is y and any other value is z. The translation lanes are zero, so c = 1 with s =
// 0 gives an identity.
Rows Rotation(float c, float s, int axis) {
  float ns = Negate(s);
  switch (axis) {
    case 0:
      return {{F4{1.0f, 0.0f, 0.0f, 0.0f}, F4{0.0f, c, s, 0.0f}, F4{0.0f, ns, c, 0.0f}}};
    case 1:
      return {{F4{c, 0.0f, s, 0.0f}, F4{0.0f, 1.0f, 0.0f, 0.0f}, F4{ns, 0.0f, c, 0.0f}}};
    default:
      return {{F4{c, s, 0.0f, 0.0f}, F4{ns, c, 0.0f, 0.0f}, F4{0.0f, 0.0f, 1.0f, 0.0f}}};
  }
}
void BuildRotation(Matrix34* out, float angle, int axis) {
  // One sine, then one cosine, each in double and rounded.
  float s = float(std::sin(double(angle)));
  // The rounded results are not snapped to exact values: for the float nearest pi/2 the cosine
  // comes out near -4.4e-8, not 0.
  float c = float(std::cos(double(angle)));
  Store(out, Rotation(c, s, axis));
}

}  // namespace

void Matrix34::Translate(Matrix34* out, const Matrix34* a, const Vec4* v) {
  Store(out, Translated(Load(a), LoadVec(v), 1.0f));
}
void Matrix34::TranslateInPlace(Matrix34* a, const Vec4* v) { Translate(a, a, v); }
void Matrix34::TranslateBack(Matrix34* out, const Matrix34* a, const Vec4* v) {
  Store(out, Translated(Load(a), LoadVec(v), -1.0f));
}
void Matrix34::TranslateBackInPlace(Matrix34* a, const Vec4* v) { TranslateBack(a, a, v); }

// The linear part is only transposed, so scale is not undone: a uniform scale of 2 comes out as 2,
// not 0.5.
void Matrix34::InverseRigid(Matrix34* out, const Matrix34* a) {
  Rows in = Load(a);
  Rows inv;
  for (int j = 0; j < 3; ++j) {
    // Column j of the input becomes row j of the result. With an identity linear part and a
    // translation of (5, 0, 0), row 0 ends up with w = -5.
    F4 column{in.r[0][j], in.r[1][j], in.r[2][j], 0.0f};
    F4 t{in.r[0].w, in.r[1].w, in.r[2].w, 0.0f};
    // The sign is flipped, not subtracted from zero: a zero sum gives -0.0.
    column.w = Negate(Dot3(column, t));
    inv.r[j] = column;
  }
  Store(out, inv);
}

void Matrix34::Multiply(Matrix34* out, const Matrix34* a, const Matrix34* b) {
  Store(out, Product(Load(a), Load(b)));
}
void Matrix34::MultiplyInPlace(Matrix34* a, const Matrix34* b) {
  // The product is finished in a temporary before a is written, so b may be a.
  Rows temp = Product(Load(a), Load(b));
  Store(a, temp);
}

void Matrix34::ScaleTranslation(Matrix34* out, const Matrix34* a, const Vec4* v) {
  F4 s = LoadVec(v);
  Store(out, ScaledTranslation(Load(a), s.x, s.y, s.z));
}
void Matrix34::ScaleTranslationUniform(Matrix34* out, const Matrix34* a, const be<float>* s) {
  float k = *s;
  Store(out, ScaledTranslation(Load(a), k, k, k));
}
void Matrix34::ScaleTranslationInPlace(Matrix34* m, const Vec4* v) { ScaleTranslation(m, m, v); }
void Matrix34::ScaleTranslationUniformInPlace(Matrix34* m, const be<float>* s) { ScaleTranslationUniform(m, m, s); }

// The sine of 0 is also stored negated, so row 1 holds -0.0 in its x lane. It compares equal to
// zero, but a byte comparison with an all +0.0 identity would differ.
void Matrix34::SetIdentity(Matrix34* m) { Store(m, Rotation(1.0f, 0.0f, 2)); }

void Matrix34::TransformDirection(Vec4* out, const Matrix34* m, const Vec4* v) {
  Rows rows = Load(m);
  F4 d = LoadVec(v);
  // Neither the translation nor v.w takes part. Any scale in the linear part still changes the
  // length of the result.
  F4 r{Dot3(rows.r[0], d), Dot3(rows.r[1], d), Dot3(rows.r[2], d), 0.0f};
  r.Store(&out->x);
}

void Matrix34::TranslationOnly(Matrix34* out, const Matrix34* m) {
  Rows in = Load(m);
  Rows id = Rotation(1.0f, 0.0f, 2);
  // Starting from an identity drops the input's rotation and scale, and only the w lanes are
  // carried over.
  for (int i = 0; i < 3; ++i) id.r[i].w = in.r[i].w;
  Store(out, id);
}

void Matrix34::RotationX(Matrix34* out, float angle) { BuildRotation(out, angle, 0); }
void Matrix34::RotationY(Matrix34* out, float angle) { BuildRotation(out, angle, 1); }
void Matrix34::RotationZ(Matrix34* out, float angle) { BuildRotation(out, angle, 2); }

VOS_GUEST_FUNCTION(Matrix34::Translate);
VOS_GUEST_FUNCTION(Matrix34::TranslateInPlace);
VOS_GUEST_FUNCTION(Matrix34::TranslateBack);
VOS_GUEST_FUNCTION(Matrix34::TranslateBackInPlace);
VOS_GUEST_FUNCTION(Matrix34::InverseRigid);
VOS_GUEST_FUNCTION(Matrix34::Multiply);
VOS_GUEST_FUNCTION(Matrix34::MultiplyInPlace);
VOS_GUEST_FUNCTION(Matrix34::ScaleTranslation);
VOS_GUEST_FUNCTION(Matrix34::ScaleTranslationUniform);
VOS_GUEST_FUNCTION(Matrix34::ScaleTranslationInPlace);
VOS_GUEST_FUNCTION(Matrix34::ScaleTranslationUniformInPlace);
VOS_GUEST_FUNCTION(Matrix34::SetIdentity);
VOS_GUEST_FUNCTION(Matrix34::TransformDirection);
VOS_GUEST_FUNCTION(Matrix34::TranslationOnly);
VOS_GUEST_FUNCTION(Matrix34::RotationX);
VOS_GUEST_FUNCTION(Matrix34::RotationY);
VOS_GUEST_FUNCTION(Matrix34::RotationZ);

}  // namespace ozu
