/*
 * Holds the matrix and vector routines to exact float results, computed on the host with the same
 * order of steps and the same fused operations. A matrix is sixteen floats by rows, a vector
 * multiplies from the left, and the translation is the last row. Make and Vec place inputs in
 * guest memory and Get copies results back for comparison. Several tests pass one object as both
 * input and output, and the rounding tests first assert that their inputs still tell the right
 * arithmetic from a wrong one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/matrix.h"
#include "support/guest_fixture.h"

namespace {

using namespace ozu;
using ozu::test::GuestTest;
using vos::CallGuest;
using vos::GuestAddressOf;
using vos::HostToGuest;

using Floats16 = std::array<float, 16>;

class MatrixTest : public GuestTest {
 protected:
  Matrix* Make(const Floats16& v) {
    auto* m = machine.New<Matrix>();
    for (int k = 0; k < 16; ++k) m->m[k] = v[k];
    return m;
  }
  Vector4* Vec(float x, float y, float z, float w) {
    auto* v = machine.New<Vector4>();
    v->x = x, v->y = y, v->z = z, v->w = w;
    return v;
  }
  static Floats16 Get(const Matrix* m) {
    Floats16 v;
    for (int k = 0; k < 16; ++k) v[k] = m->m[k];
    return v;
  }
  static std::array<float, 4> Get(const Vector4* v) { return {v->x, v->y, v->z, v->w}; }
};

// The entries are small multiples of 1/8 or coarser, so their products and sums are exact in
// float. Tests on these two show errors of layout and overwriting, not of rounding.
const Floats16 kA = {1, 2, 3, 4, -1, 0.5f, 2, 0, 0.25f, -3, 1, 2, 5, 6, -7, 1};
const Floats16 kB = {0.5f, -1, 2, 0, 3, 1, -2, 1, 1, 1, 1, 1, -4, 2, 0.125f, 3};

// a * b with each row summed x, y, z, w in order, every step in float.
Floats16 Product(const Floats16& a, const Floats16& b) {
  Floats16 out;
  // Entry (i, j) sits at 4 * i + j and is row i of a times column j of b. For kA and kB, entry 6
  // is row 1 by column 2: -1 * 2 + 0.5 * -2 + 2 * 1 + 0 * 0.125 = -1.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[4 * i + j] =
          ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
  return out;
}

TEST_F(MatrixTest, TransformVectorInPlaceMatchesSeparateBuffers) {
  Matrix* m = Make(kA);
  Vector4* v = Vec(0.3f, -1.7f, 2.9f, 1.0f);
  Vector4* out = machine.New<Vector4>();
  TransformVector4(out, v, m);
  // The separate result is taken first because this call overwrites v. A routine that stored x
  // before reading it for y, z and w would give a different vector here.
  CallGuest(ctx, GuestAddressOf<&TransformVector4>(), HostToGuest(v), HostToGuest(v), HostToGuest(m));
  EXPECT_EQ(Get(v), Get(out));
  // x comes from the first column of kA (1, -1, 0.25, 5): about 0.3 + 1.7 + 0.725 + 5 = 7.725,
  // where the 5 is the translation scaled by w.
  EXPECT_EQ(float(out->x), ((0.3f * 1 + -1.7f * -1) + 2.9f * 0.25f) + 1.0f * 5);
}

TEST_F(MatrixTest, MultiplyIsCorrectWhenOutIsEitherInput) {
  Floats16 expected = Product(kA, kB);
  Matrix* a = Make(kA);
  Matrix* b = Make(kB);
  Matrix* out = machine.New<Matrix>();
  MultiplyMatrix4(out, a, b);
  EXPECT_EQ(Get(out), expected);
  CallGuest(ctx, GuestAddressOf<&MultiplyMatrix4>(), HostToGuest(a), HostToGuest(a), HostToGuest(b));
  EXPECT_EQ(Get(a), expected);
  // The call above left the product in a, so the left input is built anew before b serves as the
  // output.
  a = Make(kA);
  MultiplyMatrix4(b, a, b);
  EXPECT_EQ(Get(b), expected);
}

TEST_F(MatrixTest, ScaleAndTranslateFollowTheirRows) {
  Matrix* m = Make(kA);
  // x, y and z scale rows 0, 1 and 2 with their fourth column, so s[11] is 2 * 4 = 8. The 99 in w
  // must not show anywhere: the last row stays 5, 6, -7, 1.
  Matrix::ScaleByVector(m, m, Vec(2, 3, 4, 99));
  Floats16 s = Get(m);
  EXPECT_EQ((std::array<float, 4>{s[0], s[1], s[2], s[3]}), (std::array<float, 4>{2, 4, 6, 8}));
  EXPECT_EQ(s[7], 0.0f);
  EXPECT_EQ(s[11], 8.0f);
  EXPECT_EQ((std::array<float, 4>{s[12], s[13], s[14], s[15]}), (std::array<float, 4>{5, 6, -7, 1}));

  Matrix* t = Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // On an identity matrix the vector is added to the last row, w included, so the corner becomes 1
  // + 1 = 2.
  CallGuest(ctx, GuestAddressOf<&Matrix::Translate>(), HostToGuest(t), HostToGuest(t), HostToGuest(Vec(1, 2, 3, 1)));
  Floats16 r = Get(t);
  EXPECT_EQ((std::array<float, 4>{r[12], r[13], r[14], r[15]}), (std::array<float, 4>{1, 2, 3, 2}));
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(r[10], 1.0f);
}

TEST_F(MatrixTest, FromAngleRotatesRightHanded) {
  Matrix* m = machine.New<Matrix>();
  Vector4* p = machine.New<Vector4>();
  struct Case {
    std::array<float, 4> axis, in, out;
  };
  const Case cases[] = {
      {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}},  // x turns to y about z
      {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}},  // y turns to z about x
      {{0, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}},  // z turns to x about y
  };
  for (const Case& c : cases) {
    Vector4* axis = Vec(c.axis[0], c.axis[1], c.axis[2], c.axis[3]);
    CallGuest(ctx, GuestAddressOf<&Matrix::FromAngle>(), HostToGuest(m), HostToGuest(axis),
              std::numbers::pi_v<float> / 2);
    Vector4* in = Vec(c.in[0], c.in[1], c.in[2], c.in[3]);
    TransformVector4(p, in, m);
    auto got = Get(p);
    // The float nearest to a quarter turn has a cosine of about -4e-8, not 0, so an exact
    // comparison would fail.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.out[k], 1e-6f) << k;
  }
  // At angle 0 the sine and 1 - cosine are both 0, so even an axis that is not of unit length
  // gives the exact identity. m still holds the last rotation, so an element left unwritten would
  // show.
  Matrix::FromAngle(m, Vec(0.3f, 0.4f, 0.5f, 0), 0.0f);
  EXPECT_EQ(Get(m), (Floats16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(MatrixTest, FromAngleFusesWhereItShould) {
  // An unnormalised axis whose terms round differently when fused.
  const float x = 0.742857158f, y = 1.3f, z = -5.18000031f, angle = 0.7f;
  Matrix* m = machine.New<Matrix>();
  // The w of 5 must leave no trace, as the expected matrix uses x, y and z alone.
  Matrix::FromAngle(m, Vec(x, y, z, 5), angle);
  // Sine and cosine are taken in double and then rounded to float; the float versions could differ
  // in the last bit.
  float c = float(std::cos(double(angle))), s = float(std::sin(double(angle))), t = 1.0f - c;
  // Each fma rounds once for its product and sum together, but operands such as x * x, t * x and s
  // * z are rounded before they go in. Regrouping (t * x) * y as t * (x * y) could therefore
  // change bits.
  const Floats16 expected = {std::fma(x * x, t, c),      std::fma(t * x, y, s * z),  std::fma(t * x, z, -(s * y)), 0,
                             std::fma(t * x, y, -(s * z)), std::fma(y * y, t, c),      std::fma(t * y, z, s * x),    0,
                             std::fma(t * x, z, s * y),    std::fma(t * y, z, -(s * x)), std::fma(z * z, t, c),    0,
                             0,                            0,                          0,                            1};
  EXPECT_EQ(Get(m), expected);
  EXPECT_NE(expected[0], x * x * t + c) << "the case no longer tells fused from unfused";
}

TEST_F(MatrixTest, OrthonormalizeBuildsAFrame) {
  Matrix* m = machine.New<Matrix>();
  Vector4* position = Vec(4, 5, 6, 1);
  // Forward (0, 0, 2) becomes (0, 0, 1). Up (0, 1, 1) loses its part along forward and becomes (0,
  // 1, 0), and up cross forward gives the side (1, 0, 0). The rows are side, up, forward and
  // position, in that order.
  CallGuest(ctx, GuestAddressOf<&Matrix::Orthonormalize>(), HostToGuest(m), HostToGuest(position),
            HostToGuest(Vec(0, 0, 2, 0)), HostToGuest(Vec(0, 1, 1, 0)));
  EXPECT_EQ(Get(m), (Floats16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
}

TEST_F(MatrixTest, OrthonormalizeRebuildsAMatrixInPlace) {
  Floats16 skewed = {0.9f, 0.1f, 0.0f, 0, 0.2f, 1.1f, 0.3f, 0, 0.1f, -0.2f, 0.95f, 0, 7, 8, 9, 1};
  Matrix* copy_source = Make(skewed);
  Matrix* expected = machine.New<Matrix>();
  Vector4* position = Vec(7, 8, 9, 1);
  Vector4* forward = Vec(0.1f, -0.2f, 0.95f, 0);
  Vector4* up = Vec(0.2f, 1.1f, 0.3f, 0);
  Matrix::Orthonormalize(expected, position, forward, up);

  Matrix* m = copy_source;
  auto* rows = reinterpret_cast<Vector4*>(m);
  // The inputs are rows of the output itself, so a routine that wrote a row before it had read all
  // it needs from it would go wrong. The expected matrix was built from separate vectors with the
  // same values.
  Matrix::Orthonormalize(m, &rows[3], &rows[2], &rows[1]);
  EXPECT_EQ(Get(m), Get(expected));
  // The frame is orthonormal up to rounding.
  Floats16 f = Get(m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float dot = f[4 * i] * f[4 * j] + f[4 * i + 1] * f[4 * j + 1] + f[4 * i + 2] * f[4 * j + 2];
      EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
    }
}

// Terms of 1e8 cancel only in the routines' own order (x, y, z, w): any other order loses the small terms.
TEST_F(MatrixTest, ProductsSumInTheirOwnOrder) {
  // Floats near 1e8 are 8 apart, so a small term added to one is lost. In the first entry 1e8 + 1
  // stays 1e8, -1e8 brings it to 0, and the last term makes it 1. Summed from w backwards, both
  // small terms are lost and the entry is 0.
  const Floats16 wide = {1e4f, 1, -1e4f, 1, 2e4f, 1, -2e4f, 3, 1e4f, 3, -1e4f, 1, 3e4f, 1, -3e4f, 1};
  const Floats16 columns = {1e4f, 1e4f, 1e4f, 1e4f, 1, 2, 3, 4, 1e4f, 1e4f, 1e4f, 1e4f, 1, 1, 1, 1};
  auto reversed = [](const Floats16& a, const Floats16& b) {
    Floats16 out;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        out[4 * i + j] =
            ((a[4 * i + 3] * b[12 + j] + a[4 * i + 2] * b[8 + j]) + a[4 * i + 1] * b[4 + j]) + a[4 * i] * b[j];
    return out;
  };
  Floats16 expected = Product(wide, columns);
  ASSERT_NE(expected, reversed(wide, columns)) << "the case no longer tells the orders apart";
  Matrix* out = machine.New<Matrix>();
  MultiplyMatrix4(out, Make(wide), Make(columns));
  EXPECT_EQ(Get(out), expected);

  // This vector equals the first row of wide, so the result must equal the first row of the
  // product.
  Vector4* v = Vec(1e4f, 1, -1e4f, 1);
  Vector4* t = machine.New<Vector4>();
  TransformVector4(t, v, Make(columns));
  EXPECT_EQ(Get(t), (std::array<float, 4>{expected[0], expected[1], expected[2], expected[3]}));
  EXPECT_EQ(Get(t), (std::array<float, 4>{1, 1, 1, 1}));
}

// The frame built step by step in the order the routine keeps: lengths summed w, z, x, y; the projection of up
// on forward summed from w outwards; the side vector a fused cross product whose length sums x, y, z. The inputs
// were chosen so that a change to any one of these gives other bits.
TEST_F(MatrixTest, OrthonormalizeKeepsItsOrderAndFusesTheCrossProduct) {
  using Row = std::array<float, 4>;
  // Multiplies by the reciprocal of the length, which rounds twice; dividing each part by the
  // length could give other bits.
  auto normalize = [](Row a) {
    float inv = 1.0f / std::sqrt(((a[3] * a[3] + a[2] * a[2]) + a[0] * a[0]) + a[1] * a[1]);
    return Row{a[0] * inv, a[1] * inv, a[2] * inv, a[3] * inv};
  };
  auto frame = [&](Row forward, Row up, bool fused) {
    Row f = normalize(forward), u = up;
    float d = f[0] * u[0] + (f[1] * u[1] + (f[2] * u[2] + f[3] * u[3]));
    // Takes the part along forward out of up, in all four components, before up is normalised.
    for (int k = 0; k < 4; ++k) u[k] = u[k] - d * f[k];
    u = normalize(u);
    // The unfused form serves only the guard below. In the fused one c * e is rounded first, while
    // a * b enters the subtraction exactly.
    auto cross = [&](float a, float b, float c, float e) { return fused ? std::fma(a, b, -(c * e)) : a * b - c * e; };
    Row r = {cross(u[1], f[2], u[2], f[1]), cross(u[2], f[0], u[0], f[2]), cross(u[0], f[1], u[1], f[0]), 0};
    float inv = 1.0f / std::sqrt((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]);
    return Floats16{r[0] * inv, r[1] * inv, r[2] * inv, 0.0f * inv, u[0], u[1], u[2], u[3],
                    f[0],       f[1],       f[2],       f[3],       4,    5,    6,    1};
  };
  // Both w parts are far from 0, so the place of w in each sum affects the rounding.
  const Row forward = {3.03f, -1.974f, 5.379f, 2.853f}, up = {-5.345f, -1.981f, -8.931f, 7.191f};
  Floats16 expected = frame(forward, up, true);
  ASSERT_NE(expected, frame(forward, up, false)) << "the case no longer tells fused from unfused";
  Matrix* m = machine.New<Matrix>();
  Matrix::Orthonormalize(m, Vec(4, 5, 6, 1), Vec(forward[0], forward[1], forward[2], forward[3]),
                         Vec(up[0], up[1], up[2], up[3]));
  EXPECT_EQ(Get(m), expected);
}

TEST_F(MatrixTest, ResetCopiesBitForBit) {
  Matrix* src = Make(kA);
  uint32_t nan_bits = 0x7FA00001;  // a signalling NaN keeps its payload
  std::memcpy(&src->m[5].raw, &nan_bits, 4);
  Matrix* out = machine.New<Matrix>();
  CallGuest(ctx, GuestAddressOf<&Matrix::Reset>(), HostToGuest(out), HostToGuest(src));
  // Compares bytes, because float equality is false for a NaN even when the copy is exact, and
  // takes 0 and -0 as equal.
  EXPECT_EQ(std::memcmp(out, src, sizeof(Matrix)), 0);
}

}  // namespace
