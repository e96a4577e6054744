// Popup texts: the 40 timed texts and the ring of flash texts, their ageing with the ring advance, and how they
// are drawn (size and colour by age, the text literal), on the small test font of the drawing tests.
#include "effects/popup_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/game/draw/font_fixture.h"
#include "draw/video_mode.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
namespace {

class PopupTextsTest : public FontTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    FontTest::SetUp();
    *g_frame_delta = 1.0f;
    at = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(8));
  }
  void Timed(const char* text, float duration, int32_t colour = 0) {
    vos::crt::ValueArgs args{machine.String(text)};
    PopupTexts::AddWith(at, duration, colour, "%s", args);
  }
  void Flash(const char* text, int32_t colour = 0) {
    vos::crt::ValueArgs args{machine.String(text)};
    PopupTexts::AddNumberWith(at, 1.0f, colour, "%s", args);
  }
  // Draws every popup afresh and returns the stroke midpoints.
  std::vector<std::array<float, 2>> Draw() {
    EmptyLineBatches();
    OpenAll();
    PopupTexts::DrawHistory();
    return Midpoints();
  }
  // The size of a drawn "AA": the distance between its two strokes over the glyph advance at size 1.
  float DrawnSize() {
    auto m = Draw();
    if (m.size() != 2) return 0.0f;
    static const float advance = MeasureString("AA") - MeasureString("A");
    return (m[1][0] - m[0][0]) / advance;
  }
  be<float>* at = nullptr;
};

TEST_F(PopupTextsTest, TheFortyFirstLiveTimedTextIsDroppedAndExpiredOnesFreeTheirRecords) {
  for (int i = 0; i < 40; ++i) Timed("A", 5.0f);
  Timed("B", 5.0f);
  for (const PopupText& t : *g_popup_texts) EXPECT_STREQ(t.text, "A");
  EXPECT_EQ(Draw().size(), 40u);
  // A duration of 0 or less is never live: never drawn, its record taken again by the next text.
  (*g_popup_texts)[3].duration = 0.0f;
  for (float duration : {0.0f, -1.0f}) {
    Timed("B", duration);
    EXPECT_STREQ((*g_popup_texts)[3].text, "B");
    EXPECT_EQ(Draw().size(), 39u);
  }
  // A long text is cut to 31 characters.
  Timed(std::string(40, 'W').c_str(), 5.0f);
  EXPECT_EQ(std::string((*g_popup_texts)[3].text), std::string(31, 'W'));
}

TEST_F(PopupTextsTest, ATimedTextShrinksInItsLastTimeUnitAndGoesAtItsDuration) {
  *g_frame_delta = 0.5f;
  Timed("AA", 3.0f);
  const float full = DrawnSize();
  EXPECT_FLOAT_EQ(full, kPopupTextSize);
  struct Step {
    float age, size;
  } steps[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {2.0f, 1.0f}, {2.5f, 0.75f}, {3.0f, 0.0f}};
  for (const Step& s : steps) {
    PopupTexts::AdvanceRing();
    EXPECT_FLOAT_EQ((*g_popup_texts)[0].age, s.age);
    EXPECT_NEAR(DrawnSize(), s.size * full, 1e-4f) << s.age;
  }
  PopupTexts::AdvanceRing();  // a text that is not live no longer ages
  EXPECT_FLOAT_EQ((*g_popup_texts)[0].age, 3.0f);
}

TEST_F(PopupTextsTest, AFlashTextIsShownFromItsFrameFor31AdvancesThenRetired) {
  Flash("AA");
  PopupTexts::AdvanceRing();  // the frame it was added in
  for (int k = 1; k <= 31; ++k) {
    float t = float(k) * kPopupAgeStep;
    EXPECT_NEAR(DrawnSize(), kPopupTextSize * (1.0f - t * t), 1e-3f) << k;
    PopupTexts::AdvanceRing();
  }
  EXPECT_TRUE(Draw().empty());
  EXPECT_EQ(*g_popup_history_free, 64);
  EXPECT_EQ(*g_popup_history_read, 1);
}

TEST_F(PopupTextsTest, The65thFlashTextIsDroppedUntilTheOldestSlotRetires) {
  EXPECT_EQ(*g_popup_history_free, 64);
  for (int i = 0; i < 40; ++i) Flash("A");
  PopupTexts::AdvanceRing();
  for (int i = 0; i < 24; ++i) Flash("B");
  PopupTexts::AdvanceRing();
  Flash("W");
  EXPECT_EQ(*g_popup_history_free, 0);
  EXPECT_EQ(*g_popup_history_write, 0);
  EXPECT_EQ(Draw().size(), 64u);
  for (int i = 0; i < 30; ++i) PopupTexts::AdvanceRing();  // the first frame's slot comes round
  EXPECT_EQ(*g_popup_history_free, 40);
  EXPECT_EQ(*g_popup_history_read, 40);
  Flash("W");
  EXPECT_EQ((*g_popup_history)[0].text[0], 'W');
  PopupTexts::AdvanceRing();
  EXPECT_EQ(*g_popup_history_free, 64 - 1);
  EXPECT_EQ(Draw().size(), 1u);  // the Bs retired, the W shown
}

TEST_F(PopupTextsTest, ColourRulesAndWhiteForIndicesOutsideThem) {
  struct Case {
    bool flash;
    int32_t index;
    float r, g, b;
  } cases[] = {
      {false, 0, kPopupFadeLinear, kPopupFadeSquareA, 0.0f},
      {false, 2, kPopupFadeSquareB, kPopupFadeSquareA, kPopupFadeLinear},
      {false, 4, kPopupTextRedFifth, kPopupFadeLinear, kPopupTextBlueFifth},
      {false, 5, 1, 1, 1},
      {false, -1, 1, 1, 1},
      {true, 1, kPopupFadeLinear, 0.5f, kPopupFadeSquareB},
      {true, 4, kPopupHistoryRedFifth, kPopupFadeLinear, 0.5f},
      {true, 7, 1, 1, 1},
      {true, -3, 1, 1, 1},
  };
  for (const Case& c : cases) {
    for (PopupText& t : *g_popup_texts) t.duration = 0.0f;
    *g_popup_frame_items = 0;
    std::fill(g_popup_frame_counts->begin(), g_popup_frame_counts->end(), 0);
    *g_popup_history_read = int32_t(*g_popup_history_write);
    if (c.flash) {
      Flash("A", c.index);
      PopupTexts::AdvanceRing();
    } else {
      Timed("A", 5.0f, c.index);
    }
    Draw();
    auto v = Written(kOverlayCoreBatch);
    ASSERT_FALSE(v.empty());
    // The flash text is a frame old (w just under 1).
    float tolerance = c.flash ? 0.01f : 1e-6f;
    EXPECT_NEAR(v[0][4], c.r * kLineColourScale, tolerance) << c.flash << " " << c.index;
    EXPECT_NEAR(v[0][5], c.g * kLineColourScale, tolerance) << c.flash << " " << c.index;
    EXPECT_NEAR(v[0][6], c.b * kLineColourScale, tolerance) << c.flash << " " << c.index;
  }
}

TEST_F(PopupTextsTest, APercentSignIsDrawnAsItselfNotReadAsAFormat) {
  Timed("A%sA", 5.0f);
  EXPECT_STREQ((*g_popup_texts)[0].text, "A%sA");
  Flash("A%sA");
  PopupTexts::AdvanceRing();
  EXPECT_EQ(Draw().size(), 4u);  // two As each; read as a format the texts would grow
}

TEST_F(PopupTextsTest, TheGuestEntriesTakeTheirValuesAfterTheFormat) {
  at[0] = 4.0f;
  at[1] = -2.0f;
  uint32_t position = vos::HostToGuest(at);
  vos::CallGuest(ctx, vos::GuestAddressOf<&PopupTexts::Add>(), position, 2.5f, int32_t(3), machine.String("%s %d"),
                 machine.String("AB"), int32_t(42));
  const PopupText& t = (*g_popup_texts)[0];
  EXPECT_STREQ(t.text, "AB 42");
  EXPECT_EQ(float(t.position[1]), -2.0f);
  EXPECT_EQ(float(t.duration), 2.5f);
  EXPECT_EQ(int32_t(t.colour_index), 3);
  vos::CallGuest(ctx, vos::GuestAddressOf<&PopupTexts::AddNumber>(), position, 1.5f, int32_t(2), machine.String("%s"),
                 machine.String("1,000"));
  const PopupHistoryItem& e = (*g_popup_history)[0];
  EXPECT_STREQ(e.text, "1,000");
  EXPECT_EQ(float(e.scale), 1.5f);
  EXPECT_EQ(int32_t(e.colour_index), 2);
  EXPECT_EQ(*g_popup_history_free, 63);
}

}  // namespace
}  // namespace ozu::test
