// A mode panel's status column read back as text, one state at a time: the new-mode notice (never for mode 0), the
// lock notice of a mode two steps away, the next mode's progress line and hint, the loading notice and the local
// best; each in the colour and inside the frame of its lock state.
// Every coded character is a pair of flat strokes, one on the line's top and one at a height that names it, so
// a character reads back wherever its line was placed.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "front_end/mode_panels.h"
#include "front_end/mode_select.h"
#include "front_end_fixture.h"
#include "online/leaderboard_cache.h"
#include "online/sign_in.h"
#include "render/render_tunables.h"

namespace ozu::test {
namespace {

const std::string kCoded = "ABCDEFGHIJKLM0123456789:%";
constexpr float kStatusScale = 6.0f;
const std::set<int> kFrameEntries = {kUiPanelColour, kUiSelectedColour, kUiDisabledPanelColour, 10};

class ModePanelStatesTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    int n = 20;
    for (size_t i = 0; i < kCoded.size(); ++i) {
      const float h = float(i + 1) / 40.0f;
      FontTest::Glyph(n++, uint8_t(kCoded[i]), 1.0f, {{0, 0, 1, 0}, {0, h, 1, h}});
    }
    VectorFont::BuildGlyphTables();
    for (int k = 0; k < kUiColourCount; ++k) g_ui_style->colours[k] = {float(k + 1) / 32.0f, 1.0f, 0.5f, 1.0f};
    // The status texts, each one letter; the mode names stay empty.
    const std::pair<int32_t, const char*> texts[] = {{123, "A"}, {125, "B"}, {135, "C"}, {136, "D"},
                                                     {138, "E"}, {139, "F"}, {140, "G"}};
    for (const auto& [id, text] : texts) SetString(id, text);
    for (int32_t i = 0; i < 6; ++i) SetString(142 + i, std::string(1, char('H' + i)).c_str());
    for (int32_t label = 28; label <= 33; ++label) SetString(label, "");
    PlayerSlots::Reset(0);
    GameFlow::SetMenuUser(0);
    LeaderboardCache::Reset(g_leaderboard_cache.get());
    g_leaderboard_cache->state = kCacheIdle;
    g_menu_state->layout_y = 324.0f;
    g_menu_state->highlight_timer = 0.0f;
    flow().fade_level = 1.0f;
    g_scaled_view_eye_z->value = 1.0e7f;
  }
  PlayerSlot* slot() { return PlayerSlots::Get(0); }
  void Unlock(int32_t mode) { slot()->unlock_mask = slot()->unlock_mask | ModeIndexToBit(ModeMapA(mode)); }
  static int32_t ItemOfMode(int32_t mode) {
    for (int32_t i = 0; i < kModeSelectItems; ++i)
      if (ModeFromItemLabel(kModeItemLabels[i]) == mode) return i;
    return -1;
  }
  static int32_t PredecessorOf(int32_t mode) { return ModeMapAInverse(ModeMapB(ModeMapACopy(mode))); }

  struct Panel {
    std::map<int, std::string> text;       // by palette entry: its characters, sorted
    std::map<long, std::string> by_green;  // by green channel in thousandths: its characters, sorted
    std::set<int> frames;                  // the frame entries drawn
    int frame_strokes = 0;
  };
  Panel Draw(int32_t item_index, bool selected) {
    vos::GuestLocal<MenuItemRef> item(ctx);
    item->index = item_index;
    item->label_id = kModeItemLabels[item_index];
    EmptyOverlay();
    MainMenu::Draw(ctx, item.get(), selected, 0);
    struct Mark {
      float y;
      int entry;
      float green;
    };
    std::map<long, std::vector<Mark>> by_x;  // strokes by their middle's x, to a hundredth
    Panel panel;
    const std::vector<Vertex> v = Written(kOverlayCoreBatch);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      const int entry = int(std::lround(v[i][4] / v[i][5] * 32.0f)) - 1;
      if (kFrameEntries.count(entry)) {
        panel.frames.insert(entry);
        ++panel.frame_strokes;
        continue;
      }
      float mx = 0.0f, my = 0.0f;
      for (size_t k = i; k < i + 4; ++k) mx += v[k][0] / 4.0f, my += v[k][1] / 4.0f;
      by_x[std::lround(mx * 100.0f)].push_back({my, entry, v[i][5]});
    }
    // Within one x, the strokes pair up from the top: a line's top, then its character's mark.
    for (auto& [x, marks] : by_x) {
      std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.y < b.y; });
      for (size_t k = 0; k + 1 < marks.size(); k += 2) {
        const long code = std::lround((marks[k + 1].y - marks[k].y) / (kStatusScale / 40.0f)) - 1;
        const char c = code >= 0 && code < long(kCoded.size()) ? kCoded[size_t(code)] : '?';
        panel.text[marks[k].entry] += c;
        panel.by_green[std::lround(marks[k].green * 1000.0f)] += c;
      }
    }
    for (auto& [entry, chars] : panel.text) std::sort(chars.begin(), chars.end());
    for (auto& [green, chars] : panel.by_green) std::sort(chars.begin(), chars.end());
    return panel;
  }
};

TEST_F(ModePanelStatesTest, EachStateShowsItsTextsInItsColourAndFrame) {
  // Mode 0 is always unlocked; a mode whose predecessor is mode 0 is the next to unlock, one whose predecessor is
  // that mode is two steps away.
  int32_t next = -1, far = -1;
  for (int32_t m = 1; m < kModeSelectItems; ++m)
    if (PredecessorOf(m) == 0) next = m;
  for (int32_t m = 1; m < kModeSelectItems; ++m)
    if (PredecessorOf(m) == next) far = m;
  ASSERT_GE(next, 0);
  ASSERT_GE(far, 0);
  const int32_t limit = GameFlow::GetLimitVariable();
  ASSERT_GT(limit, 0);
  slot()->mode_records[ModeMapA(0)] = 0;  // never played, and still not new
  g_game_object->high_scores[0].entries[kHighScoreBest].score = 7;

  // Mode 0, never played, board idle and the player offline: the local best and the sign-in notice.
  FrontEndTest::users().SignIn(0, "Alice", vos::system::xam::kSigninLocal);
  RefreshSignIn();
  ASSERT_EQ(OnlineServices::IsMenuUserOnline(), 0);
  Panel p = Draw(ItemOfMode(0), false);
  EXPECT_EQ(p.text, (std::map<int, std::string>{{kUiTextColour, "7:AG"}}));
  EXPECT_EQ(p.frames, std::set<int>{kUiPanelColour});

  // Online, the notice says the friends' scores are coming; the board busy, only the loading notice.
  FrontEndTest::users().SignIn(0, "Alice", vos::system::xam::kSigninOnline);
  RefreshSignIn();
  ASSERT_EQ(OnlineServices::IsMenuUserOnline(), 1);
  EXPECT_EQ(Draw(ItemOfMode(0), false).text, (std::map<int, std::string>{{kUiTextColour, "7:AF"}}));
  g_leaderboard_cache->state = kCacheReadingScores;
  EXPECT_EQ(Draw(ItemOfMode(0), false).text, (std::map<int, std::string>{{kUiTextColour, "B"}}));
  g_leaderboard_cache->state = kCacheIdle;

  // The next mode to unlock: the lock notice, the progress in percent and the mode's own hint, in the colour of a
  // mode within reach, inside its frame.
  slot()->mode_records[ModeMapA(0)] = limit / 4;
  const int32_t percent = ModeProgressPercent(limit / 4, limit);
  const std::string hint(1, char('H' + ItemOfMode(next)));
  std::string within = "CE:%" + std::to_string(percent) + hint;
  std::sort(within.begin(), within.end());
  p = Draw(ItemOfMode(next), false);
  EXPECT_EQ(p.text, (std::map<int, std::string>{{kUiDisabledTextColour, within}}));
  EXPECT_EQ(p.frames, std::set<int>{10});

  // Two steps away: the lock notice alone, in the farthest colour and the locked frame.
  p = Draw(ItemOfMode(far), false);
  EXPECT_EQ(p.text, (std::map<int, std::string>{{11, "C"}}));
  EXPECT_EQ(p.frames, std::set<int>{kUiDisabledPanelColour});

  // Unlocked and never played: new, in the text colour; selected, its frame is the cursor's, inset twice.
  Unlock(next);
  slot()->mode_records[ModeMapA(next)] = 0;
  p = Draw(ItemOfMode(next), true);
  EXPECT_EQ(p.text, (std::map<int, std::string>{{kUiTextColour, "D"}}));
  EXPECT_EQ(p.frames, std::set<int>{kUiSelectedColour});
  // A selected locked panel has the cursor's frame but not the inset one.
  const Panel locked = Draw(ItemOfMode(far), true);
  EXPECT_EQ(locked.frames, std::set<int>{kUiSelectedColour});
  EXPECT_GT(p.frame_strokes, locked.frame_strokes);
}

// The progress line of the next mode to unlock glows with the mode select's pulse phase, from three times the
// panel's colour (phase 0) down to the colour itself (half a turn), while the lock notice and the hint keep it; a
// selected panel's colour breathes with the highlight timer, from 1.7 (timer 0) to 1.3 times (half a turn).
TEST_F(ModePanelStatesTest, TheProgressLineAndASelectedPanelPulse) {
  int32_t next = -1;
  for (int32_t m = 1; m < kModeSelectItems; ++m)
    if (PredecessorOf(m) == 0) next = m;
  ASSERT_GE(next, 0);
  const int32_t limit = GameFlow::GetLimitVariable();
  slot()->mode_records[ModeMapA(0)] = limit / 2;
  std::string progress = "E:%" + std::to_string(ModeProgressPercent(limit / 2, limit));
  std::sort(progress.begin(), progress.end());
  std::string steady = "C" + std::string(1, char('H' + ItemOfMode(next)));
  std::sort(steady.begin(), steady.end());
  const float pi = 3.14159265f;
  struct Case {
    float phase;
    std::map<long, std::string> by_green;
  } cases[] = {{0.0f, {{1000, steady}, {3000, progress}}},
               {pi / 2, {{1000, steady}, {2000, progress}}},
               {pi, {{1000, steady + progress}}}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.phase);
    *g_mode_select_pulse_phase = c.phase;
    for (auto& [green, chars] : c.by_green) std::sort(chars.begin(), chars.end());
    EXPECT_EQ(Draw(ItemOfMode(next), false).by_green, c.by_green);
  }
  *g_mode_select_pulse_phase = 0.0f;
  Unlock(next);
  slot()->mode_records[ModeMapA(next)] = 0;  // new: its notice takes the panel's colour
  for (auto [timer, green] : {std::pair{0.0f, 1700L}, std::pair{pi, 1300L}}) {
    g_menu_state->highlight_timer = timer;
    EXPECT_EQ(Draw(ItemOfMode(next), true).by_green, (std::map<long, std::string>{{green, "D"}})) << timer;
  }
}

}  // namespace
}  // namespace ozu::test
