// The black fill under a panel: its quads cover the panel's whole rectangle, leaving no part of the backdrop to
// show through, under any overlay offset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/draw/draw_fixture.h"
#include "state/game_flow.h"
#include "ui/panel_drawer.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;
using ozu::test::Vertex;

class PanelFillTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    OpenAll();
    g_game_flow->fade_level = 1.0f;
  }
  void TearDown() override {
    g_overlay_offset_x->value = 0.0f;
    g_overlay_offset_y->value = 0.0f;
    DrawTest::TearDown();
  }
  // The signed area a quad of the list encloses, its vertices taken in order.
  static double Area(const Vertex* q) {
    double twice = 0.0;
    for (int k = 0; k < 4; ++k) {
      const Vertex& a = q[k];
      const Vertex& b = q[(k + 1) % 4];
      twice += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return twice / 2.0;
  }
};

TEST_F(PanelFillTest, TheFillQuadsCoverThePanelsWholeArea) {
  struct Case {
    float x0, y0, x1, y1, ox, oy;
  };
  const Case cases[] = {
      {100.0f, 80.0f, 300.0f, 200.0f, 0.0f, 0.0f},  // 21 columns
      {100.0f, 80.0f, 105.0f, 90.0f, 12.0f, -30.0f},  // one column
      {0.0f, 100.0f, 640.0f, 140.0f, -40.0f, 8.0f},
  };
  const UiColour colour{0.5f, 0.5f, 0.5f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << ", " << c.y0 << " to " << c.x1 << ", " << c.y1);
    EmptyLineBatches();
    OpenAll();
    g_overlay_offset_x->value = c.ox;
    g_overlay_offset_y->value = c.oy;
    PanelDrawer::DrawPanel(c.x0, c.y0, c.x1, c.y1, &colour, kPanelNoGrid);
    const std::vector<Vertex> fill = Written(kPanelBatch);
    ASSERT_FALSE(fill.empty());
    ASSERT_EQ(fill.size() % 4, 0u);
    double covered = 0.0;
    for (size_t i = 0; i < fill.size(); i += 4) {
      const double area = Area(&fill[i]);
      // Every quad wound the same way round: a quad folded on itself, or drawn backwards, loses its pixels.
      EXPECT_GT(area, 0.0) << "quad " << i / 4;
      covered += area;
    }
    EXPECT_NEAR(covered, double(c.x1 - c.x0) * double(c.y1 - c.y0), 1e-3);
  }
}

}  // namespace
