// The emitters' vertices against hand-computed corners, one table of cases per family.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "draw/frame.h"
#include "draw/video_mode.h"
#include "draw_fixture.h"
#include "vos/ppc/guest_call.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;
using ozu::test::Vertex;

struct P3 {
  float x, y, z;
};
// One expected vertex. w carries the side of the line, -1 on the left of its direction in x and y
// and 1 on the right, so a line along +x has -1 at the larger y.
struct Corner {
  float x, y, z, w;
};

// An absolute tolerance, for positions that come out of a square root and a division. Values that
// must be exact are compared with EXPECT_EQ instead.
constexpr float kTolerance = 2e-5f;

// Positions and w of the written vertices, and no NaN anywhere.
void ExpectCorners(const std::vector<Vertex>& got, const std::vector<Corner>& want, const std::string& what) {
  // The sizes must agree before both vectors are indexed below. A failed ASSERT leaves this helper
  // but not the test that called it.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(what + " vertex " + std::to_string(i));
    // This walks the whole vertex, so a NaN in the colour or alpha fails here too, although the
    // corners cover just the first four floats.
    for (float f : got[i]) EXPECT_FALSE(std::isnan(f));
    EXPECT_NEAR(got[i][0], want[i].x, kTolerance);
    EXPECT_NEAR(got[i][1], want[i].y, kTolerance);
    EXPECT_NEAR(got[i][2], want[i].z, kTolerance);
    EXPECT_EQ(got[i][3], want[i].w);
  }
}

// Alpha of the cap vertices: 1 where a cap meets the line, 0 at its outer edge.
void ExpectCapAlphas(const std::vector<Vertex>& caps) {
  // Two caps of four vertices, first the one at the start and then the one at the end. In both,
  // the pair on the line's end comes before the pair at the outer edge.
  const float alpha[8] = {1, 1, 0, 0, 1, 1, 0, 0};
  for (size_t i = 0; i < caps.size(); ++i) EXPECT_EQ(caps[i][7], alpha[i]) << "cap vertex " << i;
}

// A line vertex is eight floats: position in 0 to 2, w in 3, colour in 4 to 6 and alpha in 7.
void ExpectRgb(const Vertex& v, float r, float g, float b, const std::string& what) {
  EXPECT_NEAR(v[4], r, 1e-6f) << what;
  EXPECT_NEAR(v[5], g, 1e-6f) << what;
  EXPECT_NEAR(v[6], b, 1e-6f) << what;
}

class GlowLinesTest : public DrawTest {
 protected:
  // The batches are opened here so that a test that emits a single line can write at once. Tests
  // that loop over cases empty and reopen them for every round.
  void SetUp() override {
    DrawTest::SetUp();
    OpenAll();
  }
  vos::be<float>* Point(P3 p) { return Floats({p.x, p.y, p.z, 1.0f}); }
  // Vertex counts indexed by batch number. Comparing the whole list also catches vertices that
  // land in a batch where none belong.
  std::vector<int32_t> Used() const {
    std::vector<int32_t> out;
    for (int k = 0; k < kLineBatchCount; ++k) out.push_back(Batch(k)->used);
    return out;
  }
};

// ---- World-space lines ------------------------------------------------------------------------------------------

TEST_F(GlowLinesTest, WorldLineCorners) {
  struct Case {
    const char* name;
    P3 a, b;
    float half_width, cap;
    std::vector<Corner> core, caps;
  };
  const float h3 = 3.0f / 13, h4 = 4.0f / 13, h12 = 12.0f / 13;  // half-width 0.5 x cap 2 x (3, 4, 12) / 13
  // The width lies in the xy plane, while the caps follow the full 3D direction. In the sloped
  // case the delta is (3, 4, 12): its xy length 5 gives the side 0.5 x (-4, 3) / 5 = (-0.4, 0.3),
  // so the start (1, 2, 3) has its left corner at (0.6, 2.3, 3). A delta without x and y has no
  // side, so the corners pair up on the line, yet the caps still reach 2 x 1 beyond it: z 0 to -2
  // and 5 to 7.
  const Case cases[] = {
      {"along x", {0, 0, 0}, {10, 0, 0}, 1, 1,
       {{0, 1, 0, -1}, {0, -1, 0, 1}, {10, -1, 0, 1}, {10, 1, 0, -1}},
       {{0, 1, 0, -1}, {0, -1, 0, 1}, {-1, -1, 0, 1}, {-1, 1, 0, -1},
        {10, 1, 0, -1}, {10, -1, 0, 1}, {11, -1, 0, 1}, {11, 1, 0, -1}}},
      {"sloped in z, cap 2", {1, 2, 3}, {4, 6, 15}, 0.5f, 2,
       {{0.6f, 2.3f, 3, -1}, {1.4f, 1.7f, 3, 1}, {4.4f, 5.7f, 15, 1}, {3.6f, 6.3f, 15, -1}},
       {{0.6f, 2.3f, 3, -1}, {1.4f, 1.7f, 3, 1}, {1.4f - h3, 1.7f - h4, 3 - h12, 1}, {0.6f - h3, 2.3f - h4, 3 - h12, -1},
        {3.6f, 6.3f, 15, -1}, {4.4f, 5.7f, 15, 1}, {4.4f + h3, 5.7f + h4, 15 + h12, 1},
        {3.6f + h3, 6.3f + h4, 15 + h12, -1}}},
      {"zero length", {2, 3, 4}, {2, 3, 4}, 1, 1,
       {{2, 3, 4, -1}, {2, 3, 4, 1}, {2, 3, 4, 1}, {2, 3, 4, -1}},
       {{2, 3, 4, -1}, {2, 3, 4, 1}, {2, 3, 4, 1}, {2, 3, 4, -1}, {2, 3, 4, -1}, {2, 3, 4, 1}, {2, 3, 4, 1},
        {2, 3, 4, -1}}},
      {"parallel to z: no width, caps along z", {1, 1, 0}, {1, 1, 5}, 2, 1,
       {{1, 1, 0, -1}, {1, 1, 0, 1}, {1, 1, 5, 1}, {1, 1, 5, -1}},
       {{1, 1, 0, -1}, {1, 1, 0, 1}, {1, 1, -2, 1}, {1, 1, -2, -1}, {1, 1, 5, -1}, {1, 1, 5, 1}, {1, 1, 7, 1},
        {1, 1, 7, -1}}},
      {"cap 0", {0, 0, 0}, {10, 0, 0}, 1, 0,
       {{0, 1, 0, -1}, {0, -1, 0, 1}, {10, -1, 0, 1}, {10, 1, 0, -1}},
       {{0, 1, 0, -1}, {0, -1, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, -1},
        {10, 1, 0, -1}, {10, -1, 0, 1}, {10, -1, 0, 1}, {10, 1, 0, -1}}},
  };
  // An alpha other than 1 makes the premultiplication visible: 0.8 x 0.5 gives the 0.4 expected
  // below, before the glow scale.
  ColourRecord* colour = Colour(0.8f, 0.4f, 0.2f, 0.5f);
  for (const Case& c : cases) {
    // Starting again from empty batches makes the vertices read back belong to this case alone.
    EmptyLineBatches();
    OpenAll();
    // The half-width is read from this variable. The cap argument is a factor on it, not a length.
    g_glow_line_width->value = c.half_width;
    DrawGlowLine3D(Point(c.a), Point(c.b), colour, c.cap);
    auto core = Written(1), caps = Written(2);
    ExpectCorners(core, c.core, std::string(c.name) + " core");
    ExpectCorners(caps, c.caps, std::string(c.name) + " caps");
    ExpectCapAlphas(caps);
    // Colour premultiplied by its alpha; the core's alpha is 1 whatever the colour's.
    for (const Vertex& v : core) EXPECT_EQ(v[7], 1.0f);
    for (const auto* group : {&core, &caps})
      for (const Vertex& v : *group) ExpectRgb(v, 0.4f * kGlowColourScale, 0.2f * kGlowColourScale,
                                               0.1f * kGlowColourScale, c.name);
  }
}

TEST_F(GlowLinesTest, EffectLineShadesFromEndToEndWithCapsOneHalfWidthLong) {
  g_glow_line_width->value = 0.5f;
  // The start colour is premultiplied to (0.5, 0, 0) and the end colour, with alpha 1, stays (0,
  // 1, 1). Unlike DrawGlowLine3D, no glow colour scale enters the expected values.
  DrawGlowLine3DEffect(Point({0, 0, 0}), Point({0, 10, 0}), Colour(1, 0, 0, 0.5f), Colour(0, 1, 1, 1));
  auto core = Written(11), caps = Written(12);
  ExpectCorners(core, {{-0.5f, 0, 0, -1}, {0.5f, 0, 0, 1}, {0.5f, 10, 0, 1}, {-0.5f, 10, 0, -1}}, "core");
  ExpectCorners(caps,
                {{-0.5f, 0, 0, -1}, {0.5f, 0, 0, 1}, {0.5f, -0.5f, 0, 1}, {-0.5f, -0.5f, 0, -1},
                 {-0.5f, 10, 0, -1}, {0.5f, 10, 0, 1}, {0.5f, 10.5f, 0, 1}, {-0.5f, 10.5f, 0, -1}},
                "caps");
  ExpectCapAlphas(caps);
  // Vertices 0 and 1 sit at the start of the line, 2 and 3 at its end.
  for (int i = 0; i < 4; ++i) ExpectRgb(core[i], i < 2 ? 0.5f : 0, i < 2 ? 0 : 1, i < 2 ? 0 : 1, "core");
  // A cap has one colour throughout, that of the end it belongs to, and fades through alpha alone.
  for (int i = 0; i < 8; ++i) ExpectRgb(caps[i], i < 4 ? 0.5f : 0, i < 4 ? 0 : 1, i < 4 ? 0 : 1, "caps");
}

// Every member takes 4 vertices in its core batch and 8 in its cap batch, nothing elsewhere, with its own
// half-width variable.
TEST_F(GlowLinesTest, EachWorldMemberWritesItsOwnPairWithItsOwnWidth) {
  using OneColour = void (*)(const vos::be<float>*, const vos::be<float>*, const ColourRecord*, float);
  using TwoColour = void (*)(const vos::be<float>*, const vos::be<float>*, const ColourRecord*, const ColourRecord*);
  // Exactly one of the two function pointers is set per row, and the null one tells the loop which
  // signature to call.
  struct Member {
    const char* name;
    OneColour one;
    TwoColour two;
    int core, caps;
    float half_width;
  };
  // The two variables hold different values, so a member that reads the wrong one gives corners at
  // 1 instead of 2 or the reverse.
  g_glow_line_width->value = 1.0f;
  g_glow_line_width_layer_b->value = 2.0f;
  const Member members[] = {
      {"DrawGlowLine3D", DrawGlowLine3D, nullptr, 1, 2, 1},
      {"DrawGlowLine3DOverlay", DrawGlowLine3DOverlay, nullptr, 3, 4, 1},
      {"DrawGlowLine3DMenu", DrawGlowLine3DMenu, nullptr, 6, 7, 1},
      {"DrawGlowLine3DLayerB", DrawGlowLine3DLayerB, nullptr, 13, 14, 2},
      {"DrawGlowLine3DLayerC", nullptr, DrawGlowLine3DLayerC, 9, 10, 1},
      {"DrawGlowLine3DEffect", nullptr, DrawGlowLine3DEffect, 11, 12, 1},
  };
  ColourRecord* white = Colour(1, 1, 1, 1);
  for (const Member& m : members) {
    EmptyLineBatches();
    OpenAll();
    if (m.one)
      m.one(Point({0, 0, 0}), Point({10, 0, 0}), white, 1.0f);
    else
      m.two(Point({0, 0, 0}), Point({10, 0, 0}), white, white);
    std::vector<int32_t> expected(kLineBatchCount, 0);
    expected[size_t(m.core)] = 4;
    expected[size_t(m.caps)] = 8;
    EXPECT_EQ(Used(), expected) << m.name;
    // The line runs along x at y 0, so the y of the first core vertex is the half-width itself.
    EXPECT_NEAR(Written(m.core)[0][1], m.half_width, kTolerance) << m.name;
    // Cap vertex 2 is on the outer edge of the start cap. Its x is minus one half-width, both for
    // the members called with cap 1 and for those that take no cap argument.
    EXPECT_NEAR(Written(m.caps)[2][0], -m.half_width, kTolerance) << m.name;
  }
}

// ---- Screen-space lines ------------------------------------------------------------------------------------------

TEST_F(GlowLinesTest, ScreenLineCorners) {
  // Half-width 1.5 x 2 x 1 = 3, offsets (10, 20), core extension 0.5.
  ASSERT_EQ(kLineWidthFactor, 1.5f);
  // The corners in the table are worked out from these two constants, so the test stops here if
  // either changes.
  ASSERT_EQ(kCoreExtension, 0.5);
  g_render_settings->line_width_scale = 2.0f;
  g_line_width_2d->value = 1.0f;
  g_overlay_offset_x->value = 10.0f;
  g_overlay_offset_y->value = 20.0f;
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    std::vector<Corner> core, caps;
  };
  // The core runs 0.5 past both points while the caps begin at the points, so the two overlap
  // there. In the 3-4-5 case the direction is (0.6, 0.8) and the left side 3 x (-0.8, 0.6) =
  // (-2.4, 1.8). The start (10, 20) moves back by (0.3, 0.4) for the core, giving (7.3, 21.4). The
  // cap starts at (7.6, 21.8) and ends one half-width further back, at (5.8, 19.4).
  const Case cases[] = {
      {"horizontal: w -1 on the larger y", 0, 0, 4, 0,
       {{9.5f, 23, 0, -1}, {9.5f, 17, 0, 1}, {14.5f, 17, 0, 1}, {14.5f, 23, 0, -1}},
       {{10, 23, 0, -1}, {10, 17, 0, 1}, {7, 17, 0, 1}, {7, 23, 0, -1},
        {14, 23, 0, -1}, {14, 17, 0, 1}, {17, 17, 0, 1}, {17, 23, 0, -1}}},
      {"3-4-5", 0, 0, 3, 4,
       {{7.3f, 21.4f, 0, -1}, {12.1f, 17.8f, 0, 1}, {15.7f, 22.6f, 0, 1}, {10.9f, 26.2f, 0, -1}},
       {{7.6f, 21.8f, 0, -1}, {12.4f, 18.2f, 0, 1}, {10.6f, 15.8f, 0, 1}, {5.8f, 19.4f, 0, -1},
        {10.6f, 25.8f, 0, -1}, {15.4f, 22.2f, 0, 1}, {17.2f, 24.6f, 0, 1}, {12.4f, 28.2f, 0, -1}}},
      {"zero length", 5, 5, 5, 5,
       {{15, 25, 0, -1}, {15, 25, 0, 1}, {15, 25, 0, 1}, {15, 25, 0, -1}},
       {{15, 25, 0, -1}, {15, 25, 0, 1}, {15, 25, 0, 1}, {15, 25, 0, -1},
        {15, 25, 0, -1}, {15, 25, 0, 1}, {15, 25, 0, 1}, {15, 25, 0, -1}}},
  };
  // The half alpha shows that screen lines do not premultiply: the red expected below is the full
  // line scale, and 0.5 appears only as the alpha of the core.
  ColourRecord* start = Colour(1, 0, 0, 0.5f);
  ColourRecord* end = Colour(0, 0, 1, 1);
  for (const Case& c : cases) {
    EmptyLineBatches();
    OpenAll();
    DrawGlowLine2DPanel(c.x1, c.y1, c.x2, c.y2, start, end);
    auto core = Written(3), caps = Written(4);
    ExpectCorners(core, c.core, std::string(c.name) + " core");
    ExpectCorners(caps, c.caps, std::string(c.name) + " caps");
    ExpectCapAlphas(caps);
    // The core keeps each end's alpha; colours shade from the start to the end.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(core[i][7], i < 2 ? 0.5f : 1.0f);
      ExpectRgb(core[i], i < 2 ? kLineColourScale : 0, 0, i < 2 ? 0 : kLineColourScale, c.name);
    }
    for (int i = 0; i < 8; ++i) ExpectRgb(caps[i], i < 4 ? kLineColourScale : 0, 0, i < 4 ? 0 : kLineColourScale, c.name);
  }

  // The members differ only in which groups they write, and the one-colour member in its depth.
  struct Member {
    const char* name;
    void (*emit)(float, float, float, float, const ColourRecord*, const ColourRecord*);
    int32_t core, caps;
  };
  const Member members[] = {{"DrawGlowLine2DPanel", DrawGlowLine2DPanel, 4, 8},
                            {"DrawLine2DCore", DrawLine2DCore, 4, 0},
                            {"DrawLine2DGlow", DrawLine2DGlow, 0, 8}};
  // A depth other than 0 is needed to tell the members that ignore it from DrawGlowLine2D, which
  // writes it as z.
  g_overlay_depth->value = 0.25f;
  for (const Member& m : members) {
    EmptyLineBatches();
    OpenAll();
    m.emit(0, 0, 4, 0, start, end);
    EXPECT_EQ(Batch(3)->used, m.core) << m.name;
    EXPECT_EQ(Batch(4)->used, m.caps) << m.name;
    for (int k : {3, 4})
      for (const Vertex& v : Written(k)) EXPECT_EQ(v[2], 0.0f) << m.name;  // z 0 whatever the depth
  }
  EmptyLineBatches();
  OpenAll();
  // The same line as the horizontal case, so the corners differ from that row in z alone.
  DrawGlowLine2D(0, 0, 4, 0, start);
  ExpectCorners(Written(3), {{9.5f, 23, 0.25f, -1}, {9.5f, 17, 0.25f, 1}, {14.5f, 17, 0.25f, 1}, {14.5f, 23, 0.25f, -1}},
                "DrawGlowLine2D core");
  for (const Vertex& v : Written(4)) {
    EXPECT_EQ(v[2], 0.25f);
    ExpectRgb(v, kLineColourScale, 0, 0, "DrawGlowLine2D caps");
  }
}

// A run of rows writes, bit for bit, what one DrawLine2DCore per row writes, rows that are not finite included.
TEST_F(GlowLinesTest, CoreRowsMatchOneLineEachBitForBit) {
  const float inf = INFINITY, nan = NAN;
  struct Case {
    float x1, x2, ox, oy, width;
    std::vector<float> ys;
  };
  // The rows cover offsets, widths, both directions, a line without length and an empty run, which
  // must write nothing.
  const Case cases[] = {
      {100.0f, 109.9f, 0.0f, 0.0f, 1.0f, {10.0f, 20.0f, 33.333f}},
      {0.0f, 640.0f / 65.0f, 3.25f, -7.5f, 2.5f, {-1.0f, 0.0f, 1e-30f, 479.99f}},
      {5.0f, 5.0f, 0.0f, 0.0f, 1.0f, {1.0f}},                 // zero length
      {109.9f, 100.0f, 0.0f, 0.0f, 1.0f, {2.0f}},             // right to left
      {0.0f, 10.0f, 0.0f, 0.0f, 1.0f, {inf, 4.0f, nan, -inf}},  // the general path for what is not finite
      {0.0f, 10.0f, 0.0f, 0.0f, 1.0f, {}},
  };
  ColourRecord* grid = Colour(0.2f, 0.1f, 0.05f, 0.2f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x2);
    g_overlay_offset_x->value = c.ox;
    g_overlay_offset_y->value = c.oy;
    g_line_width_2d->value = c.width;
    EmptyLineBatches();
    OpenAll();
    for (float y : c.ys) DrawLine2DCore(c.x1, y, c.x2, y, grid, grid);
    // The reference is kept in a vector of its own because the batches are emptied before the
    // second run.
    const std::vector<Vertex> want = Written(3);
    EmptyLineBatches();
    OpenAll();
    DrawLine2DCoreRows(c.x1, c.x2, c.ys.data(), int32_t(c.ys.size()), grid);
    const std::vector<Vertex> got = Written(3);
    ASSERT_EQ(got.size(), 4 * c.ys.size());
    if (!got.empty()) {  // an empty vector's data may be null, which memcmp must not see
      // Comparing bytes rather than floats is what makes the check exact: a NaN never equals
      // itself as a float, and 0 equals -0 although their bits differ.
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Vertex)), 0);
    }
  }
}

// ---- Immediate lines and sprites ---------------------------------------------------------------------------------

TEST_F(GlowLinesTest, ImmediateLineCorners) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2, half_width, extension;
    std::vector<Corner> corners;
  };
  // Here the half-width and the extension are plain arguments. In the first row the direction is
  // (0, 1), so a half-width of 2 around x 1 gives -1 and 3, and an extension of 1 takes y from
  // 1..5 to 0..6. Without a direction the extension has no effect either, so the zero-length line
  // stays a point.
  const Case cases[] = {
      {"vertical, extended", 1, 1, 1, 5, 2, 1, {{-1, 0, 0, -1}, {3, 0, 0, 1}, {3, 6, 0, 1}, {-1, 6, 0, -1}}},
      {"ends at the points", 0, 0, 4, 0, 1, 0, {{0, 1, 0, -1}, {0, -1, 0, 1}, {4, -1, 0, 1}, {4, 1, 0, -1}}},
      {"negative extension shortens", 0, 0, 4, 0, 1, -1, {{1, 1, 0, -1}, {1, -1, 0, 1}, {3, -1, 0, 1}, {3, 1, 0, -1}}},
      {"zero length", 2, 2, 2, 2, 1, 1, {{2, 2, 0, -1}, {2, 2, 0, 1}, {2, 2, 0, 1}, {2, 2, 0, -1}}},
  };
  ColourRecord* colour = Colour(0.2f, 0.4f, 0.6f, 0.5f);
  for (const Case& c : cases) {
    EmptyLineBatches();
    OpenAll();
    DrawImmediateLine(c.x1, c.y1, c.x2, c.y2, colour, c.half_width, c.extension);
    auto v = Written(0);
    ExpectCorners(v, c.corners, c.name);
    for (const Vertex& x : v) {  // the colour unchanged, alpha included
      ExpectRgb(x, 0.2f, 0.4f, 0.6f, c.name);
      EXPECT_EQ(x[7], 0.5f);
    }
  }
}

TEST_F(GlowLinesTest, SpriteCorners) {
  struct Case {
    const char* name;
    float half_size;
    // A sprite vertex begins with x, y, u, v in place of position and w, and its colour still
    // starts at float 4.
    std::vector<std::array<float, 4>> xyuv;
  };
  // The centre is (5, 6). With size -1 the first corner becomes 5 + 1 = 6 and 6 + 1 = 7, while the
  // texture coordinates keep their order, which turns the picture round on both axes.
  const Case cases[] = {
      {"square", 2, {{3, 4, 0, 0}, {7, 4, 1, 0}, {7, 8, 1, 1}, {3, 8, 0, 1}}},
      {"empty", 0, {{5, 6, 0, 0}, {5, 6, 1, 0}, {5, 6, 1, 1}, {5, 6, 0, 1}}},
      {"negative size mirrors", -1, {{6, 7, 0, 0}, {4, 7, 1, 0}, {4, 5, 1, 1}, {6, 5, 0, 1}}},
  };
  for (const Case& c : cases) {
    EmptyLineBatches();
    OpenAll();
    // The two 99s after the centre must leave no trace in the vertices.
    DrawGlowSprite(Floats({5, 6, 99, 99}), 0, Colour(1, 0.5f, 0, 0), c.half_size);
    auto v = Written(8, true);
    ASSERT_EQ(v.size(), 4u) << c.name;
    for (size_t i = 0; i < 4; ++i) {
      // The corners are small whole numbers, which floats hold exactly, so no tolerance is needed.
      for (int j = 0; j < 4; ++j) EXPECT_EQ(v[i][size_t(j)], c.xyuv[i][size_t(j)]) << c.name << " vertex " << i;
      ExpectRgb(v[i], kHighDefinitionScale, 0.5f * kHighDefinitionScale, 0, c.name);  // alpha has no effect
    }
  }
}

// The register entries take the floats from f1 and the pointers from the integer register of their position.
TEST_F(GlowLinesTest, RegisterEntryTakesArgumentsByPosition) {
  ColourRecord* colour = Colour(0.2f, 0.4f, 0.6f, 0.5f);
  ctx.f[1].f64 = 1, ctx.f[2].f64 = 1, ctx.f[3].f64 = 1, ctx.f[4].f64 = 5;
  // The colour is the fifth parameter. The four floats before it use up the positions of r3 to r6
  // as well, so its pointer arrives in r7.
  ctx.r7.u64 = vos::HostToGuest(colour);
  // The floats count on in their own registers, so the half-width and extension follow in f5 and
  // f6 despite the pointer between them.
  ctx.f[5].f64 = 2, ctx.f[6].f64 = 1;
  vos::GuestEntry<&DrawImmediateLine>(ctx, base);
  // The arguments are those of the vertical case in ImmediateLineCorners, so a misplaced register
  // shows as a moved corner.
  ExpectCorners(Written(0), {{-1, 0, 0, -1}, {3, 0, 0, 1}, {3, 6, 0, 1}, {-1, 6, 0, -1}}, "immediate");
}

}  // namespace
