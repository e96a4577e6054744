// A panel shifted by the overlay offsets: its black fill moves with its outline, so the fill still ends at the
// outline's lines on every side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/glow_lines.h"
#include "menu_fixture.h"
#include "ui/panel_drawer.h"

namespace {

using namespace ozu;
using namespace ozu::test;

class PanelOffsetTest : public MenuTest {
 protected:
  void TearDown() override {
    g_overlay_offset_x->value = 0.0f;
    g_overlay_offset_y->value = 0.0f;
    MenuTest::TearDown();
  }
};

TEST_F(PanelOffsetTest, TheFillEndsAtTheOutlineUnderEveryOffset) {
  struct Case {
    float ox, oy;
  };
  const UiColour colour{0.5f, 0.5f, 0.5f, 1.0f};
  for (Case c : {Case{0.0f, 0.0f}, Case{12.0f, -30.0f}, Case{-40.0f, 8.0f}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.ox << ", " << c.oy);
    g_overlay_offset_x->value = c.ox;
    g_overlay_offset_y->value = c.oy;
    EmptyBatches();
    PanelDrawer::DrawPanel(100.0f, 80.0f, 300.0f, 200.0f, &colour, kPanelNoGrid);
    std::vector<Quad> fill = Quads(kPanelBatch);
    ASSERT_FALSE(fill.empty());
    Quad box = fill[0];
    for (const Quad& q : fill) {
      box.min_x = std::min(box.min_x, q.min_x), box.max_x = std::max(box.max_x, q.max_x);
      box.min_y = std::min(box.min_y, q.min_y), box.max_y = std::max(box.max_y, q.max_y);
    }
    // The outline's core lines: the sides tall and thin, the top and bottom wide and flat.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const Quad& q : Quads(kOverlayCoreBatch)) {
      if (q.max_y - q.min_y > 50.0f) left = std::min(left, q.mid_x()), right = std::max(right, q.mid_x());
      if (q.max_x - q.min_x > q.max_y - q.min_y)
        top = std::min(top, q.mid_y()), bottom = std::max(bottom, q.mid_y());
    }
    EXPECT_NEAR(box.min_x, left, 0.01f);
    EXPECT_NEAR(box.max_x, right, 0.01f);
    EXPECT_NEAR(box.min_y, top, 0.01f);
    EXPECT_NEAR(box.max_y, bottom, 0.01f);
    EXPECT_NEAR(left, 100.0f + c.ox, 0.01f);  // the outline itself follows the offset
    EXPECT_NEAR(top, 80.0f + c.oy, 0.01f);
  }
}

}  // namespace
