// The player panel: which texts each row shows for the slot's option bits and the mode's functions (one table),
// the bomb's label (its name where the mode has a bomb, else the highlighted text), the label frame's anchors, a
// label too wide for its frame (which widens, up to the picture's), the slot of the menu user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "draw/screen_queues.h"
#include "menu_fixture.h"
#include "online/profile_tasks.h"
#include "ui/panel_drawer.h"

namespace {

using namespace ozu;
using namespace ozu::test;

// A size at which every row and label keeps clear of the picture's frame at its fixed offsets.
constexpr float kCx = 320.0f, kCy = 180.0f, kSize = 80.0f;
constexpr float kW = kSize, kH = kSize * kPanelImageAspect;

class PlayerPanelTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Texts told apart by their number of glyphs; colours by channel.
    SetString(0, "");
    SetString(kPanelFirstFunctionText, "A");
    SetString(kPanelSecondFunctionText, "AA");
    SetString(kPanelHighlightText, "AAA");
    SetString(kPanelThirdFunctionText, "AAAA");
    SetPalette(1, 1.0f, 0.0f, 0.0f);  // dim lines: red at half strength
    SetPalette(2, 0.0f, 1.0f, 0.0f);  // normal texts: green
    SetPalette(5, 0.0f, 0.0f, 1.0f);  // highlight: blue
    SetPalette(4, 0.3f, 0.3f, 0.3f);
    EmptyBatches();
  }
  static float AnchorX(const Vector3Variable& v) { return kCx + float(v.value[0]) * kW / 2; }
  static float AnchorY(const Vector3Variable& v) { return kCy + float(v.value[1]) * kH / 2; }

  static char ColourName(const Quad& q) {
    return q.colour[2] > 0 ? 'b' : q.colour[1] > 0 ? 'g' : q.colour[0] > 0 ? 'r' : '?';
  }
  // What a row shows under its anchor: its leader line ("line<length><colour>") and each text line
  // ("<offset from the anchor>:<glyphs><colour>"), top to bottom.
  static std::string Row(const Vector3Variable& anchor) {
    float px = AnchorX(anchor), py = AnchorY(anchor);
    std::map<int, std::pair<int, char>> texts;
    std::string line;
    for (const Quad& q : Quads()) {
      if (std::fabs(q.mid_x() - px) > 0.21f * kW || q.mid_y() < py - 1.0f) continue;  // half way to the other row
      if (q.diagonal()) {
        int offset = int(std::lround(q.mid_y() - kPanelTextSize / 2 - py));
        texts[offset].first++;
        texts[offset].second = ColourName(q);
      } else {
        line = "line" + std::to_string(std::lround(2 * (q.mid_y() - py))) + ColourName(q);
      }
    }
    std::string out = line;
    for (auto& [offset, t] : texts) out += " " + std::to_string(offset) + ":" + std::to_string(t.first) + t.second;
    return out;
  }
};

TEST_F(PlayerPanelTest, RowsFollowTheOptionBitsAndTheModesFunctions) {
  const int l1 = int(kRow1LineLength), l2 = int(kRow2LineLength), s = int(kRow1PairShift);
  const int a = int(kRow1Text1), b = int(kRow1Text2), c = int(kRow2Text1), d = int(kRow2Text2);
  auto normal = [](int line, int t1, int n1, int t2 = 0, int n2 = 0) {
    std::string out = "line" + std::to_string(line) + "r " + std::to_string(t1) + ":" + std::to_string(n1) + "g";
    if (n2) out += " " + std::to_string(t2) + ":" + std::to_string(n2) + "g";
    return out;
  };
  auto highlighted = [](int line, int t1) {
    return "line" + std::to_string(line) + "b " + std::to_string(t1) + ":3b";
  };
  struct Case {
    uint32_t options;
    uint8_t first, second;
    std::string row1, row2;
  };
  const Case cases[] = {
      {0, 1, 1, normal(l1 - s, a - s, 1, b - s, 2), ""},
      {0, 1, 0, normal(l1, a, 1), ""},
      {0, 0, 1, normal(l1, a, 2), ""},
      {1, 1, 1, normal(l1, a, 2), normal(l2, c, 1)},
      {1, 1, 0, highlighted(l1, a), normal(l2, c, 1)},
      {1, 0, 1, normal(l1, a, 2), highlighted(l2, c)},
      {2, 1, 1, normal(l1, a, 1), normal(l2, c, 2)},
      {2, 1, 0, normal(l1, a, 1), highlighted(l2, c)},
      {2, 0, 1, highlighted(l1, a), normal(l2, c, 2)},
      {3, 1, 1, "", normal(l2, c, 1, d, 2)},
      {3, 1, 0, "", normal(l2, c, 1)},
      {3, 0, 1, "", normal(l2, c, 2)},
      {0, 0, 0, "", ""},
      {1, 0, 0, "", ""},
      {2, 0, 0, "", ""},
      {3, 0, 0, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "options " << k.options << " flags " << int(k.first) << int(k.second));
    PlayerSlots::Get(0)->option_flags = k.options | 0x10;  // other bits do not matter
    EmptyBatches();
    *g_screen_item_count = 0;
    PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, k.first, k.second, 0);
    EXPECT_EQ(Row(*g_panel_anchor0), k.row1);
    EXPECT_EQ(Row(*g_panel_anchor1), k.row2);
    // The picture is always queued, tinted by entry 4.
    ASSERT_EQ(int32_t(*g_screen_item_count), 1);
    const ScreenItem& picture = (*g_screen_items)[0];
    EXPECT_FLOAT_EQ(picture.x, kCx - kW / 2);
    EXPECT_FLOAT_EQ(picture.y, kCy - kH / 2);
    EXPECT_FLOAT_EQ(picture.h, kH);
    EXPECT_FLOAT_EQ(picture.alpha, 1.0f);
  }
}

TEST_F(PlayerPanelTest, LabelFrameMovesWithBitTwoAndShrinksItsArmsForAWideLabel) {
  // The frame's vertical arms, and the label's glyphs above anchor 2.
  auto frame = [&] {
    std::vector<float> arms;
    for (const Quad& q : Quads())
      if (!q.diagonal() && q.max_y - q.min_y > 4.0f && q.max_y < AnchorY(*g_panel_anchor2) + 2.0f)
        arms.push_back(q.mid_x());
    std::sort(arms.begin(), arms.end());
    return arms;
  };
  float y_label = AnchorY(*g_panel_anchor2) - kLabelRaise;
  auto label = [&](char colour) {
    int n = 0;
    for (const Quad& q : Strokes())
      if (std::fabs(q.min_y + q.max_y - 2 * (y_label - kPanelDim) - kPanelTextSize) < 3.0f && ColourName(q) == colour)
        ++n;
    return n;
  };

  // The frame between two anchors, widened about the centre for a label wider than it (up to the picture's frame).
  auto expected_frame = [&](const Vector3Variable& a, const Vector3Variable& b, const char* text) {
    const float need = std::min(MeasureString(text) * kPanelTextSize + kLabelMargin, kPanelFrameY * kW);
    const float grow = std::max(need - (AnchorX(b) - AnchorX(a)), 0.0f);
    return std::vector<float>{AnchorX(a) - grow / 2, AnchorX(b) + grow / 2};
  };

  PlayerSlots::Get(0)->option_flags = 2;  // a fresh slot, a mode with a bomb
  PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, 1, 1, 1);
  EXPECT_EQ(frame(), expected_frame(*g_panel_anchor2, *g_panel_anchor3, "AAAA"));
  EXPECT_EQ(label('g'), 4);  // id 14 in the text colour
  EXPECT_EQ(label('b'), 0);
  EXPECT_EQ(Row(*g_panel_anchor0), "line" + std::to_string(int(kRow1LineLength)) + "r " +
                                       std::to_string(int(kRow1Text1)) + ":1g");

  EmptyBatches();
  PlayerSlots::Get(0)->option_flags = 2 | 4;
  PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, 1, 1, 0);  // a mode without a bomb
  EXPECT_EQ(frame(), (std::vector<float>{AnchorX(*g_panel_anchor4), AnchorX(*g_panel_anchor5)}));
  EXPECT_EQ(label('b'), 3);  // id 38, highlighted
  EXPECT_EQ(label('g'), 0);
  // The frame's arms: from each end toward the label, (span - label width - text size) / 2 long.
  float span = AnchorX(*g_panel_anchor5) - AnchorX(*g_panel_anchor4);
  float tw = MeasureString("AAA") * kPanelTextSize;
  float arm = (span - tw - kPanelTextSize) * 0.5f;
  bool found = false;
  for (const Quad& q : Quads())
    if (!q.diagonal() && q.max_y - q.min_y < 4.0f && std::fabs(q.mid_y() - y_label) < 0.01f &&
        q.mid_x() < kCx) {
      EXPECT_NEAR(q.mid_x(), AnchorX(*g_panel_anchor4) + arm / 2, 1e-3);
      EXPECT_EQ(ColourName(q), 'b');
      found = true;
    }
  EXPECT_TRUE(found);

  // A label wider than its frame but not than the picture: the frame widens about the centre to the label's width
  // and the margin, and the label keeps its size (the arms (margin - text size) / 2 long).
  SetString(kPanelHighlightText, "AAAAA");
  const float wide = MeasureString("AAAAA") * kPanelTextSize;
  ASSERT_GT(wide + kLabelMargin, AnchorX(*g_panel_anchor3) - AnchorX(*g_panel_anchor2));
  ASSERT_LT(wide + kLabelMargin, kPanelFrameY * kW);
  EmptyBatches();
  PlayerSlots::Get(0)->option_flags = 2;
  PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, 1, 1, 0);
  EXPECT_EQ(frame(), expected_frame(*g_panel_anchor2, *g_panel_anchor3, "AAAAA"));
  EXPECT_NEAR(frame().back() - frame().front(), wide + kLabelMargin, 1e-3);
  {
    float left = 1e9f, right = -1e9f;
    for (const Quad& q : Quads())
      if (q.diagonal() && q.min_y < y_label) left = std::min(left, q.min_x), right = std::max(right, q.max_x);
    EXPECT_NEAR(right - left, wide, 4.0f);
  }

  // A label wider than the picture: the frame spans the picture's frame, the arms shrink to (margin - text size)
  // / 2 and the text is squeezed.
  SetString(kPanelHighlightText, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  EmptyBatches();
  PlayerSlots::Get(0)->option_flags = 2 | 4;
  PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, 1, 1, 0);
  EXPECT_EQ(frame().size(), 2u);
  EXPECT_NEAR(frame().back() - frame().front(), kPanelFrameY * kW, 1e-3);
  float avail = kPanelFrameY * kW - kLabelMargin;
  float left = 1e9f, right = -1e9f;
  for (const Quad& q : Quads()) {
    if (!q.diagonal() && q.max_y - q.min_y < 4.0f && std::fabs(q.mid_y() - y_label) < 0.01f && q.mid_x() < kCx) {
      EXPECT_NEAR(q.max_x - q.min_x, (kLabelMargin - kPanelTextSize) / 2 + 2 * kCoreExtension, 1e-3);
    }
    if (q.diagonal() && q.min_y < y_label) left = std::min(left, q.min_x), right = std::max(right, q.max_x);
  }
  EXPECT_LE(right - left, avail + 4.0f);
  EXPECT_GE(right - left, avail - 4.0f);
}

TEST_F(PlayerPanelTest, OnALargePictureNoTextLiesAcrossItsFrame) {
  // The controls page's size: there the fixed offsets would put the label on the frame's top line and the row
  // texts on its bottom line. Each text goes outside instead, its leader line or frame arms reaching it.
  constexpr float kBig = 200.0f, kBigH = kBig * kPanelImageAspect;
  const float frame_top = kCy - kPanelFrameY * kBigH / 2, frame_bottom = kCy + kPanelFrameY * kBigH / 2;
  struct Case {
    uint32_t options;
    uint8_t first, second, third;
  };
  const Case cases[] = {{0, 1, 1, 0}, {1, 1, 1, 1}, {2, 1, 1, 0}, {3, 1, 1, 0}, {2, 1, 0, 0}, {6, 0, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "options " << k.options << " flags " << int(k.first) << int(k.second));
    PlayerSlots::Get(0)->option_flags = k.options;
    EmptyBatches();
    PanelDrawer::DrawPlayerPanel(kCx, kCy, kBig, k.first, k.second, k.third);
    int above = 0, below = 0;
    float lowest_text_top = 1e9f, leader_end = 0.0f;
    for (const Quad& q : Quads()) {
      if (q.diagonal()) {
        EXPECT_TRUE(q.max_y < frame_top - 2.0f || q.min_y > frame_bottom + 2.0f)
            << q.min_y << ".." << q.max_y << " frame " << frame_top << ".." << frame_bottom;
        (q.max_y < frame_top ? above : below)++;
        if (q.min_y > kCy) lowest_text_top = std::min(lowest_text_top, q.min_y);
      } else if (q.max_y - q.min_y > 4.0f && q.min_y > kCy) {
        leader_end = std::max(leader_end, q.max_y);
      }
    }
    EXPECT_GT(above, 0);  // the label
    EXPECT_GT(below, 0);  // the rows
    EXPECT_GT(leader_end, frame_bottom);
    EXPECT_LT(leader_end, lowest_text_top + 2.0f);
  }
}

TEST_F(PlayerPanelTest, MenuUserChoosesTheSlot) {
  PlayerSlots::Get(0)->option_flags = 3;
  PlayerSlots::Get(3)->option_flags = 0;
  for (auto [user, row1_empty] : {std::pair{-1, true}, std::pair{0, true}, std::pair{3, false}, std::pair{7, false}}) {
    SCOPED_TRACE(user);
    g_game_flow->menu_user = user;
    EmptyBatches();
    PanelDrawer::DrawPlayerPanel(kCx, kCy, kSize, 1, 1, 0);
    EXPECT_EQ(Row(*g_panel_anchor0).empty(), row1_empty);
  }
}

}  // namespace
