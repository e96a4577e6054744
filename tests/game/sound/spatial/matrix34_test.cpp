// The three-row affine matrix routines on worked matrices: results, aliasing of the result with an operand, and
// writes that stay inside the 48 bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "sound/streams/matrix34.h"
#include "support/guest_fixture.h"

namespace ozu::test {
namespace {

using Rows = std::array<std::array<float, 4>, 3>;

constexpr Rows kA = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
constexpr Rows kB = {{{0.5f, 0.25f, 2, 3}, {-1, 1.5f, 0.75f, 5}, {2, -0.5f, 1, 7}}};
// Exactly representable in a float and different from every expected result, so the guard can be
// compared with EXPECT_EQ.
constexpr float kGuard = 123.25f;

class Matrix34Test : public GuestTest {
 protected:
  // A matrix in guest memory with a guard float right after it.
  Matrix34* Make(const Rows& rows) {
    // The 48 bytes of rows, then the guard float at offset 48; the remaining 12 bytes are unused.
    uint32_t at = machine.heap().Alloc(64, 16);
    auto* m = vos::GuestToHost<Matrix34>(at);
    Set(m, rows);
    *vos::GuestToHost<be<float>>(at + 48) = kGuard;
    return m;
  }
  static void Set(Matrix34* m, const Rows& rows) {
    for (int i = 0; i < 3; ++i) {
      m->rows[i].x = rows[i][0];
      m->rows[i].y = rows[i][1];
      m->rows[i].z = rows[i][2];
      m->rows[i].w = rows[i][3];
    }
  }
  static Rows Get(const Matrix34* m) {
    Rows r{};
    for (int i = 0; i < 3; ++i) r[i] = {m->rows[i].x, m->rows[i].y, m->rows[i].z, m->rows[i].w};
    return r;
  }
  // One whole matrix past m is the offset where Make put the guard, so this suits only matrices
  // that came from Make.
  static float Guard(const Matrix34* m) { return reinterpret_cast<const be<float>*>(m + 1)[0]; }
  Vec4* MakeVec(float x, float y, float z, float w) {
    auto* v = vos::GuestToHost<Vec4>(machine.heap().Alloc(16, 16));
    v->x = x;
    v->y = y;
    v->z = z;
    v->w = w;
    return v;
  }
  // With the default tolerance of 0 the lanes must be equal, but -0.0 still passes for 0.0. Tests
  // that care about the sign of a zero check it separately.
  static void ExpectRows(const Rows& got, const Rows& want, float tolerance = 0.0f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], tolerance) << "row " << i << " lane " << j;
  }
};

TEST_F(Matrix34Test, WorkedMatricesGiveTheirResultsAndWriteOnlyTheRows) {
  Vec4* v = MakeVec(0.5f, 0.25f, 2, 3);
  float half = 0.5f;
  auto* s = vos::GuestToHost<be<float>>(machine.heap().Alloc(4, 4));
  *s = half;
  // The vector goes through the rows and is added to the fourth lane: row 0 gives 1 x 0.5 + 2 x
  // 0.25 + 3 x 2 + 4 = 11. The vector's own w of 3 takes no part.
  Rows translated = kA;
  translated[0][3] = 11;
  translated[1][3] = 26;
  translated[2][3] = 41;
  // The same sums subtracted instead of added: 4 - 7 = -3, 8 - 18 = -10, 12 - 29 = -17.
  Rows back = kA;
  back[0][3] = -3;
  back[1][3] = -10;
  back[2][3] = -17;
  // Each row's fourth lane is multiplied by its own component of v: 4 x 0.5, 8 x 0.25, 12 x 2.
  Rows scaled = kA;
  scaled[0][3] = 2;
  scaled[1][3] = 2;
  scaled[2][3] = 24;
  Rows uniform = kA;
  uniform[0][3] = 2;
  uniform[1][3] = 4;
  uniform[2][3] = 6;
  struct Case {
    const char* name;
    std::function<void(Matrix34* out, Matrix34* a, Matrix34* b)> run;
    Rows want;
  };
  // InverseRigid transposes the 3x3 part and negates its product with the translation: -(1 x 4 + 5
  // x 8 + 9 x 12) = -152. kA is no rotation, so this is the routine's arithmetic and not a true
  // inverse of kA. Multiply has a on the left: the first lane is 1 x 0.5 + 2 x -1 + 3 x 2 = 4.5.
  const Case cases[] = {
      {"Translate", [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::Translate(o, a, v); }, translated},
      {"TranslateBack", [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::TranslateBack(o, a, v); }, back},
      {"InverseRigid", [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::InverseRigid(o, a); },
       {{{1, 5, 9, -152}, {2, 6, 10, -176}, {3, 7, 11, -200}}}},
      {"Multiply", [&](Matrix34* o, Matrix34* a, Matrix34* b) { Matrix34::Multiply(o, a, b); },
       {{{4.5f, 1.75f, 6.5f, 38}, {10.5f, 6.75f, 21.5f, 102}, {16.5f, 11.75f, 36.5f, 166}}}},
      {"ScaleTranslation", [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::ScaleTranslation(o, a, v); },
       scaled},
      {"ScaleTranslationUniform",
       [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::ScaleTranslationUniform(o, a, s); }, uniform},
      {"TranslationOnly", [&](Matrix34* o, Matrix34* a, Matrix34*) { Matrix34::TranslationOnly(o, a); },
       {{{1, 0, 0, 4}, {0, 1, 0, 8}, {0, 0, 1, 12}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh matrices for each case, because the aliased runs below overwrite a and, for the
    // product, b.
    Matrix34* a = Make(kA);
    Matrix34* b = Make(kB);
    Matrix34* out = Make({});
    c.run(out, a, b);
    ExpectRows(Get(out), c.want);
    EXPECT_EQ(Guard(out), kGuard);
    ExpectRows(Get(a), kA);  // inputs untouched
    // The result written over its left operand, and (for the product) over its right one.
    c.run(a, a, b);
    // A routine that stored a row before reading all it needs would fail here: a transposition
    // that wrote row 0 first would lose the 2 and 3 it still has to move.
    ExpectRows(Get(a), c.want);
    EXPECT_EQ(Guard(a), kGuard);
    if (std::string(c.name) == "Multiply") {
      // a now holds the product, so the right-hand aliasing needs a new left operand.
      Matrix34* a2 = Make(kA);
      c.run(b, a2, b);
      ExpectRows(Get(b), c.want);
    }
  }
}

TEST_F(Matrix34Test, InPlaceFormsMatchTheirSeparateForms) {
  Vec4* v = MakeVec(0.5f, 0.25f, 2, 3);
  Matrix34* a = Make(kA);
  Matrix34::TranslateInPlace(a, v);
  EXPECT_EQ(float(a->rows[2].w), 41.0f);
  // Each in-place call destroys its operand, so kA is put back before the next one.
  Set(a, kA);
  Matrix34::TranslateBackInPlace(a, v);
  EXPECT_EQ(float(a->rows[2].w), -17.0f);
  Set(a, kA);
  Matrix34::ScaleTranslationInPlace(a, v);
  Rows scaled = kA;
  scaled[0][3] = 2;
  scaled[1][3] = 2;
  scaled[2][3] = 24;
  ExpectRows(Get(a), scaled);

  // a . a with the same storage on both sides.
  Set(a, kA);
  // Both operands must be read before anything is stored. Row 0 is 1 x 1 + 2 x 5 + 3 x 9 = 38; if
  // that were written early, the next lane would come out as 38 x 2 + 2 x 6 + 3 x 10 = 118 instead
  // of 44.
  Matrix34::MultiplyInPlace(a, a);
  EXPECT_EQ(float(a->rows[0].x), 38.0f);
  EXPECT_EQ(float(a->rows[0].y), 44.0f);
  EXPECT_EQ(float(a->rows[0].z), 50.0f);
  EXPECT_EQ(float(a->rows[0].w), 60.0f);
  EXPECT_EQ(Guard(a), kGuard);

  Set(a, kA);
  auto* zero = vos::GuestToHost<be<float>>(machine.heap().Alloc(4, 4));
  *zero = 0.0f;
  Matrix34::ScaleTranslationUniformInPlace(a, zero);
  Rows cleared = kA;
  for (auto& row : cleared) row[3] = 0.0f;
  ExpectRows(Get(a), cleared);
}

TEST_F(Matrix34Test, IdentityDirectionAndRotations) {
  // Starting from kA means any lane that SetIdentity left unwritten would show.
  Matrix34* m = Make(kA);
  Matrix34::SetIdentity(m);
  ExpectRows(Get(m), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  EXPECT_EQ(Guard(m), kGuard);

  // The translation takes no part; w comes out +0.0.
  Set(m, kA);
  // The w of 100 would show in the sums if the translation were applied, and the same vector
  // serves as input and result.
  Vec4* d = MakeVec(0.5f, 0.25f, 2, 100);
  Matrix34::TransformDirection(d, m, d);
  EXPECT_EQ(float(d->x), 7.0f);  // 1 x 0.5 + 2 x 0.25 + 3 x 2
  EXPECT_EQ(float(d->y), 18.0f);
  EXPECT_EQ(float(d->z), 29.0f);
  // Comparing the bits rejects -0.0, which a float comparison would accept.
  EXPECT_EQ(std::bit_cast<uint32_t>(float(d->w)), 0u);

  // Angle 0: the identity with -s a negative zero.
  using Builder = void (*)(Matrix34*, float);
  const Builder builders[] = {&Matrix34::RotationX, &Matrix34::RotationY, &Matrix34::RotationZ};
  // Row and lane of the -s term for the X, Y and Z builders in turn: [2][1], [2][0] and [1][0].
  const int negative_zero_row[] = {2, 2, 1};
  const int negative_zero_lane[] = {1, 0, 0};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    builders[axis](m, 0.0f);
    ExpectRows(Get(m), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
    EXPECT_TRUE(std::signbit(Get(m)[negative_zero_row[axis]][negative_zero_lane[axis]]));
    EXPECT_EQ(Guard(m), kGuard);
  }
  // Fixes the direction of rotation: row 0 is (cos, sin) and row 1 is (-sin, cos).
  Matrix34::RotationZ(m, 0.3f);
  ExpectRows(Get(m), {{{0.955337f, 0.29552f, 0, 0}, {-0.29552f, 0.955337f, 0, 0}, {0, 0, 1, 0}}}, 1e-6f);

  // A zero translation sum of the rigid inverse is a negative zero.
  Set(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  Matrix34::InverseRigid(m, m);
  EXPECT_TRUE(std::signbit(float(m->rows[0].w)));
}

}  // namespace
}  // namespace ozu::test
