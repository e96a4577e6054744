// The UI colour variables and the palette they feed; panels (cells, flags, fade, fill), the scroll indicator.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "menu_fixture.h"
#include "ui/panel_drawer.h"

namespace {

using namespace ozu;
using namespace ozu::test;

std::set<const RegisteredVariable*> Registry() {
  std::set<const RegisteredVariable*> out;
  RegisteredVariable* head = g_variable_registry.get();
  for (RegisteredVariable* v = head->next.get(); v != head; v = v->next.get()) out.insert(v);
  return out;
}

TEST_F(MenuTest, PaletteStartsWhiteAndFollowsItsVariables) {
  // The fixture ran the static initialisers: the table is white and every variable holds its defaults.
  vos::crt::RunStaticInitializers(ctx);
  for (int i = 0; i < kUiColourCount; ++i)
    for (float c : {g_ui_style->colours[i].red, g_ui_style->colours[i].green, g_ui_style->colours[i].blue,
                    g_ui_style->colours[i].alpha})
      EXPECT_EQ(c, 1.0f) << i;
  std::set<const RegisteredVariable*> registry = Registry();
  for (int i = 0; i < kUiColourCount; ++i) {
    const Vector4Variable& v = (*g_ui_colour_variables)[size_t(i)];
    EXPECT_EQ(int32_t(v.base.type), kVector4Variable) << i;
    EXPECT_TRUE(registry.count(&v.base)) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(float(v.value[k]), float(v.default_value[k])) << i;
  }

  struct Case {
    float in[4];
    float out[3];
  };
  const Case cases[] = {
      {{1.0f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.0f}},
      {{0.7f, 0.3f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // alpha 0: opaque black
      {{0.4f, 0.2f, 0.1f, 2.0f}, {0.8f, 0.4f, 0.2f}},  // above 1 brightens
      {{0.3f, 0.6f, 0.9f, 0.7f}, {float(0.3f * 0.7), float(0.6f * 0.7), float(0.9f * 0.7)}},
  };
  Vector4Variable& v = (*g_ui_colour_variables)[3];
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) v.value[k] = c.in[k];
    UiStyleTable::RefreshColours();
    const UiColour& e = g_ui_style->colours[3];
    EXPECT_EQ(float(e.red), c.out[0]);
    EXPECT_EQ(float(e.green), c.out[1]);
    EXPECT_EQ(float(e.blue), c.out[2]);
    EXPECT_EQ(float(e.alpha), 1.0f);
  }

  // Variables that start equal are separate: changing one changes only its own entry.
  for (auto [a, b] : {std::pair{8, 9}, std::pair{10, 11}, std::pair{20, 21}, std::pair{4, 25}, std::pair{1, 23},
                      std::pair{2, 22}}) {
    Vector4Variable& va = (*g_ui_colour_variables)[size_t(a)];
    const Vector4Variable& vb = (*g_ui_colour_variables)[size_t(b)];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(float(va.value[k]), float(vb.value[k])) << a << " " << b;
    va.value[0] = 0.125f;
    va.value[3] = 1.0f;
    UiStyleTable::RefreshColours();
    EXPECT_EQ(float(g_ui_style->colours[a].red), 0.125f);
    EXPECT_NE(float(g_ui_style->colours[b].red), 0.125f) << b;
  }

  // The exit sequence takes all 26 out of the registry.
  vos::crt::RunAtexit(ctx);
  registry = Registry();
  for (int i = 0; i < kUiColourCount; ++i) EXPECT_FALSE(registry.count(&(*g_ui_colour_variables)[size_t(i)].base));
}

TEST_F(MenuTest, PanelCellsFollowTheTruncatedWidthAndHeight) {
  struct Case {
    float width, height;
    size_t segments, rows;
  };
  const Case cases[] = {{9.9f, 5.0f, 1, 1}, {10.0f, 5.0f, 2, 1}, {25.0f, 25.0f, 3, 3},
                        {-5.0f, 5.0f, 1, 1}, {-10.0f, 5.0f, 0, 1}, {-30.0f, 12.0f, 0, 2}};
  SetPalette(0, 1.0f, 1.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EmptyBatches();
    PanelDrawer::DrawPanel(100.0f, 50.0f, 100.0f + c.width, 50.0f + c.height, &g_ui_style->colours[0], 0);
    EXPECT_EQ(QuadCount(kPanelBatch), c.segments);  // one fill quad per segment
    // Per segment: top, bottom, the vertical grid line and a horizontal one per inner row; then the side cores.
    EXPECT_EQ(QuadCount(kOverlayCoreBatch), c.segments * (3 + (c.rows - 1)) + 2);
    EXPECT_EQ(QuadCount(kOverlayCapBatch), 8u);  // the glow of four edges, two quads each
  }
  // The segments tile the width: the fill quads run from x0 to x1.
  EmptyBatches();
  PanelDrawer::DrawPanel(100.0f, 50.0f, 125.0f, 60.0f, &g_ui_style->colours[0], 0);
  std::vector<Quad> fills = Quads(kPanelBatch);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_FLOAT_EQ(fills[0].min_x, 100.0f);
  EXPECT_FLOAT_EQ(fills[1].min_x, 100.0f + 25.0f / 3.0f);
  EXPECT_FLOAT_EQ(fills[2].max_x, 125.0f);
}

TEST_F(MenuTest, PanelFlagsLeaveOutTheirPieces) {
  struct Case {
    uint32_t flags;
    size_t cores, fills, glow_quads;
  };
  // 25 x 25: three segments of three rows.
  const Case cases[] = {
      {0x00, 3 * 5 + 2, 3, 8},
      {0x0F, 3, 0, 2},  // only the bottom edge
      {0x20, 3 * 2 + 2, 3, 8},
      {0x21, 3 * 2 + 2, 0, 8},
      {0x01, 3 * 2 + 2, 0, 8},
      {0x06, 3 * 5, 3, 4},  // the styled band's flags: no side edges
      {0x10, 3 * 4 + 2, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EmptyBatches();
    PanelDrawer::DrawPanel(300.0f, 100.0f, 325.0f, 125.0f, &g_ui_style->colours[0], c.flags);
    EXPECT_EQ(QuadCount(kOverlayCoreBatch), c.cores);
    EXPECT_EQ(QuadCount(kPanelBatch), c.fills);
    EXPECT_EQ(QuadCount(kOverlayCapBatch), c.glow_quads);
  }
}

TEST_F(MenuTest, PanelColourFadesWithTheMenusAndAwayFromTheCentre) {
  SetPalette(0, 0.8f, 0.4f, 0.2f, 1.0f);
  g_game_flow->fade_level = 0.0f;
  PanelDrawer::DrawStyledPanel(100.0f, 140.0f);
  for (int batch : {kOverlayCoreBatch, kOverlayCapBatch})
    for (const Vertex& v : Written(batch)) EXPECT_EQ(v[4] + v[5] + v[6], 0.0f);  // black (caps keep their alpha)
  std::vector<Vertex> fill = Written(kPanelBatch);
  ASSERT_EQ(fill.size(), 4u * 65u);  // 640 wide: 65 cells, each filled opaque black
  for (const Vertex& v : fill) EXPECT_EQ((std::array<float, 4>{v[4], v[5], v[6], v[7]}), (std::array<float, 4>{0, 0, 0, 1}));

  // At full fade the edge is brightest on the centre line: b(x) = peak - slope |x - mid|.
  EmptyBatches();
  g_game_flow->fade_level = 1.0f;
  PanelDrawer::DrawPanel(0.0f, 100.0f, 640.0f, 140.0f, &g_ui_style->colours[0], kPanelNoFill | 0x1E);
  EXPECT_EQ(QuadCount(kOverlayCoreBatch), 0u);
  EmptyBatches();
  PanelDrawer::DrawPanel(0.0f, 100.0f, 640.0f, 140.0f, &g_ui_style->colours[0], kPanelNoFill | kPanelNoBottom);
  std::vector<Quad> top;
  for (const Quad& q : Quads())
    if (q.max_y - q.min_y < 4.0f) top.push_back(q);
  ASSERT_EQ(top.size(), 65u);
  auto brightness = [](float x) { return kPanelFadePeak - kPanelFadeSlope * std::fabs(x - kScreenMidX); };
  EXPECT_FLOAT_EQ(top.front().colour[0], 0.8f * brightness(0.0f));
  EXPECT_GT(top[32].colour[0], top.front().colour[0]);
  EXPECT_GT(top[32].colour[0], top.back().colour[0]);
  EXPECT_FLOAT_EQ(PanelDrawer::FadeFromCentre(160.0f, 0.0f, 1.0f), 1.0f - 160.0f * kFadeRate);
  EXPECT_FLOAT_EQ(PanelDrawer::FadeFromCentre(kScreenMidX, 0.0f, 0.7f), 0.7f);
}

TEST_F(MenuTest, ScrollIndicatorSnapsItsThumbToTheEnds) {
  SetPalette(3, 1.0f, 0.0f, 0.0f);  // thumb
  SetPalette(6, 0.0f, 1.0f, 0.0f);  // track
  SetPalette(7, 0.0f, 0.0f, 1.0f);  // fit
  const UiColour* p = g_ui_style->colours;
  struct Line {
    float from, to;
    char colour;
  };
  auto lines = [&] {
    std::vector<Line> out;
    std::vector<Vertex> v = Written(kOverlayCoreBatch);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      // Downward lines: the core reaches past each end by the extension; a zero-length one does not.
      float ext = v[i + 2][1] > v[i][1] ? float(kCoreExtension) : 0.0f;
      char c = v[i][4] > 0 ? 'T' : v[i][5] > 0 ? 't' : 'f';
      out.push_back({v[i][1] + ext, v[i + 2][1] - ext, c});
    }
    return out;
  };
  struct Case {
    float first, total, visible;
    std::vector<Line> expected;
  };
  const float lav = 200.0f - kScrollGap;  // one gap left when the thumb sits at an end
  const Case cases[] = {
      {0, 10, 10, {{0, 200, 'f'}}},
      {0, 5, 10, {{0, 200, 'f'}}},
      {0, NAN, 10, {{0, 200, 'f'}}},
      {0, 100, 10, {{0, 0, 't'}, {0, 0.1f * lav, 'T'}, {0.1f * lav + kScrollGap, 200, 't'}}},
      {90, 100, 10, {{0, 0.9f * lav, 't'}, {kScrollGap + 0.9f * lav, 200, 'T'}, {200, 200, 't'}}},
      {0, 1000, 10, {{0, 0, 't'}, {0, kScrollMinThumb * lav, 'T'}, {kScrollMinThumb * lav + kScrollGap, 200, 't'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " of " << c.total);
    EmptyBatches();
    PanelDrawer::DrawAccentLines(50.0f, 0.0f, 200.0f, c.first, c.total, c.visible, &p[3], &p[6], &p[7]);
    std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].from, c.expected[i].from, 1e-3) << i;
      EXPECT_NEAR(got[i].to, c.expected[i].to, 1e-3) << i;
      EXPECT_EQ(got[i].colour, c.expected[i].colour) << i;
    }
  }
  // In the middle both gaps stay: track, gap, thumb, gap, track.
  EmptyBatches();
  PanelDrawer::DrawAccentLines(50.0f, 0.0f, 200.0f, 45, 100, 10, &p[3], &p[6], &p[7]);
  std::vector<Line> mid = lines();
  ASSERT_EQ(mid.size(), 3u);
  const float inner = 200.0f - 2 * kScrollGap;
  EXPECT_NEAR(mid[0].to, 0.45f * inner, 1e-3);
  EXPECT_NEAR(mid[1].from, kScrollGap + 0.45f * inner, 1e-3);
  EXPECT_NEAR(mid[1].to, kScrollGap + 0.55f * inner, 1e-3);
  EXPECT_NEAR(mid[2].from, 2 * kScrollGap + 0.55f * inner, 1e-3);
}

}  // namespace
